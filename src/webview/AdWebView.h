// The web view of the advertisement window, built as a module of its own so
// that Qt WebEngine (some 150 ms of loading) is mapped into the process only
// after the main window is on screen. CExplorer1 loads it and talks to it
// through Qt's meta-object system (webview_contract.h).
//
// It shows a remote page over plain HTTP, so it runs locked down: an
// off-the-record profile (nothing written to disk), no local file access, no
// pop-ups, every permission request denied, no downloads, and links the user
// clicks open in the system's browser. A page that cannot be loaded, or does
// not load in time, is replaced by a small page of ours.
#pragma once

#include <QTimer>
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEngineProfile;

class AdWebView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool showsFallback READ ShowsFallback)
    Q_PROPERTY(QString pageTitle READ PageTitle)
public:
    explicit AdWebView(QWidget* parent = nullptr);
    ~AdWebView() override;

    Q_INVOKABLE void navigate(const QUrl& url);
    bool ShowsFallback() const { return m_showsFallback; }
    QString PageTitle() const;

signals:
    // The page, or our fallback, has finished loading.
    void settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLoadFinished(bool ok);
    void ShowFallback();

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QTimer m_loadTimer;
    bool m_showsFallback = false;
};

extern "C" Q_DECL_EXPORT QWidget* corvanite_create_web_view(QWidget* parent);
