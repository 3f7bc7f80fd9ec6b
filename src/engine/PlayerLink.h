// Starting and ending the player. corvanite_engine starts corvanite-play as
// a process in a group of its own; the tests' engine runs the same player
// code on a thread, against the libvlc test double. Both are called only by
// the engine's supervisor thread, which owns every player from its start to
// its end.
#pragma once

#include <memory>
#include <string>
#include <thread>

struct PlayerLink
{
    int fd = -1;            // the engine's end of the connection, a socket
    long long pid = 0;      // the process, or 0 for a thread
    void* thread = nullptr; // what a thread's end needs to wait for it
    // The one folder the player may write in (private_folder.h), made for it
    // by StartPlayer; the engine removes it once the player has ended.
    std::string folder;
    // Set by the engine before the start: the memory the player draws its
    // pictures into (picture_share.h), handed on to it; -1 for none.
    int pictures = -1;
    // And the memory it hands its sound over in (sound_share.h), with the
    // descriptor it wakes the engine's sound output by; -1 for none.
    int sound = -1;
    int soundWake = -1;
    // Copies what the player says on stderr to ours (a process's only);
    // shared by the link's copies, joined by EndPlayer.
    std::shared_ptr<std::thread> errors;
};

// Starts a player, program or (empty) the one found as helper_program.h
// says; false (and a line on stderr the first time) when none can be.
bool StartPlayer(const std::string& program, PlayerLink& link);
// Ends it: lets it end by itself for graceMs once its input is closed, then
// kills its whole process group, and reaps it. The fd stays open for the
// reader to see its end; the caller closes it. Returns how it ended, for the
// engine's log: "exited with status N", "killed by signal N", or "" (a thread).
std::string EndPlayer(PlayerLink& link, int graceMs);
// The processor time the player has used so far, in ms; -1 when unknown (a
// thread, a process already reaped).
long long PlayerCpuMs(const PlayerLink& link);
