// For a test of what reaches libvlc's double as sound: engines made while
// the guard lives let libvlc play the sound itself (EngineLimits::
// libvlcSound), so volume and mute are libvlc's and reach the double.
#pragma once

#include "CMediaEngine.h"

#include <QScopeGuard>

namespace fakevlc {

inline auto LibvlcSound()
{
    const EngineLimits usual = CMediaEngine::Limits();
    EngineLimits limits = usual;
    limits.libvlcSound = true;
    CMediaEngine::SetLimits(limits);
    return qScopeGuard([usual] { CMediaEngine::SetLimits(usual); });
}

} // namespace fakevlc
