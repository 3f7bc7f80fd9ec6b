#include "CCorvaniteApp.h"

#include "CCorvaniteDlg.h"
#include "CMprisService.h"
#include "CScreenSaverHold.h"
#include "MprisWindowLink.h"
#include "platform.h"
#include "tracing.h"
#include "translations.h"
#include "version.h"

#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <memory>
#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#if defined(Q_OS_UNIX)
// SIGTERM (a session's logout, kill) written here by its handler, read on
// the UI thread: the window closes as by its close box.
int g_termPipe[2] = {-1, -1};
void OnTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_termPipe[0], &byte, 1);
}
#endif
} // namespace

bool CCorvaniteApp::PrepareProcess()
{
    const std::string forced =
        corvanite::ForcedQpaPlatform(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(),
                                     qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                     qEnvironmentVariable("XDG_SESSION_TYPE").toStdString(),
                                     qEnvironmentVariable("DISPLAY").toStdString());
    if (!forced.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(forced));
    if (corvanite::MissingDisplay(qEnvironmentVariable("QT_QPA_PLATFORM").toStdString(),
                                  qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                  qEnvironmentVariable("DISPLAY").toStdString())) {
        std::fprintf(stderr, "%s\n", corvanite::kNoDisplayMessage);
        return false;
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const std::string bus = corvanite::SessionBusOverride(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString(),
        !runtimeDir.isEmpty() && QFileInfo(runtimeDir + QStringLiteral("/bus")).exists());
    if (!bus.empty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus));
    // libvlc's OpenGL output (in the player process, which inherits this)
    // would keep Mesa's shader cache in the user's cache folder: the player
    // writes nothing of its own, unless the user asked for the cache.
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    return true;
}

CCorvaniteApp::CCorvaniteApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The player keeps no state. Qt's file dialog would keep its folder
    // history in the user's QtProject.conf: user-scope settings of this
    // process point at a folder that cannot be made, so nothing is written.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/corvanite"));
    setApplicationName(QStringLiteral("Corvanite"));
    setApplicationVersion(QStringLiteral(CORVANITE_VERSION));
    setDesktopFileName(QStringLiteral("corvanite"));
    LoadQtTranslations(this);
    CMediaEngine::SetLog([](const char* line) { qCDebug(lcEnginePlayers, "%s", line); });
}

int CCorvaniteApp::ExitCode() const
{
    return m_exitCode;
}

void CCorvaniteApp::InitInstance()
{
    CCorvaniteDlg dlg;
    setWindowIcon(dlg.windowIcon());
    // The window's run is the program's: it ends when the window does. Shown
    // without application modality, so that the page window it owns keeps
    // taking input (its close box, its links).
    connect(&dlg, &QDialog::finished, this, &QCoreApplication::quit);
    // The desktop's media controls; on the bus once the window is up, so that
    // connecting to the bus does not delay it. Dies before the window.
    CMprisService mpris(dlg.Playback());
    ConnectMprisToWindow(mpris, dlg);
    QTimer::singleShot(0, &mpris, [&mpris] { mpris.Register(); });
    // The screen saver, held off while video plays; released before the
    // window goes.
    CScreenSaverHold screenSaver(dlg.Playback());
#if defined(Q_OS_UNIX)
    std::unique_ptr<QSocketNotifier> term;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termPipe) == 0) {
        term = std::make_unique<QSocketNotifier>(g_termPipe[1], QSocketNotifier::Read);
        connect(term.get(), &QSocketNotifier::activated, &dlg, [&dlg] {
            char byte;
            [[maybe_unused]] const ssize_t n = read(g_termPipe[1], &byte, 1);
            dlg.close();
        });
        struct sigaction action = {};
        action.sa_handler = OnTerm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
    }
#endif
    dlg.show();
    m_exitCode = exec();
}
