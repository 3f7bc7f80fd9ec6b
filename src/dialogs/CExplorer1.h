// The embedded web view of the advertisement window. Creating Qt WebEngine is
// costly, so the view is made once the event loop runs, after the window is on
// screen; Navigate before that only records the address.
//
// It shows a remote page over plain HTTP, so it runs locked down: an
// off-the-record profile (nothing written to disk), no local file access, no
// pop-ups, every permission request denied, no downloads, and links the user
// clicks open in the system's browser. A page that cannot be loaded, or does
// not load in time, is replaced by a small page of ours.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEngineProfile;

class CExplorer1 : public QWidget
{
    Q_OBJECT
public:
    explicit CExplorer1(QWidget* parent = nullptr);
    ~CExplorer1() override;

    // Starts loading the address; returns at once.
    void Navigate(const QString& address);

    QWebEngineView* View() const { return m_view; }
    bool ShowsFallback() const { return m_showsFallback; }

    static constexpr int kLoadTimeoutMs = 8000;

signals:
    // The view exists and its page, or our fallback, has finished loading.
    void Settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateView();
    void OnLoadFinished(bool ok);
    void ShowFallback();

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QUrl m_pending;
    QTimer m_loadTimer;
    bool m_showsFallback = false;
};
