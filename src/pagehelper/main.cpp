// corvanite-page: the page window's helper. The player starts it with the
// native id of the control the page belongs in; the helper puts its web view
// inside that window and takes commands on stdin (page_protocol.h); it sends
// nothing back. It ends when its stdin closes or its parent process dies.
// Qt WebEngine lives in this process only, so the player never loads it.
#include "AdWebView.h"
#include "ClosedClipboard.h"
#include "PageAccessible.h"
#include "line_channel.h"
#include "page_protocol.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif
#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

struct Options
{
    WId parent = 0;
    QSize size;
    pagehelper::PageLimits limits;
};

bool ParseOptions(const QStringList& args, Options& options)
{
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String(pagehelper::kParentOption)) {
            bool ok = false;
            options.parent = static_cast<WId>(args[i + 1].toULongLong(&ok));
            if (!ok)
                return false;
        } else if (args[i] == QLatin1String(pagehelper::kSizeOption)) {
            const QStringList wh = args[i + 1].split(QLatin1Char('x'));
            if (wh.size() == 2)
                options.size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (args[i] == QLatin1String(pagehelper::kLimitsOption)) {
            if (!pagehelper::DecodeLimits(args[i + 1].toStdString(), options.limits))
                return false;
        }
    }
    return options.parent != 0 && options.size.isValid();
}

// Nothing of ours on disk: no shader caches (Qt's and Mesa's).
void KeepCachesInMemory()
{
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
}

// Chromium's switches: the user's and the least a page needs (page_protocol.h).
void HardenChromium()
{
    const std::string flags =
        pagehelper::ChromiumSwitches(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
}

// The helper's private folder, in the temporary folder, for what Chromium
// makes on disk for the page (see AdWebView); removed at the end. Those of
// helpers that were killed (the player died) go when the next one starts.
using pagehelper::kStoragePrefix;
void RemoveStaleStorage()
{
#if defined(Q_OS_UNIX)
    const QDir temp(QDir::tempPath());
    const QString prefix = QLatin1String(kStoragePrefix);
    for (const QFileInfo& entry :
         temp.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks)) {
        bool isPid = false;
        const pid_t owner =
            entry.fileName().mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt(&isPid);
        if (isPid && entry.ownerId() == getuid() && ::kill(owner, 0) == -1 && errno == ESRCH)
            QDir(entry.filePath()).removeRecursively();
    }
#endif
}

// Up to size bytes of stdin; 0 at its end, -1 on an error.
long ReadInput(char* buffer, unsigned size)
{
#if defined(Q_OS_WIN)
    return _read(0, buffer, size);
#else
    return static_cast<long>(read(0, buffer, size));
#endif
}

// The player no longer wants the page. QCoreApplication::quit() would ask the
// windows first, and a window with a foreign parent refuses: the event loop
// is left without asking. Should Qt WebEngine's shutdown hang, the process
// ends all the same 2 s later.
void End()
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        std::_Exit(0);
    }).detach();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
#if defined(Q_OS_LINUX)
    // Die with the player, whatever way it goes (a SIGKILL included).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 0;
    // The page is secondary: while the machine is busy (the player starting,
    // a video decoding), the player and its video come first. Chromium's
    // processes inherit this.
    if (nice(10) == -1)
        std::perror("corvanite-page: nice");
#endif
    // The page is drawn in software, all of it: with no GPU (Mesa's llvmpipe)
    // OpenGL costs an animated ad three to four times the CPU of Qt Quick's
    // software renderer, which Chromium then feeds with software frames. The
    // view stays a plain widget, so its native window, the child of the
    // player's, is never replaced by an OpenGL one.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    KeepCachesInMemory();
    HardenChromium();
    // Qt WebEngine builds the page's accessibility tree on Linux only when
    // asked to; it then does so only while assistive technology listens.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    QApplication app(argc, argv);
    // A page that could reach the user's selections or drag onto the desktop
    // is not shown at all.
    if (!ClipboardAndDragsClosed()) {
        std::fputs("corvanite-page: the clipboard and drags are not closed to the page\n", stderr);
        return 1;
    }

    Options options;
    if (!ParseOptions(app.arguments(), options)) {
        std::fprintf(stderr, "usage: corvanite-page %s WINDOW-ID %s WxH [%s %s]\n",
                     pagehelper::kParentOption, pagehelper::kSizeOption, pagehelper::kLimitsOption,
                     pagehelper::EncodeLimits(pagehelper::PageLimits()).c_str());
        return 2;
    }
    RemoveStaleStorage();
    QTemporaryDir storage(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kStoragePrefix) +
                          QString::number(QCoreApplication::applicationPid()) +
                          QStringLiteral("-XXXXXX"));
    // Chromium's shared-memory files (--disable-dev-shm-usage) and whatever
    // else its processes make in the temporary folder go to the private one:
    // a process killed as it made one (the player dying as the page starts)
    // leaves nothing in /dev/shm. Before Qt WebEngine starts them.
    if (storage.isValid())
        qputenv("TMPDIR", QFile::encodeName(storage.path()));
    QWindow* host = QWindow::fromWinId(options.parent);
    auto* view = new AdWebView(options.limits, storage.isValid() ? storage.path() : QString());
    ExposeToAssistiveTechnology(view);
    view->setAttribute(Qt::WA_NativeWindow);
    view->winId();
    view->windowHandle()->setParent(host);
    view->setGeometry(QRect(QPoint(0, 0), options.size));
    view->show();

    // Commands from the player, a line at a time; its end, when stdin closes.
    corvanite::LineReader pending;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const long n = ReadInput(buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            // First, while nothing can stop it: once the player has ended, it
            // kills a helper whose shutdown takes long.
            storage.remove();
            End();
            return;
        }
        pending.Append(buffer, static_cast<std::size_t>(n));
        std::string line;
        for (corvanite::LineReader::Result got;
             (got = pending.Next(line)) != corvanite::LineReader::Result::More;) {
            if (got != corvanite::LineReader::Result::Line)
                continue; // past the bound: not the player's
            const pagehelper::Message m = pagehelper::Decode(line);
            if (m.kind == pagehelper::Kind::Navigate)
                view->Navigate(QUrl(QString::fromStdString(m.text)));
            else if (m.kind == pagehelper::Kind::Resize)
                view->resize(m.width, m.height);
        }
    });
    const int code = app.exec();
    delete view;
    return code;
}
