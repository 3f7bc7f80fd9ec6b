#include "CommandQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Shared by the queue and its worker, which may outlive the queue.
struct CommandQueue::State
{
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> pending;
    bool running = false; // the worker runs a command, or a caller a query
    bool command = false; // what runs is the worker's command, since started
    std::chrono::steady_clock::time_point started;
    bool stopping = false;
    unsigned long long posted = 0; // commands posted so far
    unsigned long long done = 0;   // commands finished so far
    std::thread worker;
};

namespace {

// Workers of every queue in the process that have not returned yet.
std::atomic<int> g_workers{0};

void Work(const std::shared_ptr<CommandQueue::State>& s)
{
    std::unique_lock<std::mutex> lock(s->lock);
    for (;;) {
        // A caller's query holds the worker off while it runs.
        s->changed.wait(lock, [&] { return !s->running && (!s->pending.empty() || s->stopping); });
        if (s->pending.empty()) {
            --g_workers;
            return; // stopping, and everything posted has run
        }
        std::function<void()> command = std::move(s->pending.front());
        s->pending.pop_front();
        s->running = true;
        s->command = true;
        s->started = std::chrono::steady_clock::now();
        lock.unlock();
        command();
        command = nullptr; // what it captured goes before anyone is told
        lock.lock();
        s->running = false;
        s->command = false;
        ++s->done;
        s->changed.notify_all();
    }
}

} // namespace

CommandQueue::CommandQueue() : m_state(std::make_shared<State>())
{
    ++g_workers;
    m_state->worker = std::thread(Work, m_state);
}

CommandQueue::~CommandQueue()
{
    if (m_state->worker.joinable())
        Shutdown(nullptr, 0);
}

bool CommandQueue::Post(std::function<void()> command, int waitMs)
{
    State& s = *m_state;
    std::unique_lock<std::mutex> lock(s.lock);
    if (s.stopping)
        return false;
    const bool idle = s.pending.empty() && !s.running;
    s.pending.push_back(std::move(command));
    const unsigned long long ticket = ++s.posted;
    s.changed.notify_all();
    if (!idle)
        return false;
    return s.changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                              [&] { return s.done >= ticket; });
}

bool CommandQueue::RunIfIdle(const std::function<void()>& query)
{
    State& s = *m_state;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.running || !s.pending.empty() || s.stopping)
            return false;
        s.running = true;
    }
    query();
    std::lock_guard<std::mutex> lock(s.lock);
    s.running = false;
    s.changed.notify_all();
    return true;
}

long long CommandQueue::RunningForMs() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    if (!m_state->command)
        return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_state->started)
        .count();
}

std::deque<std::function<void()>> CommandQueue::TakePending()
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    std::deque<std::function<void()>> taken;
    taken.swap(m_state->pending);
    // Taken commands count as done for the callers that wait on them.
    m_state->done += taken.size();
    m_state->changed.notify_all();
    return taken;
}

void CommandQueue::Shutdown(std::function<void()> last, int waitMs)
{
    State& s = *m_state;
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(s.lock);
        if (last)
            s.pending.push_back(std::move(last));
        s.stopping = true;
        s.changed.notify_all();
        finished = s.changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                      [&] { return s.pending.empty() && !s.running; });
    }
    if (finished)
        s.worker.join();
    else
        s.worker.detach();
}

int CommandQueue::WorkersRunning()
{
    return g_workers.load();
}
