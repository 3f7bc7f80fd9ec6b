/*
 * Runs the player window; the environment must be set before QApplication reads it.
 */
#include "CCorvaniteApp.h"

int main(int argc, char** argv)
{
    CCorvaniteApp::PrepareProcess();
    CCorvaniteApp theApp(argc, argv);
    theApp.InitInstance();
    return theApp.ExitCode();
}
