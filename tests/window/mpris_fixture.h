// The player window with its media controls on the test's session bus, as
// the program wires them: what the media controls' suites share.
#pragma once

#include "CMprisService.h"
#include "MprisWindowLink.h"
#include "window_fixture.h"

#include <memory>

namespace windowtest {

// A base of the test class (beside QObject).
class MprisWindow
{
protected:
    // Shows the window and puts its media controls on the bus: false when
    // either does not come up.
    bool ShowWithMediaControls()
    {
        m_dlg = ShowWindow();
        if (!m_dlg)
            return false;
        m_mpris = std::make_unique<CMprisService>(m_dlg->Playback());
        ConnectMprisToWindow(*m_mpris, *m_dlg);
        return m_mpris->Register();
    }
    // The media controls go first, as in the program.
    void CloseWindow()
    {
        m_mpris.reset();
        m_dlg.reset();
    }
    QWidget* W() { return m_dlg.get(); }

    std::unique_ptr<CCorvaniteDlg> m_dlg;
    std::unique_ptr<CMprisService> m_mpris;
};

} // namespace windowtest
