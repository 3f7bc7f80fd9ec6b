#include "AdWebView.h"

#include "AdPage.h"
#include "PageProcesses.h"
#include "page_protocol.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#if defined(Q_OS_UNIX)
#include <csignal>
#endif

namespace {

const char kFallbackPage[] =
    "<!doctype html><html><head><meta charset='utf-8'><title>Corvanite</title>"
    "<style>body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#17202e;color:#c9d6e8;font:14px sans-serif}</style></head>"
    "<body><p>Corvanite</p></body></html>";

} // namespace

AdWebView::AdWebView(const pagehelper::PageLimits& limits, const QString& storage, QWidget* parent)
    : QWidget(parent), m_limits(limits),
      m_meter(limits.cpuWindowMs, limits.cpuBudgetMs, limits.memoryKiB)
{
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &AdWebView::ShowFallback);
    m_sampleTimer.setInterval(m_limits.sampleMs);
    connect(&m_sampleTimer, &QTimer::timeout, this, &AdWebView::SampleProcesses);
    m_clock.start();

    // No storage name: an off-the-record profile, kept in memory only.
    m_profile = new QWebEngineProfile(this);
    // Off the record, Chromium still makes folders for IndexedDB and the
    // cache storage under the user's data folder, and leaves them.
    if (!storage.isEmpty()) {
        m_profile->setPersistentStoragePath(storage + QStringLiteral("/data"));
        m_profile->setCachePath(storage + QStringLiteral("/cache"));
    }
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // Chromium would hand an address of a scheme it does not know (irc:,
    // ssh:, ...) to the desktop's handler for it: none leaves the page.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    m_view = new QWebEngineView(this);
    InstallPage(new AdPage(m_profile, m_view));
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    // Nothing the user drags (a file, text) goes into the page.
    m_view->setAcceptDrops(false);
    // The view takes its input through a child widget that it makes later.
    m_view->installEventFilter(this);
}

AdWebView::~AdWebView()
{
    // The pages must go before the profile they were made with.
    delete m_view;
}

void AdWebView::InstallPage(AdPage* page)
{
    m_page = page;
    m_view->setPage(page);
    // A navigation the page starts and we refuse (a script's link click, a
    // download) is reported as stopped in place of the page's own load, which
    // is then never reported: the page counts as loaded once its own address
    // is the one shown. Only the failure of that address counts as a failure;
    // anything else that never loads is caught by the load timer.
    // A renderer that died (killed, or out of memory) would leave the window
    // grey: ours takes its place, as for a page that failed.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, page] {
        if (page == m_page && !m_showsFallback)
            ShowFallback();
    });
    // A page still arriving is not stuck: each step of its load gives it
    // another stall's time.
    connect(page, &QWebEnginePage::loadProgress, this, [this, page] {
        if (page == m_page)
            NoteProgress();
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            OnLoadFinished(true);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            if (!m_showsFallback && info.url() != m_requested && m_page &&
                m_page->url() == m_requested)
                OnLoadFinished(true);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (m_showsFallback || info.url() == m_requested)
                OnLoadFinished(false);
            break;
        default:
            break;
        }
    });
}

void AdWebView::Navigate(const QUrl& url)
{
    if (m_showsFallback)
        return;
    m_requested = url;
    m_view->load(url);
    m_loadTimer.start(m_limits.stallMs);
    // Memory and CPU are watched from the first navigation on: a page that
    // spins while it loads (or never finishes) is held to the same budget.
    if (!m_sampleTimer.isActive())
        m_sampleTimer.start();
}

void AdWebView::NoteProgress()
{
    if (m_loadTimer.isActive())
        m_loadTimer.start(m_limits.stallMs);
}

void AdWebView::OnLoadFinished(bool ok)
{
    if (m_showsFallback)
        return;
    m_loadTimer.stop();
    if (!ok)
        ShowFallback();
}

// Whatever the page does (reloads, navigations, workers, new renderers), the
// count goes on from its first navigation: it covers every process below the
// helper, and the helper.
void AdWebView::SampleProcesses()
{
    const std::vector<corvanite::ProcessSample> processes =
        pagehelper::SampleProcessTree(QCoreApplication::applicationPid());
    pagehelper::KeepAtOurPriority(processes);
    if (m_showsFallback) // ours stays: only its priority is kept
        return;
    m_meter.Add(m_clock.elapsed(), processes);
    if (m_meter.OverMemory() || m_meter.OverCpu())
        ShowFallback();
}

void AdWebView::ShowFallback()
{
    m_loadTimer.stop();
    if (m_showsFallback)
        return;
    m_showsFallback = true;
    // A fresh page with no script: the old one's renderer may be stuck in a
    // loop that no navigation would interrupt, and it ends with its page.
    AdPage* old = m_page;
#if defined(Q_OS_UNIX)
    // A runaway renderer ends now rather than once its page is gone: its
    // workers would keep the cores busy meanwhile.
    if (old && old->renderProcessPid() > 0)
        ::kill(static_cast<pid_t>(old->renderProcessPid()), SIGKILL);
#endif
    auto* page = new AdPage(m_profile, m_view);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    InstallPage(page);
    if (old) {
        old->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
        old->deleteLater();
    }
    m_view->setHtml(QString::fromUtf8(kFallbackPage));
}

void AdWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

bool AdWebView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The widget that receives the view's input arrives as its child.
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_page)
            m_page->NoteUserClick();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
