// The application object: prepares the process, runs the player window, ends.
#pragma once

#include <QApplication>

class CCorvaniteApp : public QApplication
{
    Q_OBJECT
public:
    // Before the application object exists: the Qt platform, no
    // session bus of our own making, no shader cache. False, having said
    // why on stderr, when there is no display to start on.
    static bool PrepareProcess();

    CCorvaniteApp(int& argc, char** argv);
    // Runs the player window until it ends.
    void InitInstance();
    // What the event loop ended with: the program's exit code.
    int ExitCode() const;

private:
    int m_exitCode = 0;
};
