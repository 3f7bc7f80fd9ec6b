/*
 * Shows one remote page in a Qt WebEngine view and emits settled() once that page or a built-in
 * one has loaded. navigate() starts the load and a single-shot timer; OnLoadFinished() or the
 * timeout, whichever comes first, decides the outcome. m_showsFallback ties them together: once
 * set it stays set, and later load results count as settled.
 */
#include "AdWebView.h"

#include "webview_contract.h"

#include <QDesktopServices>
#include <QResizeEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const char kFallbackPage[] =
    "<!doctype html><html><head><meta charset='utf-8'><title>Corvanite</title>"
    "<style>body{margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#17202e;color:#c9d6e8;font:14px sans-serif}</style></head>"
    "<body><p>Corvanite</p></body></html>";

// The page policy: links leave for the system browser, nothing opens windows,
// nothing gets a permission.
class AdPage : public QWebEnginePage
{
public:
    AdPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
    }

protected:
    // A clicked mailto: link, say, opens nothing and leaves the page in place. The load that
    // navigate() starts comes through here too, with another type, and must reach the base class
    // to go ahead.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked && isMainFrame) {
            if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                QDesktopServices::openUrl(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

AdWebView::AdWebView(QWidget* parent) : QWidget(parent)
{
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        // Stopped first, so that a page arriving late cannot take the fallback's place.
        m_view->stop();
        ShowFallback();
    });
    // No storage name: an off-the-record profile, kept in memory only.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);

    m_view = new QWebEngineView(this);
    m_view->setPage(new AdPage(m_profile, m_view));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_view, &QWebEngineView::loadFinished, this, &AdWebView::OnLoadFinished);
}

// The view owns its page and takes it along. Left to QObject, the children would go in order of
// creation, m_profile first.
AdWebView::~AdWebView()
{
    // The page must go before the profile it was made with.
    delete m_view;
}

void AdWebView::navigate(const QUrl& url)
{
    m_view->load(url);
    // Starting a running timer begins its 8000 ms again, so a second call gets the full time.
    m_loadTimer.start(webview::kLoadTimeoutMs);
}

QString AdWebView::PageTitle() const
{
    return m_view->title();
}

void AdWebView::OnLoadFinished(bool ok)
{
    // A failed page passes here twice: first ok is false and ShowFallback() sets the flag and
    // loads its HTML, then the result of that load emits settled().
    if (m_showsFallback) {
        emit settled();
        return;
    }
    m_loadTimer.stop();
    if (ok)
        emit settled();
    else
        ShowFallback();
}

void AdWebView::ShowFallback()
{
    m_loadTimer.stop();
    // stop() in the timeout may itself report a failed load, so one page can lead here twice.
    if (m_showsFallback)
        return;
    m_showsFallback = true;
    m_view->setHtml(QString::fromUtf8(kFallbackPage));
}

void AdWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

// Looked up by its unmangled name, which must stay equal to kFactorySymbol. Without a parent the
// caller owns the widget.
QWidget* corvanite_create_web_view(QWidget* parent)
{
    return new AdWebView(parent);
}
