// A worker thread that runs the engine's libvlc commands one at a time, in the
// order they were posted. libvlc blocks the caller in some of them for as long
// as the network or a device takes (stopping an rtsp stream joins its input
// thread, up to seconds); posting keeps the UI thread out of that wait while
// Stop, Open and Play still act in the order the user gave them.
#pragma once

#include <deque>
#include <functional>
#include <memory>

class CommandQueue
{
public:
    CommandQueue();
    // Shutdown(0) if not done before.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Runs command on the worker after everything posted before it. When
    // nothing else was pending, waits up to waitMs for it to finish (so that
    // quick commands act as calls); returns whether it finished by then.
    // After Shutdown the command is refused at once: false, never run.
    bool Post(std::function<void()> command, int waitMs);
    // Runs query here, now, if the worker is idle with nothing pending, and
    // keeps the worker from starting anything meanwhile; returns false
    // without running it otherwise.
    bool RunIfIdle(const std::function<void()>& query);
    // How long the command running now has run (ms); -1 when none runs.
    long long RunningForMs() const;
    // The commands posted and not yet started, which will now never run here.
    std::deque<std::function<void()>> TakePending();
    // Runs last after everything posted, then ends the worker. Waits up to
    // waitMs; a worker still stuck in a command after that is left to end
    // on its own (it holds nothing of this object's).
    void Shutdown(std::function<void()> last, int waitMs);
    // Workers of all queues in the process that have not ended yet, those
    // left stuck by Shutdown included.
    static int WorkersRunning();

    // What the queue shares with its worker, which may outlive it.
    struct State;

private:
    std::shared_ptr<State> m_state;
};
