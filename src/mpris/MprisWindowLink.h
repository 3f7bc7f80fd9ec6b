// Wires the desktop's media controls to the player window: the service's
// requests to the window's own handlers. (The service reads the window's
// playback state itself.)
#pragma once

class CCorvaniteDlg;
class CMprisService;

// Both live on the UI thread; the service must die first, or with the window.
void ConnectMprisToWindow(CMprisService& mpris, CCorvaniteDlg& dlg);
