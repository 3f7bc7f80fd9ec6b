#include "AdPage.h"

#include <QDesktopServices>
#include <QWebEngineFullScreenRequest>

namespace {
// A link navigation this soon after a real click is that click's (ms).
constexpr qint64 kClickGraceMs = 1000;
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

void AdPage::NoteUserClick()
{
    m_userClick.start();
}

bool AdPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // A script's a.click() arrives here as a link click too; only one that
    // follows a real click of the user's is taken, and only once.
    const bool byUser = m_userClick.isValid() && m_userClick.elapsed() < kClickGraceMs;
    m_userClick.invalidate();
    if (byUser && isMainFrame &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        QDesktopServices::openUrl(url);
    return false;
}
