#include "Outbox.h"

#include "engine_events.h"
#include "line_channel.h"

#include <string>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace player {
namespace {

// A time change or a picture still queued says nothing once the next of
// its kind is there.
bool SupersededBy(const Reply& queued, const Reply& next)
{
    if (queued.kind != next.kind)
        return false;
    if (next.kind == Kind::Picture)
        return true;
    return next.kind == Kind::Event && next.event == kEngineTimeChanged &&
           queued.event == kEngineTimeChanged;
}

} // namespace

Outbox::Outbox(int fd) : m_fd(fd), m_writer([this] { Write(); }) {}

Outbox::~Outbox()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
    }
    m_wake.notify_all();
    m_writer.join();
    // Ours from here: a worker left stuck by a test build must not write
    // into a number the process has since given to another file.
#if defined(_WIN32)
    _close(m_fd);
#else
    close(m_fd);
#endif
}

void Outbox::Push(const Reply& reply)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_lines.empty() && SupersededBy(m_lines.back(), reply))
            m_lines.back() = reply;
        else
            m_lines.push_back(reply);
    }
    m_wake.notify_one();
}

void Outbox::Write()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_lines.empty(); });
        if (m_lines.empty())
            return;
        std::string text;
        for (const Reply& reply : m_lines)
            text += Encode(reply);
        m_lines.clear();
        lock.unlock();
        corvanite::WriteAll(m_fd, text);
        lock.lock();
    }
}

} // namespace player
