// The player process's side of player_protocol.h: the lines read and each
// command posted to the worker that drives the Player (Player.h).
#include "PlayerCore.h"

#include "CommandQueue.h"
#include "Outbox.h"
#include "Player.h"
#include "engine_events.h"
#include "line_channel.h"
#include "player_protocol.h"

#include <memory>
#include <string>
#include <vlc/vlc.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Our copies of the event numbers must be libvlc's.
static_assert(kEnginePlaying == libvlc_MediaPlayerPlaying);
static_assert(kEnginePaused == libvlc_MediaPlayerPaused);
static_assert(kEngineStopped == libvlc_MediaPlayerStopped);
static_assert(kEngineEndReached == libvlc_MediaPlayerEndReached);
static_assert(kEngineError == libvlc_MediaPlayerEncounteredError);
static_assert(kEngineTimeChanged == libvlc_MediaPlayerTimeChanged);
static_assert(kEngineSeekableChanged == libvlc_MediaPlayerSeekableChanged);
static_assert(kEnginePausableChanged == libvlc_MediaPlayerPausableChanged);
static_assert(kEngineLengthChanged == libvlc_MediaPlayerLengthChanged);

namespace player {

void PrepareProcess()
{
#if defined(__GLIBC__)
    // libvlc starts short-lived threads for every media it opens (input,
    // demux, decoders, outputs). glibc gives contending threads arenas of
    // their own, up to 8 per core, and keeps what they held after they end:
    // resident memory then climbs with each open. Two arenas serve a player.
    mallopt(M_ARENA_MAX, 2);
#endif
}

int RunPlayer(int inFd, int outFd, int releaseWaitMs, Confinement confined, Shares shares)
{
    auto out = std::make_shared<player::Outbox>(outFd);
    // Made on the worker, as every libvlc call of this player.
    auto commands = std::make_unique<CommandQueue>();
    auto made = std::make_shared<Player*>(nullptr);
    commands->Post(
        [out, made, queue = commands.get(), confined, shares] {
            *made = new Player(*out, confined, shares);
            (*made)->SetCommands(queue);
        },
        0);
    corvanite::LineReader in;
    std::string line;
    for (;;) {
        const corvanite::LineReader::Result got = in.Next(line);
        if (got == corvanite::LineReader::Result::More) {
            if (!corvanite::ReadInto(inFd, in))
                break;
            continue;
        }
        player::Command command;
        if (got != corvanite::LineReader::Result::Line || !player::Decode(line, command))
            continue; // not ours: nothing to do
        commands->Post([made, command] { (*made)->Run(command); }, 0);
    }
    // The engine has gone or given this player up: release it, then end. The
    // outbox and the player go last, on the worker, should it be stuck.
    commands->Shutdown(
        [out, made] {
            (*made)->SetCommands(nullptr);
            delete *made;
        },
        releaseWaitMs);
    return 0;
}

} // namespace player
