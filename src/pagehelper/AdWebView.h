// The page helper's web view: one remote page, locked down (AdPage), in an
// off-the-record profile kept in memory. A page that cannot be loaded, whose
// load makes no progress for a while, whose renderer died, that holds too much
// memory, or whose processes run away with the CPU (loading or not) is replaced
// by a small page of ours (pagehelper::PageLimits), in a fresh page so that a
// hung renderer goes with the old one. The replacement stays. The view's
// native window is named after the page shown, as a browser's window is:
// what X clients (xprop, assistive tools) read of it.
#pragma once

#include "page_meter.h"
#include "page_protocol.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class AdPage;
class QWebEngineView;
class QWebEngineProfile;

class AdWebView : public QWidget
{
    Q_OBJECT
public:
    // storage: an empty private folder (the helper's own, removed when it
    // ends) where Chromium may make the folders of the page's storage; the
    // storage itself is kept in memory.
    AdWebView(const pagehelper::PageLimits& limits, const QString& storage,
              QWidget* parent = nullptr);
    ~AdWebView() override;

    void Navigate(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallPage(AdPage* page);
    void OnLoadFinished(bool ok);
    void ShowFallback();
    void SampleProcesses();
    void NoteProgress();

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QPointer<AdPage> m_page;
    pagehelper::PageLimits m_limits;
    QUrl m_requested;
    QTimer m_loadTimer;
    QTimer m_sampleTimer;
    QElapsedTimer m_clock;
    corvanite::PageMeter m_meter;
    bool m_showsFallback = false;
};
