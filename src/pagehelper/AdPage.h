// The page policy of the page helper. The page is remote and untrusted: it
// gets no dialogs (alert, confirm, prompt, beforeunload, print, file picker),
// no windows, no permissions, no full screen, no downloads, and it cannot send
// the user anywhere by itself: only a link the user really clicked opens, in
// the system browser, and only for http and https.
#pragma once

#include <QElapsedTimer>
#include <QWebEnginePage>

class AdPage : public QWebEnginePage
{
    Q_OBJECT
public:
    AdPage(QWebEngineProfile* profile, QObject* parent);

    // A real mouse press at pos (the view's pixels) and its release reached
    // the view: the link under the press, and only that link, may open in a
    // short while. Called by the view's input filter.
    void NoteUserPress(const QPoint& pos);
    void NoteUserClick();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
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

    // Set by a real click, used up by the link it triggers.
    QElapsedTimer m_userClick;
    // The link under the user's last press, as the page's own document says
    // (read in a script world of ours, out of the page's reach), and the link
    // navigation the page asked for after the click; either may come first.
    QUrl m_pressedLink;
    QUrl m_requestedLink;
};
