// Full screen, without a screen: what the window remembers on the way in and
// gives back on the way out, what Esc does in each state, and when the mouse
// pointer hides over full-screen video.
#pragma once

#include "geometry.h"

#include <cstdint>

namespace corvanite {

enum class EscapeAction
{
    Cancel,          // the normal window: stop and close
    LeaveFullScreen, // full screen: only leave it
};

class FullScreenState
{
public:
    struct Memo
    {
        Rect normalGeometry;  // the window's frame-less geometry before
        bool pageWindowShown; // the page window was open and shown
    };

    bool Active() const { return m_active; }
    // Going full screen from the normal window; false if already there.
    bool Enter(const Memo& memo);
    // Leaving; false if not full screen. memo receives what Enter kept.
    bool Leave(Memo* memo);
    EscapeAction OnEscape() const
    {
        return m_active ? EscapeAction::LeaveFullScreen : EscapeAction::Cancel;
    }

private:
    bool m_active = false;
    Memo m_memo{};
};

// The pointer over full-screen video hides once it has not moved for a while
// and shows again on the next move. Times in ms, from any steady clock.
class PointerIdle
{
public:
    static constexpr int64_t kHideAfterMs = 2000;

    void Moved(int64_t nowMs) { m_lastMove = nowMs; }
    bool ShouldHide(int64_t nowMs) const { return nowMs - m_lastMove >= kHideAfterMs; }
    // When to look again, from now, for the pointer to hide.
    int64_t MsUntilHide(int64_t nowMs) const
    {
        const int64_t left = m_lastMove + kHideAfterMs - nowMs;
        return left > 0 ? left : 0;
    }

private:
    int64_t m_lastMove = 0;
};

} // namespace corvanite
