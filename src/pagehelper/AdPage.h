// The page policy of the page helper. The page is remote and untrusted: it
// gets no dialogs (alert, confirm, prompt, beforeunload, print, file picker),
// no windows, no permissions, no full screen and no downloads (the clipboard
// and drags are closed below it, in ClosedClipboard.cpp), and it cannot send
// the user anywhere by itself: only a link the user really clicked (in any
// frame, whatever its target) opens, in the system browser, and only for
// http and https.
#pragma once

#include <QElapsedTimer>
#include <QWebEnginePage>

class AdPage : public QWebEnginePage
{
    Q_OBJECT
public:
    AdPage(QWebEngineProfile* profile, QObject* parent);

    // A real mouse click (its release) reached the view: the link the click
    // lands on, and only that link, may open in a short while. Called by the
    // view's input filter.
    void NoteUserClick();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A link with a target (_blank, a named window) asks for a window: a page
    // of ours that only hands the address on, and goes.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override
    {
        return false;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override
    {
        return {};
    }

private:
    void OpenClickedLink();
    // A link navigation the page asked for, from any frame or window.
    void LinkRequested(const QUrl& url);

    // Set by a real click, used up by the link it triggers.
    QElapsedTimer m_userClick;
    // The link the user's last click landed on, as a script of ours in the
    // frame saw it (in a world out of the page's reach, on a trusted event,
    // which no script can make), and the link navigation the page asked for
    // after the click; either may come first.
    QUrl m_pressedLink;
    QUrl m_requestedLink;
    // What our script's messages start with: made afresh for each helper,
    // never in the page's reach.
    QString m_clickToken;
};

// The window a link with a target asks for: it shows nothing and follows
// nothing; its first navigation is handed on.
class WindowCatcher : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    void Asked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        emit Asked(url);
        return false;
    }
};
