// Linked into every test on real libvlc: its engine starts the player program
// of this build, which is not next to the test.
#include "CMediaEngine.h"

namespace {
const bool kUsesBuiltPlayer = [] {
    CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
    return true;
}();
} // namespace
