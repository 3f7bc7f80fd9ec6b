// The replies, written by a thread of their own: libvlc's event threads
// only queue theirs, never wait on the connection. A time change or a
// picture still queued is replaced by the next of its kind, so a slow reader
// gets the latest rather than a backlog.
#pragma once

#include "player_protocol.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace player {

class Outbox
{
public:
    // Writes to fd, which it closes at its end.
    explicit Outbox(int fd);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Any thread; never waits on the connection.
    void Push(const Reply& reply);

private:
    void Write();

    const int m_fd;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Reply> m_lines;
    bool m_closing = false;
    std::thread m_writer; // last: starts once the rest is made
};

} // namespace player
