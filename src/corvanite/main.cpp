/*
 * Runs the player; failed preparation exits with 1.
 */
#include "CCorvaniteApp.h"

int main(int argc, char** argv)
{
    // Comes first because QApplication's constructor loads the platform plugin.
    if (!CCorvaniteApp::PrepareProcess())
        return 1;
    CCorvaniteApp theApp(argc, argv);
    theApp.InitInstance();
    return theApp.ExitCode();
}
