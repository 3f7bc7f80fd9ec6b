// A command that holds until released, as libvlc's stop on a dead server
// does. Shared by the engine's tests.
#pragma once

#include <condition_variable>
#include <mutex>

struct Gate
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void Wait()
    {
        std::unique_lock<std::mutex> l(lock);
        opened.wait(l, [&] { return open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> l(lock);
        open = true;
        opened.notify_all();
    }
};
