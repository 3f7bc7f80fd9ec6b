/*
 * Holds one memo between Enter and Leave; a second Enter is refused, so it cannot overwrite the
 * first.
 */
#include "fullscreen.h"

namespace corvanite {

bool FullScreenState::Enter(const Memo& memo)
{
    if (m_active)
        return false;
    m_active = true;
    m_memo = memo;
    return true;
}

bool FullScreenState::Leave(Memo* memo)
{
    if (!m_active)
        return false;
    m_active = false;
    if (memo)
        *memo = m_memo;
    return true;
}

} // namespace corvanite
