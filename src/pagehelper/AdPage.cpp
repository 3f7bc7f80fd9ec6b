#include "AdPage.h"

#include <QDesktopServices>
#include <QTimer>
#include <QUuid>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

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

// Run in every frame before the page's own scripts, in a world of ours: the
// page cannot see it or run before it. A trusted click (only real input makes
// one) on a link is reported to the helper with the token. document.open()
// erases every listener of a document and its window, ours too; it also
// empties the document, which the observer sees, and the listeners go back
// before the user can click again. A frame's window may get a new document
// (its first about:blank gives way to the one the page writes): each
// document is watched. Chromium runs no script of ours in a
// frame the page fills itself (an iframe with no address, about:blank): its
// same-origin parent arms it at each load in the parent (the parent's own,
// a frame's, an image's), and at once. Nothing runs while the page merely
// animates. (The clipboard and drags are closed below the page, in
// ClosedClipboard.cpp.)
QString GuardScript(const QString& token)
{
    return QStringLiteral(
               "(function(){"
               "var scans=new WeakMap(),watched=new WeakSet();"
               "function report(e){"
               "if(!e.isTrusted||!e.target||!e.target.closest)return;"
               "var a=e.target.closest('a[href],area[href]');"
               "if(a&&typeof a.href==='string')console.debug('%1'+a.href);}"
               "function arm(w){try{"
               "w.removeEventListener('click',report,true);"
               "w.addEventListener('click',report,true);"
               "var s=scans.get(w);"
               "if(!s){s=function(){w.document.querySelectorAll('iframe,frame').forEach("
               "function(f){if(f.contentWindow)arm(f.contentWindow);});};scans.set(w,s);}"
               "var d=w.document;if(!watched.has(d)){watched.add(d);"
               "new MutationObserver(function(){arm(w);}).observe(d,{childList:true});}"
               "w.removeEventListener('load',s,true);w.addEventListener('load',s,true);"
               "s();}catch(e){}}"
               "arm(window);"
               "})();")
        .arg(token);
}
} // namespace

AdPage::AdPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent),
      m_clickToken(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(' '))
{
    QWebEngineScript guard;
    guard.setName(QStringLiteral("corvanite-guard"));
    guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
    guard.setWorldId(QWebEngineScript::ApplicationWorld);
    guard.setRunsOnSubFrames(true);
    guard.setSourceCode(GuardScript(m_clickToken));
    scripts().insert(guard);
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

void AdPage::LinkRequested(const QUrl& url)
{
    m_requestedLink = url;
    OpenClickedLink();
}

bool AdPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (type != NavigationTypeLinkClicked)
        return ShownInView(url) && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // A script's a.click() arrives here as a link click too: the view never
    // follows a link, in any frame, and the system browser gets only the one
    // clicked.
    LinkRequested(url);
    return false;
}

QWebEnginePage* AdPage::createWindow(WebWindowType)
{
    // Chromium navigates the new window right away: its first navigation is
    // the link's, handed to this page, and the window goes with it.
    auto* window = new WindowCatcher(profile(), this);
    connect(window, &WindowCatcher::Asked, this, [this, window](const QUrl& url) {
        LinkRequested(url);
        window->deleteLater();
    });
    // Nothing asked for in a while (a script's window.open of nothing): gone.
    QTimer::singleShot(kClickGraceMs * 5, window, &QObject::deleteLater);
    return window;
}

void AdPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                      const QString&)
{
    // Only our script knows the token; the page's own messages are dropped.
    if (!message.startsWith(m_clickToken))
        return;
    m_pressedLink = QUrl(message.mid(m_clickToken.size()));
    OpenClickedLink();
}
