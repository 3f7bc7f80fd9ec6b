// The engine's commands to a player, as its parts make them.
#pragma once

#include "line_channel.h"
#include "player_protocol.h"

#include <cstdint>
#include <string>
#include <utility>

inline player::Command Make(player::Verb verb, std::int64_t number = 0, std::string text = {},
                            std::uint32_t serial = 0)
{
    return player::Command{verb, number, std::move(text), serial};
}

// Whether a command goes on one line of the protocol's bound.
inline bool FitsLine(const player::Command& command)
{
    return player::Encode(command).size() <= corvanite::kMaxLineBytes + 1;
}
