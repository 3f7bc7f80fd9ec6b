// The page's processes as the kernel sees them: the helper and everything
// below it (Chromium's zygotes, renderers, GPU and utility processes).
// Linux reads /proc; elsewhere nothing is known and nothing is bounded.
#pragma once

#include "page_meter.h"

#include <vector>

namespace pagehelper {

// CPU time and private memory of root and every live process below it.
std::vector<corvanite::ProcessSample> SampleProcessTree(long long root);

// Puts every thread of these processes at least at the helper's own nice
// level: Chromium resets its renderers' threads to 0 where it may (as root),
// and the page must never compete with the player's video.
void KeepAtOurPriority(const std::vector<corvanite::ProcessSample>& processes);

} // namespace pagehelper
