// Wires the desktop's media controls to the player window: the window's state
// to the service, the service's requests to the window's own handlers.
#pragma once

class CCorvaniteDlg;
class CMprisService;

// Both live on the UI thread; the service must die first, or with the window.
void ConnectMprisToWindow(CMprisService& mpris, CCorvaniteDlg& dlg);
