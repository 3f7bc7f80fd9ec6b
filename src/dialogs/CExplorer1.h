// The advertisement window's browser control. The web view itself lives in a
// module (libcorvanite_webview) that links Qt WebEngine; it is loaded once the
// event loop runs, after the windows are on screen, so that start-up does not
// pay for the web engine. Navigate before then only records the address.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class CExplorer1 : public QWidget
{
    Q_OBJECT
public:
    explicit CExplorer1(QWidget* parent = nullptr);

    // Starts loading the address; returns at once.
    void Navigate(const QString& address);

    // The web view once created, or nullptr (not yet, or the module is missing).
    QWidget* View() const { return m_view; }
    bool ShowsFallback() const;
    QString PageTitle() const;

signals:
    // The page, or our fallback, has finished loading.
    void Settled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateView();

    QPointer<QWidget> m_view;
    QUrl m_pending;
    bool m_creating = false;
};
