// Pages served on 127.0.0.1 to the page window's helper, and what the helper's
// processes cost the machine, sampled from outside through /proc.
#pragma once

#include "CDialogAD.h"
#include "CExplorer1.h"
#include "loopback_http_server.h"
#include "processes.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <unistd.h>

namespace pagetest {

inline constexpr char kPage[] = "/sociality/ad_corvanite.htm";

inline CDialogAD* AdOf(QWidget* dlg)
{
    return dlg->findChild<CDialogAD*>();
}

// The player's page address points at server from now on.
inline void PointAt(const LoopbackHttpServer& server)
{
    qputenv("CORVANITE_AD_HOST", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
}

inline void ServeAd(LoopbackHttpServer& server, const QByteArray& html)
{
    server.addFile(kPage, html, "text/html; charset=utf-8");
    PointAt(server);
}

// The title of our own page, which takes the place of a page that failed or
// ran away.
inline constexpr char kFallbackTitle[] = "Corvanite";

// The page the control shows, as any X client reads it: the name of the
// helper's window inside the control, which is the page's title; empty while
// there is none.
inline QString PageShown(CDialogAD* ad)
{
    const QList<QByteArray> names = testsupport::ChildWindowNames(ad->m_browser->winId());
    return names.isEmpty() ? QString() : QString::fromUtf8(names.first());
}

inline bool ShowsFallback(CDialogAD* ad)
{
    return PageShown(ad) == QLatin1String(kFallbackTitle);
}

// Waits up to ms for the control to show the page titled title: true once it does.
inline bool Shows(CDialogAD* ad, const QString& title, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (PageShown(ad) != title) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The page helper that ad's control started (a child of this test, given the
// control's window) while it runs, or 0. One of an earlier window may still
// be ending.
inline qint64 HelperPid(CDialogAD* ad)
{
    const QByteArray parent = QByteArray(pagehelper::kParentOption) + ' ' +
                              QByteArray::number(quint64(ad->m_browser->winId())) + ' ';
    return testsupport::LiveChildren(getpid(), parent).value(0);
}

// The player's window shown with its page window.
struct PageWindow
{
    std::unique_ptr<CCorvaniteDlg> dlg;
    CDialogAD* ad = nullptr;
    qint64 helper = 0; // the helper's pid
};

// Shows the player's window and waits up to 5 s for its page helper to run:
// false when either does not come up.
inline bool ShowPageWindow(PageWindow& w)
{
    w.dlg = windowtest::ShowWindow();
    w.ad = w.dlg ? AdOf(w.dlg.get()) : nullptr;
    if (!w.ad)
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!(w.helper = HelperPid(w.ad)) && clock.elapsed() < 5000)
        QTest::qWait(20);
    return w.helper != 0;
}

// Our helpers and Chromium's processes below this test.
inline QList<qint64> PageProcesses()
{
    return testsupport::LiveDescendants(getpid(), "corvanite-page") +
           testsupport::LiveDescendants(getpid(), "QtWebEngineProcess");
}

// xdotool with args, through the test's X server; true when it succeeded.
inline bool Xdotool(const QStringList& args)
{
    return QProcess::execute("xdotool", args) == 0;
}

// A real click through the X server at the centre of w, as the user's mouse makes it.
inline bool ClickCentre(QWidget* w)
{
    const QPoint at = w->mapToGlobal(w->rect().center());
    return Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// text as a JavaScript string literal that can stand inside a <script>.
inline QByteArray JsString(const QByteArray& text)
{
    QByteArray out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            out += '\\';
        if (c == '<')
            out += "\\x3c";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + '\'';
}

// A script that replaces its document with html once it has loaded (a
// document still being parsed cannot be reopened): reopening a document
// erases every listener in it and on its window, whoever set them.
inline QByteArray Reopening(const QByteArray& html)
{
    return "<script>onload=()=>{document.open();document.write(" + JsString(html) +
           ");document.close()}</script>";
}

// Where a hostile row's document is: the page itself, a frame of the same
// origin, or an about:blank frame the page fills.
enum class Frame
{
    Main,
    SameOrigin,
    WrittenBlank
};

inline const QByteArray kFill = "style='border:0;display:block;width:100vw;height:100vh'";

// Serves a page titled title whose document in frame holds element and runs
// script; with reopen, that document is written anew first (by itself, or
// by the page for its about:blank frame).
inline void ServeInFrame(LoopbackHttpServer& server, Frame frame, bool reopen,
                         const QByteArray& title, const QByteArray& element,
                         const QByteArray& script)
{
    const QByteArray head = "<head><title>" + title + "</title></head>";
    const QByteArray doc = "<html>" + head + "<body style='margin:0'>" + element + "<script>" +
                           script + "</script></body></html>";
    const QByteArray opening = "<html><head><title>opening</title></head><body>";
    switch (frame) {
    case Frame::Main:
        ServeAd(server, reopen ? opening + Reopening(doc) + "</body></html>" : doc);
        break;
    case Frame::SameOrigin:
        ServeAd(server, "<html>" + head + "<body style='margin:0'><iframe src='/frame' " + kFill +
                            "></iframe></body></html>");
        server.addFile("/frame", reopen ? opening + Reopening(doc) + "</body></html>" : doc,
                       "text/html");
        break;
    case Frame::WrittenBlank: {
        const QByteArray fillIn =
            reopen ? "d.open();d.write(" + JsString(doc) + ");d.close();"
                   : "d.body.style.margin='0';d.body.innerHTML=" + JsString(element) +
                         ";var s=d.createElement('script');s.textContent=" + JsString(script) +
                         ";d.body.appendChild(s);";
        ServeAd(server, "<html>" + head + "<body style='margin:0'><iframe id='f' " + kFill +
                            "></iframe><script>onload=()=>{var d=document.getElementById('f')"
                            ".contentDocument;" +
                            fillIn + "}</script></body></html>");
        break;
    }
    }
}

// The screen centre of the drag source of another program's that source
// runs (tests/acceptance/drag_source), once it says it is drawn; a null point
// if it does not within 20 s.
inline QPoint DragSourceCentre(QProcess& source)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray said;
    while (clock.elapsed() < 20000) {
        said += source.readAllStandardError();
        for (const QByteArray& line : said.split('\n'))
            if (const QList<QByteArray> words = line.split(' ');
                words.size() == 3 && words[0] == "shown")
                return QPoint(words[1].toInt(), words[2].toInt());
        QTest::qWait(50);
    }
    return {};
}

// A drag through the X server, as a user's mouse makes it, in ten steps.
inline bool DragThroughX(QPoint from, QPoint to)
{
    const auto move = [](QPoint at) {
        return Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
    };
    if (!move(from) || !Xdotool({"mousedown", "1"}))
        return false;
    for (int step = 1; step <= 10; ++step) {
        QTest::qWait(60);
        if (!move(from + (to - from) * step / 10))
            return false;
    }
    QTest::qWait(300);
    return Xdotool({"mouseup", "1"});
}

// The colour at the centre of a widget, read from the X server's screen.
inline QColor ScreenColour(QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
    return shot.pixelColor(0, 0);
}

// A stand-in system browser (xdg-open, first on PATH) that records the
// addresses it is asked to open.
class BrowserStandIn
{
public:
    bool Install()
    {
        QFile open(m_bin.filePath("xdg-open"));
        if (!open.open(QIODevice::WriteOnly))
            return false;
        open.write("#!/bin/sh\necho \"$@\" >> '" + m_bin.filePath("calls").toUtf8() + "'\n");
        open.close();
        open.setPermissions(open.permissions() | QFile::ExeOwner);
        qputenv("PATH", m_bin.path().toUtf8() + ":" + qgetenv("PATH"));
        return true;
    }
    void Forget() { QFile::remove(m_bin.filePath("calls")); }
    QByteArray Calls() const { return testsupport::ReadFile(m_bin.filePath("calls")); }

private:
    QTemporaryDir m_bin;
};

// Shows the player's window with its page and waits until the centre of the
// page window shows colour on screen, then a while more, as the view takes
// input only once it has been up a moment: false when any of it does not come.
inline bool ShowDrawnPage(PageWindow& w, const QColor& colour)
{
    if (!ShowPageWindow(w))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (ScreenColour(w.ad->m_browser) != colour) {
        if (clock.elapsed() > 20000)
            return false;
        QTest::qWait(50);
    }
    QTest::qWait(500);
    return true;
}

// Chromium's renderers below the helper: its zygotes fork them, and they keep
// the zygote's command line.
inline QList<qint64> Renderers(qint64 helper)
{
    QList<qint64> renderers;
    for (qint64 zygote : testsupport::LiveDescendants(helper, "QtWebEngineProcess"))
        renderers += testsupport::LiveDescendants(zygote);
    return renderers;
}

// What the page's processes (the helper and all below it) cost, from the
// first sample on: the CPU they used, the most of it within any window, and
// the peak of their private memory summed. A process first seen later (a new
// renderer) counts whole; one that ended keeps what it used.
class PageCost
{
public:
    explicit PageCost(qint64 helper) : m_helper(helper) { m_clock.start(); }

    void Sample()
    {
        QList<qint64> processes = testsupport::LiveDescendants(m_helper);
        processes << m_helper;
        qint64 memory = 0;
        for (qint64 pid : std::as_const(processes)) {
            const qint64 cpu = testsupport::ProcessCpuMs(pid);
            if (cpu < 0)
                continue;
            memory += qMax<qint64>(testsupport::ProcessPrivateKiB(pid), 0);
            const qint64 from = m_last.value(pid, m_points.isEmpty() ? cpu : 0);
            m_usedMs += qMax<qint64>(cpu - from, 0);
            m_last.insert(pid, cpu);
        }
        m_peakMiB = qMax(m_peakMiB, memory / 1024);
        m_points.append({m_clock.elapsed(), m_usedMs});
    }
    // Samples every 100 ms for ms.
    void WatchFor(int ms)
    {
        QElapsedTimer span;
        span.start();
        do {
            Sample();
            QTest::qWait(100);
        } while (span.elapsed() < ms);
        Sample();
    }
    // Samples every 100 ms until done() or timeoutMs; done() or not.
    bool WatchUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer span;
        span.start();
        for (Sample(); !done() && span.elapsed() < timeoutMs; Sample())
            QTest::qWait(100);
        return done();
    }

    qint64 CpuMs() const { return m_usedMs; }
    qint64 ElapsedMs() const { return m_clock.elapsed(); }
    // The first window of windowMs in which the page used more than budgetMs:
    // when it began (ms since the watch began) and the CPU used before it.
    // On an idle machine a spinning page's first such window begins at once;
    // on a full one, whenever it got its share. None: startWallMs -1.
    struct Over
    {
        qint64 startWallMs = -1;
        qint64 usedBeforeMs = 0;
    };
    Over FirstOver(qint64 windowMs, qint64 budgetMs) const
    {
        for (int end = 0, begin = 0; end < m_points.size(); ++end) {
            while (m_points[end].wallMs - m_points[begin].wallMs > windowMs)
                ++begin;
            if (m_points[end].usedMs - m_points[begin].usedMs > budgetMs)
                return {m_points[begin].wallMs, m_points[begin].usedMs};
        }
        return {};
    }
    // The CPU used in the last windowMs sampled so far: what the guard's own
    // window held when the page gave way, whatever the machine's load.
    qint64 UsedWithinLastMs(qint64 windowMs) const
    {
        if (m_points.isEmpty())
            return 0;
        const Point& last = m_points.back();
        for (const Point& point : m_points)
            if (last.wallMs - point.wallMs <= windowMs)
                return last.usedMs - point.usedMs;
        return 0;
    }
    qint64 PeakMiB() const { return m_peakMiB; }
    qint64 WorstWithinMs(qint64 windowMs) const
    {
        qint64 worst = 0;
        for (int end = 0, begin = 0; end < m_points.size(); ++end) {
            while (m_points[end].wallMs - m_points[begin].wallMs > windowMs)
                ++begin;
            worst = qMax(worst, m_points[end].usedMs - m_points[begin].usedMs);
        }
        return worst;
    }

private:
    struct Point
    {
        qint64 wallMs;
        qint64 usedMs;
    };
    qint64 m_helper;
    QElapsedTimer m_clock;
    QHash<qint64, qint64> m_last; // pid: CPU at its last sample
    QList<Point> m_points;
    qint64 m_usedMs = 0;
    qint64 m_peakMiB = 0;
};

} // namespace pagetest
