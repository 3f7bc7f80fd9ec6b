#include "AdPage.h"

#include <QDesktopServices>
#include <QPoint>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineScript>

namespace {
// A link navigation this soon after a real click is that click's (ms).
constexpr qint64 kClickGraceMs = 1000;

bool IsWeb(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// What the view itself may show: the web, and the pages Qt makes (our
// fallback is a data: address). Every other scheme is refused, redirects,
// refreshes and forms included.
bool ShownInView(const QUrl& url)
{
    return IsWeb(url) || url.scheme() == QLatin1String("data") ||
           url.scheme() == QLatin1String("about");
}
} // namespace

AdPage::AdPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    // window.print(): nobody prints, and no dialog comes up.
    connect(this, &QWebEnginePage::printRequested, this, [] {});
}

void AdPage::NoteUserPress(const QPoint& pos)
{
    m_pressedLink.clear();
    const qreal zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
    const QString find =
        QStringLiteral("(function(x,y){var e=document.elementFromPoint(x,y);"
                       "var a=e&&e.closest('a[href],area[href]');return a?a.href:''})(%1,%2)")
            .arg(pos.x() / zoom)
            .arg(pos.y() / zoom);
    runJavaScript(find, QWebEngineScript::ApplicationWorld, [this](const QVariant& href) {
        m_pressedLink = QUrl(href.toString());
        OpenClickedLink();
    });
}

void AdPage::NoteUserClick()
{
    m_userClick.start();
}

// Opens the link the user pressed, once the page has asked for that same
// link within the grace after the click: never a script's navigation to
// anything else, never another scheme.
void AdPage::OpenClickedLink()
{
    const bool inTime = m_userClick.isValid() && m_userClick.elapsed() < kClickGraceMs;
    if (!inTime) {
        m_requestedLink.clear();
        return;
    }
    if (m_requestedLink.isEmpty() || m_requestedLink != m_pressedLink || !IsWeb(m_requestedLink))
        return;
    const QUrl url = std::exchange(m_requestedLink, QUrl());
    m_pressedLink.clear();
    m_userClick.invalidate();
    QDesktopServices::openUrl(url);
}

bool AdPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked)
        return ShownInView(url) && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // A script's a.click() arrives here as a link click too: the view never
    // follows a link, and the system browser gets only the one clicked.
    if (isMainFrame) {
        m_requestedLink = url;
        OpenClickedLink();
    }
    return false;
}
