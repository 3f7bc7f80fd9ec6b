#include "CExplorer1.h"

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

CExplorer1::CExplorer1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("m_browser"));
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        if (m_view)
            m_view->stop();
        ShowFallback();
    });
}

CExplorer1::~CExplorer1()
{
    // The page must go before the profile it was made with.
    delete m_view;
    m_view = nullptr;
}

void CExplorer1::Navigate(const QString& address)
{
    m_pending = QUrl(address);
    if (m_view) {
        m_view->load(m_pending);
        m_loadTimer.start(kLoadTimeoutMs);
        return;
    }
    QTimer::singleShot(0, this, &CExplorer1::CreateView);
}

void CExplorer1::CreateView()
{
    if (m_view)
        return;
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
    m_view->setGeometry(rect());
    m_view->show();
    connect(m_view, &QWebEngineView::loadFinished, this, &CExplorer1::OnLoadFinished);
    if (!m_pending.isEmpty()) {
        m_view->load(m_pending);
        m_loadTimer.start(kLoadTimeoutMs);
    }
}

void CExplorer1::OnLoadFinished(bool ok)
{
    if (m_showsFallback) {
        emit Settled();
        return;
    }
    m_loadTimer.stop();
    if (ok)
        emit Settled();
    else
        ShowFallback();
}

void CExplorer1::ShowFallback()
{
    m_loadTimer.stop();
    if (!m_view || m_showsFallback)
        return;
    m_showsFallback = true;
    m_view->setHtml(QString::fromUtf8(kFallbackPage));
}

void CExplorer1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}
