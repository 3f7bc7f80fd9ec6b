#include "CExplorer1.h"

#include "helper_program.h"
#include "page_protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QResizeEvent>
#include <QTimer>
#include <cstdio>
#include <utility>
#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#if defined(CORVANITE_HAVE_X11)
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace {

QString& HelperOverride()
{
    static QString path;
    return path;
}

pagehelper::PageLimits& LimitsOverride()
{
    static pagehelper::PageLimits limits;
    return limits;
}

pagehelper::Message SizeMessage(const QSize& size)
{
    pagehelper::Message m;
    m.kind = pagehelper::Kind::Resize;
    m.width = size.width();
    m.height = size.height();
    return m;
}

#if defined(CORVANITE_HAVE_X11)
// libxcb's replies are the caller's, to free.
template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply)
{
    return {reply, &std::free};
}
#endif

} // namespace

CExplorer1::CExplorer1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_browser"));
    // The helper's view becomes a child of this control's own native window.
    setAttribute(Qt::WA_NativeWindow);
}

namespace {

// The private folder of the helper that had pid, once it has ended: one
// killed before it could remove it (a busy machine starving it at nice 10)
// leaves nothing in the user's temporary folder.
void RemoveHelperStorage(qint64 pid)
{
#if defined(Q_OS_UNIX)
    if (pid <= 0)
        return;
    const QDir temp(QDir::tempPath());
    const QString pattern =
        QLatin1String(pagehelper::kStoragePrefix) + QString::number(pid) + QStringLiteral("-*");
    for (const QFileInfo& entry : temp.entryInfoList({pattern}, QDir::Dirs | QDir::NoSymLinks))
        if (entry.ownerId() == getuid())
            QDir(entry.filePath()).removeRecursively();
#else
    (void)pid; // Windows: a killed helper's folder goes at the next start
#endif
}

} // namespace

CExplorer1::~CExplorer1()
{
    if (!m_helper)
        return;
    // The helper ends when its stdin closes; it is not waited for here. What
    // still runs when the player's process ends dies with it (the helper asks
    // the kernel for that).
    QProcess* helper = m_helper;
    helper->disconnect(this);
    helper->closeWriteChannel();
    QCoreApplication* app = QCoreApplication::instance();
    helper->setParent(app);
    const qint64 pid = helper->processId();
    connect(helper, &QProcess::finished, helper, [helper, pid] {
        RemoveHelperStorage(pid);
        helper->deleteLater();
    });
    QTimer::singleShot(2000, helper, [helper] { helper->kill(); });
    // Should the application end first, the helper is ended with it.
    connect(app, &QObject::destroyed, helper, [helper, pid] {
        helper->kill();
        if (helper->waitForFinished(1000))
            RemoveHelperStorage(pid);
    });
}

bool CExplorer1::DragComesFromPage() const
{
#if defined(CORVANITE_HAVE_X11)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !testAttribute(Qt::WA_WState_Created))
        return false;
    xcb_connection_t* c = x11->connection();
    // An XDND source owns this selection for the whole of its drag.
    static constexpr char kSelection[] = "XdndSelection";
    const auto atomCookie = xcb_intern_atom(c, 1, sizeof kSelection - 1, kSelection);
    const auto treeCookie = xcb_query_tree(c, static_cast<xcb_window_t>(winId()));
    const auto atom = Owned(xcb_intern_atom_reply(c, atomCookie, nullptr));
    const auto tree = Owned(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE || !tree)
        return false;
    const auto owner =
        Owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return false;
    // The server gives each client its own range of ids: the bits outside
    // the resource mask name the client. The helper made the windows in
    // this control.
    const uint32_t client = ~xcb_get_setup(c)->resource_id_mask;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if ((children[i] & client) == (owner->owner & client))
            return true;
#endif
    return false;
}

QString CExplorer1::HelperProgram()
{
    if (!HelperOverride().isEmpty())
        return HelperOverride();
    const std::string found = corvanite::FindHelperProgram(pagehelper::kHelperFile);
    return found.empty() ? QString() : QDir::cleanPath(QString::fromStdString(found));
}

void CExplorer1::SetHelperProgram(const QString& path)
{
    HelperOverride() = path;
}

pagehelper::PageLimits CExplorer1::PageLimits()
{
    return LimitsOverride();
}

void CExplorer1::SetPageLimits(const pagehelper::PageLimits& limits)
{
    LimitsOverride() = limits;
}

void CExplorer1::Navigate(const QString& address)
{
    m_pending = QUrl(address);
    pagehelper::Message m;
    m.kind = pagehelper::Kind::Navigate;
    m.text = m_pending.toString(QUrl::FullyEncoded).toStdString();
    if (m_helper) {
        Send(pagehelper::Encode(m));
    } else if (!m_starting) {
        m_starting = true;
        QTimer::singleShot(0, this, &CExplorer1::StartHelper);
    }
}

void CExplorer1::StartHelper()
{
    const QString program = HelperProgram();
    static bool told = false; // once per run
    if (program.isEmpty()) {
        if (!std::exchange(told, true))
            std::fputs("corvanite: the page helper (corvanite-page) is missing; "
                       "the page window stays empty\n",
                       stderr);
        return;
    }
    m_helper = new QProcess(this);
    // The helper says nothing the player reads, and Chromium's start-up
    // chatter is not the player's to print.
    m_helper->setStandardOutputFile(QProcess::nullDevice());
    m_helper->setStandardErrorFile(QProcess::nullDevice());
    // No way into the page from the user's environment: Qt WebEngine would
    // open DevTools on a port for these. Said once, here: the helper's own
    // stderr is dropped.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    bool dropped = environment.contains(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"));
    environment.remove(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"));
    bool flagDropped = false;
    const std::string flags = pagehelper::DropDebuggingFlags(
        environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).toStdString(), flagDropped);
    if (flagDropped)
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QString::fromStdString(flags));
    static bool toldDebugger = false;
    if ((dropped || flagDropped) && !std::exchange(toldDebugger, true))
        std::fputs("corvanite: the page is open to no debugger; the environment's "
                   "QTWEBENGINE_REMOTE_DEBUGGING and debugging switches are ignored\n",
                   stderr);
    m_helper->setProcessEnvironment(environment);
    connect(m_helper, &QProcess::errorOccurred, this, [](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !std::exchange(told, true))
            std::fputs("corvanite: the page helper did not start; the page window stays empty\n",
                       stderr);
    });
    m_helper->start(program, {QLatin1String(pagehelper::kParentOption),
                              QString::number(static_cast<qulonglong>(winId())),
                              QLatin1String(pagehelper::kSizeOption),
                              QStringLiteral("%1x%2").arg(width()).arg(height()),
                              QLatin1String(pagehelper::kLimitsOption),
                              QString::fromStdString(pagehelper::EncodeLimits(PageLimits()))});
    if (!m_pending.isEmpty())
        Navigate(m_pending.toString());
}

void CExplorer1::Send(const std::string& line)
{
    if (m_helper && m_helper->state() != QProcess::NotRunning)
        m_helper->write(line.data(), static_cast<qint64>(line.size()));
}

void CExplorer1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Send(pagehelper::Encode(SizeMessage(event->size())));
}
