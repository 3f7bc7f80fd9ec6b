#include "CCorvaniteApp.h"
#include "CMediaEngine.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    CCorvaniteApp::PrepareProcess();
    int exitCode = 0;
    {
        CCorvaniteApp theApp(argc, argv);
        theApp.InitInstance();
        exitCode = theApp.ExitCode();
    }
    // A libvlc call a dead server holds still runs on a thread of libvlc's
    // and ours: the exit-time destructors of the libraries must not run
    // under it, so the process ends here, as it is.
    if (CMediaEngine::CallsStillRunning()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
