// The page window's browser control. The page is drawn inside this
// control's native window by a helper program of ours (corvanite-page), which
// alone loads Qt WebEngine. The player writes commands to the helper's stdin
// (page_protocol.h) and hears nothing back: nothing here waits for the page.
// The helper starts once the event loop runs, after the windows are on
// screen; Navigate before then only records the address.
#pragma once

#include "page_protocol.h"

#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

class CExplorer1 : public QWidget
{
    Q_OBJECT
public:
    explicit CExplorer1(QWidget* parent = nullptr);
    ~CExplorer1() override;

    // Starts loading the address; returns at once.
    void Navigate(const QString& address);

    // The helper program found next to the player or in the install's
    // libexec folder; empty when there is none. Tests may name another.
    static QString HelperProgram();
    static void SetHelperProgram(const QString& path);
    // What the helper's page may do before it gives way to the fallback;
    // the defaults unless a test sets others. Read when a helper starts.
    static pagehelper::PageLimits PageLimits();
    static void SetPageLimits(const pagehelper::PageLimits& limits);

    // Whether the drag in progress was started by the X client that draws
    // this control's page (the helper): what it carries is the page's
    // choice, never the user's. False off X11 and with no drag.
    bool DragComesFromPage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartHelper();
    void Send(const std::string& line);

    QPointer<QProcess> m_helper;
    QUrl m_pending;
    bool m_starting = false;
};
