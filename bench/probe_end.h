// Ends the program a probe started: SIGTERM, then SIGKILL if it is still there
// 10 s later, so that no benchmark row waits forever on it.
#pragma once

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

inline void EndProgram(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 200; ++i) { // 50 ms apart
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(50000);
    }
    std::fprintf(stderr, "probe: the program ignored SIGTERM for 10 s: killed\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
