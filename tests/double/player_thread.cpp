// The tests' way to start the player: the player process's own code, run on
// a thread of the test against the libvlc test double, so that a test reads
// what reached libvlc. Ending it closes its connection; a thread stuck in a
// libvlc call of the double is left to return when the test lets it.
#include "PlayerLink.h"

#include "CMediaEngine.h"
#include "PlayerCore.h"
#include "fake_libvlc.h"
#include "picture_share.h"
#include "private_folder.h"
#include "shared_memory.h"
#include "sound_share.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct Running
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

} // namespace

bool StartPlayer(const std::string&, PlayerLink& link)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    auto running = std::make_shared<Running>();
    // The engine's memory, mapped again as the process would map it.
    player::Shares shares;
    shares.pictures = corvanite::MapPictureMemory(link.pictures);
    shares.sound = corvanite::MapSealedMemory(link.sound, corvanite::kSoundShareBytes);
    shares.soundWake = link.soundWake;
    std::thread([theirs = ends[1], running, shares] {
        // The player's writer owns its end once started; a second descriptor
        // for reading, closed here.
        const int input = dup(theirs);
        player::RunPlayer(input, theirs, 500, {}, shares);
        close(input);
        // The double plays nothing: nothing is left to write in them.
        corvanite::UnmapPictureMemory(shares.pictures);
        corvanite::UnmapSealedMemory(shares.sound, corvanite::kSoundShareBytes);
        std::lock_guard<std::mutex> lock(running->lock);
        running->done = true;
        running->ended.notify_all();
    }).detach();
    // Made before the engine goes on, as the tests read the double at once:
    // the player's first line (ready or failed) is waiting, unread.
    char first = 0;
    recv(ends[0], &first, 1, MSG_PEEK);
    link.fd = ends[0];
    link.pid = 0;
    link.folder = corvanite::MakePrivateFolder();
    link.thread = new std::shared_ptr<Running>(running);
    return true;
}

std::string EndPlayer(PlayerLink& link, int graceMs)
{
    auto* running = static_cast<std::shared_ptr<Running>*>(link.thread);
    if (!running)
        return {};
    // Both ways: the player's input ends, and so does our reader's.
    shutdown(link.fd, SHUT_RDWR);
    {
        // A process's end is a kill past its grace, which takes the player at
        // once: its last libvlc calls are over before the engine goes on. A
        // thread can't be killed, so it is waited for, unless a test's hook
        // holds it in a libvlc call (a kill would cut that short), and for
        // 10 s at most, so that a fault shows as a failed count, not a hang.
        std::unique_lock<std::mutex> lock((*running)->lock);
        const auto graceEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(*running)->done) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= cap || (now >= graceEnd && fakevlc::heldInHook() > 0))
                break;
            (*running)->ended.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    delete running;
    link.thread = nullptr;
    return {};
}

long long PlayerCpuMs(const PlayerLink&)
{
    return -1; // the test's own process: not the player's alone
}

namespace {
// Every command of the tests' engine acts as a call, even on a slow
// (sanitized) run, and the player is ready before the first: a test reads
// the double right after the call it checks.
const bool kCallsWait = [] {
    EngineLimits limits = CMediaEngine::Limits();
    limits.callWaitMs = 20000;
    limits.startWaitMs = 20000;
    CMediaEngine::SetLimits(limits);
    return true;
}();
} // namespace
