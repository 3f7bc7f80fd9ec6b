// The advertisement window with its page helper (corvanite-page) on real Qt
// WebEngine, against pages served on 127.0.0.1 by this test: the page drawn
// inside the player's window, the fallbacks, the helper's lifetime, and
// hostile pages that must not act on the player or the machine.
#include "fake_libvlc.h"
#include "page_fixture.h"
#include "page_protocol.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace windowtest;
using namespace pagetest;
using testsupport::LiveDescendants;

namespace {
// Short limits, so that each hostile page is proved in seconds: the same
// half a core as the player's own limits, within a 2 s window; a load may
// stall for 4 s. The memory bound is the player's own.
const pagehelper::PageLimits kLimits = [] {
    pagehelper::PageLimits limits;
    limits.stallMs = 4000;
    limits.cpuWindowMs = 2000;
    limits.cpuBudgetMs = 1000;
    return limits;
}();

// On a machine whose every core is taken (a CPU load beside the suite), a
// page at the helper's nice 10 may never get its budget's worth: the guard's
// rule is then that it stays. True when the page stayed under the budget in
// every window the test saw, with a quarter's margin for the guard's own
// samples (every 200 ms, where the test's are every 100).
bool HeldUnderBudget(const PageCost& cost)
{
    return cost.WorstWithinMs(kLimits.cpuWindowMs) * 4 < kLimits.cpuBudgetMs * 5;
}

// The test samples every 100 ms what the guard samples every 200 ms, and
// sees a little less: a page it saw use three quarters of its budget in a
// window has used it.
const qint64 kUsedItsBudgetMs = kLimits.cpuBudgetMs * 3 / 4;

// The UI thread answers a timer within a few event-loop turns.
bool Responsive(int withinMs)
{
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    while (!fired && clock.elapsed() < withinMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return fired;
}

// Sums the CPU time all renderers of the helper use over a span (ms), the
// ones that end during it included up to their last sample.
qint64 RendererCpuOver(qint64 helper, int spanMs)
{
    QHash<qint64, QPair<qint64, qint64>> seen; // pid: first, last
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < spanMs) {
        for (qint64 pid : Renderers(helper)) {
            const qint64 cpu = testsupport::ProcessCpuMs(pid);
            if (cpu < 0)
                continue;
            auto it = seen.find(pid);
            if (it == seen.end())
                seen.insert(pid, {cpu, cpu});
            else
                it->second = cpu;
        }
        QTest::qWait(250);
    }
    qint64 total = 0;
    for (const auto& span : seen)
        total += span.second - span.first;
    return total;
}

} // namespace

class TstAdWindow : public QObject
{
    Q_OBJECT
    BrowserStandIn m_browser;

    QByteArray BrowserCalls() const { return m_browser.Calls(); }

private slots:
    void initTestCase()
    {
        CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_PAGE_HELPER));
        CExplorer1::SetPageLimits(kLimits);
        QVERIFY(m_browser.Install());
    }

    void init()
    {
        fakevlc::reset();
        m_browser.Forget();
    }

    void cleanup()
    {
        // Whatever a test did, nothing of the page outlives it for long.
        QTRY_VERIFY_WITH_TIMEOUT(PageProcesses().isEmpty(), 3000);
    }

    void showsThePageInsideTheDialog()
    {
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>Corvanite ad</title></head>"
                        "<body style='background:#00c000'><p>Buy the disc</p></body></html>");
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QPointer<CDialogAD> ad = AdOf(dlg.get());
        QVERIFY(ad);
        QVERIFY(ad->isVisible());
        QCOMPARE(ad->windowTitle(), QString("Dialog"));
        QCOMPARE(ad->parentWidget(), dlg.get()); // owned by the main window
        const WId adWindow = ad->winId();
        QTRY_VERIFY_WITH_TIMEOUT(HelperPid(ad), 5000);
        QVERIFY(Shows(ad, "Corvanite ad", 20000));
        QCOMPARE(server.requestCount(kPage), 1);
        QCOMPARE(server.totalRequests() - server.requestCount("/favicon.ico"), 1);

        // The helper draws the page inside the control of the player's window.
        QTRY_COMPARE_WITH_TIMEOUT(ScreenColour(ad->m_browser), QColor(0, 192, 0), 5000);
        QCOMPARE(ad->winId(), adWindow); // mapped once, never replaced

        // Bottom-right corner of the work area, template size unchanged.
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = ad->frameGeometry();
        QCOMPARE(frame.x() + frame.width(), work.x() + work.width());
        QCOMPARE(frame.y() + frame.height(), work.y() + work.height());
        QCOMPARE(ad->size(), ad->minimumSize());
        QCOMPARE(ad->size(), ad->maximumSize());

        // Closing it leaves the main window alone, for good, and ends the helper.
        QVERIFY(!PageProcesses().isEmpty());
        QVERIFY(ad->close());
        QTRY_VERIFY(!ad);
        QVERIFY(dlg->isVisible());
        QVERIFY(Responsive(500));
        QVERIFY(!AdOf(dlg.get()));
        QTRY_VERIFY_WITH_TIMEOUT(PageProcesses().isEmpty(), 1500);
    }

    void closingMainWindowEndsTheHelper()
    {
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>up</title></head><body></body></html>");
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        QPointer<CDialogAD> ad = w.ad;
        QVERIFY(Shows(ad, "up", 20000));
        QTest::keyClick(w.dlg.get(), Qt::Key_Escape);
        w.dlg.reset();
        QVERIFY(!ad);
        QTRY_VERIFY_WITH_TIMEOUT(PageProcesses().isEmpty(), 1500);
    }

    void killedHelperLeavesThePlayer()
    {
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>up</title></head><body></body></html>");
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        auto& dlg = w.dlg;
        CDialogAD* ad = w.ad;
        QVERIFY(Shows(ad, "up", 20000));
        dlg->OnPlay();
        const int stops = fakevlc::callCount("libvlc_media_player_stop");
        ::kill(static_cast<pid_t>(w.helper), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!HelperPid(ad), 3000);
        QVERIFY(Responsive(200));
        QVERIFY(AdOf(dlg.get()));
        QVERIFY(ad->isVisible());
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), stops);
        QTest::mouseClick(Child<QPushButton>(dlg.get(), "m_btnPause"), Qt::LeftButton);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_pause"), 1);
    }

    void missingHelperLeavesThePlayer()
    {
        CExplorer1::SetHelperProgram(QStringLiteral("/nonexistent/corvanite-page"));
        auto dlg = ShowWindow();
        CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_PAGE_HELPER));
        QVERIFY(dlg);
        CDialogAD* ad = AdOf(dlg.get());
        QVERIFY(ad && ad->isVisible());
        QVERIFY(Responsive(200));
        QTest::qWait(300); // the helper would have been started by now
        QVERIFY(!HelperPid(ad));
        QVERIFY(PageProcesses().isEmpty());
        QTest::mouseClick(Child<QPushButton>(dlg.get(), "m_btnPlay"), Qt::LeftButton);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
    }

    // The helper gets the limits the player was given, and keeps to them: a
    // malformed value is refused rather than guessed at.
    void helperTakesItsLimits()
    {
        const QString program = QStringLiteral(CORVANITE_PAGE_HELPER);
        QProcess helper;
        helper.start(program, {QLatin1String(pagehelper::kParentOption), "1",
                               QLatin1String(pagehelper::kSizeOption), "10x10",
                               QLatin1String(pagehelper::kLimitsOption), "1,2,3"});
        QVERIFY(helper.waitForFinished(20000));
        QCOMPARE(helper.exitCode(), 2);
        QVERIFY(helper.readAllStandardError().contains(
            QByteArray::fromStdString(pagehelper::EncodeLimits(pagehelper::PageLimits()))));
        QCOMPARE(CExplorer1::PageLimits(), kLimits);
    }

    // A renderer that dies (killed, out of memory) gives way to our page
    // rather than leave the window grey.
    void killedRendererShowsFallback()
    {
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>up</title></head><body>ad</body></html>");
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        CDialogAD* ad = w.ad;
        QVERIFY(Shows(ad, "up", 20000));
        const QList<qint64> renderers = Renderers(w.helper);
        QVERIFY(!renderers.isEmpty());
        for (qint64 pid : renderers)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(Shows(ad, kFallbackTitle, 10000));
        QVERIFY(Responsive(200));
        QCOMPARE(HelperPid(ad), w.helper);
    }

    // A helper that floods its output (a replaced or broken program) costs
    // the player nothing: the player reads none of it.
    void floodingHelperCostsNothing()
    {
        QTemporaryDir bin;
        QFile flood(bin.filePath("flood"));
        QVERIFY(flood.open(QIODevice::WriteOnly));
        flood.write("#!/bin/sh\nhead -c 150000000 /dev/zero | tr '\\000' x\n"
                    "touch '" +
                    bin.filePath("flooded").toUtf8() + "'\nexec sleep 90\n");
        flood.close();
        flood.setPermissions(flood.permissions() | QFile::ExeOwner);
        CExplorer1::SetHelperProgram(flood.fileName());
        const auto residentMiB = [] {
            const QList<QByteArray> f = testsupport::ReadFile("/proc/self/statm").split(' ');
            return f.size() > 1 ? f[1].toLongLong() * sysconf(_SC_PAGESIZE) / (1 << 20) : -1;
        };
        const qint64 before = residentMiB();
        // The real helper again once this one runs (or the test ends): the
        // window starts its helper on an event-loop turn of its own.
        const auto restore = qScopeGuard(
            [] { CExplorer1::SetHelperProgram(QStringLiteral(CORVANITE_PAGE_HELPER)); });
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        CDialogAD* ad = AdOf(dlg.get());
        QTRY_VERIFY_WITH_TIMEOUT(HelperPid(ad), 5000);
        const qint64 helper = HelperPid(ad);
        // The event loop runs as the program's does: qWait sleeps between
        // its turns.
        qint64 peak = before;
        QEventLoop loop;
        QTimer sample;
        connect(&sample, &QTimer::timeout, &loop, [&] {
            peak = qMax(peak, residentMiB());
            if (QFile::exists(bin.filePath("flooded")))
                loop.quit();
        });
        sample.start(20);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(QFile::exists(bin.filePath("flooded")));
        QVERIFY2(peak - before < 64, qPrintable(QString("grew %1 MiB").arg(peak - before)));
        QVERIFY(Responsive(200));
        // Still running, as its last command.
        QVERIFY(testsupport::LiveChildren(getpid(), "sleep 90").contains(helper));
    }

    // Loads that fail or make no progress give way to ours; a load still
    // arriving, slower than the stall time in all, does not.
    void loadFaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("refused") << "refused" << true;
        QTest::newRow("never answers") << "silent" << true;
        QTest::newRow("unresolvable host") << "unresolvable" << true;
        QTest::newRow("half the page, then nothing") << "stalls" << true;
        QTest::newRow("arriving over twice the stall time") << "slow" << false;
    }
    void loadFaults()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fallback);
        LoopbackHttpServer server;
        // Titled "slow" once all of it has arrived.
        const QByteArray page = "<html><head><title>arriving</title><script>"
                                "onload=()=>document.title='slow'</script></head><body>" +
                                QByteArray(4000, 'x') + "</body></html>";
        QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
        if (kind == "refused") {
            QTcpServer probe; // a port that was free a moment ago
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            host = "127.0.0.1:" + QByteArray::number(probe.serverPort());
        } else if (kind == "silent") {
            server.setNeverAnswer(true);
        } else if (kind == "unresolvable") {
            host = "ad.corvanite.invalid";
        } else {
            // The stalling page sends its first half over 2 s, then nothing.
            const bool stalls = kind == "stalls";
            server.addSlowFile(kPage, page, "text/html", (stalls ? 1 : 2) * kLimits.stallMs,
                               stalls);
        }
        qputenv("CORVANITE_AD_HOST", host);
        QElapsedTimer clock;
        clock.start();
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QVERIFY(Responsive(500));
        CDialogAD* ad = AdOf(dlg.get());
        QVERIFY(ad);
        QVERIFY(Shows(ad, fallback ? kFallbackTitle : "slow", 3 * kLimits.stallMs + 8000));
        qInfo("shown after %lld ms", clock.elapsed());
        QVERIFY(dlg->isVisible());
        QVERIFY(Responsive(500));
        if (kind == "silent" || kind == "stalls" || kind == "slow")
            QVERIFY(server.requestCount(kPage) >= 1);
        if (kind == "slow")
            QVERIFY(clock.elapsed() >= 2 * kLimits.stallMs);
    }

    // Pages that try to act on their own or send the user elsewhere, some
    // after a real click on a blank part of the page. Each script ends by
    // setting the title to "done" where it can, so that the test knows it
    // ran through.
    void hostilePages_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("fallback"); // the page must give way to ours
        const QByteArray link = "var a=document.createElement('a');a.href='/elsewhere';"
                                "a.textContent='x';document.body.appendChild(a);";
        QTest::newRow("alert") << QByteArray("alert('hi');document.title='done'") << false << false;
        QTest::newRow("confirm") << QByteArray("confirm('ok?');document.title='done'") << false
                                 << false;
        QTest::newRow("prompt") << QByteArray("prompt('name?');document.title='done'") << false
                                << false;
        QTest::newRow("print") << QByteArray("window.print();document.title='done'") << false
                               << false;
        QTest::newRow("beforeunload")
            << QByteArray("onbeforeunload=e=>{e.preventDefault();return e.returnValue='stay'};"
                          "setTimeout(()=>location.reload(),300);document.title='done'")
            << false << false;
        QTest::newRow("script clicks a link")
            << QByteArray("var a=document.createElement('a');a.href='http://127.0.0.1:1/x';"
                          "document.body.appendChild(a);a.click();document.title='done'")
            << false << false;
        QTest::newRow("download")
            << QByteArray("var a=document.createElement('a');a.href='/file.bin';"
                          "a.download='f.bin';document.body.appendChild(a);a.click();"
                          "setTimeout(()=>{location.href='/file.bin'},200);document.title='done'")
            << false << false;
        QTest::newRow("a click, then a refresh to irc:")
            << QByteArray("onclick=()=>{var m=document.createElement('meta');"
                          "m.httpEquiv='refresh';m.content='0;url=irc://127.0.0.1:1/x';"
                          "document.head.appendChild(m)};document.title='done'")
            << true << false;
        QTest::newRow("a click, then a form redirected to ssh:")
            << QByteArray("onclick=()=>{var f=document.createElement('form');f.method='get';"
                          "f.action='/go';document.body.appendChild(f);f.submit()};"
                          "document.title='done'")
            << true << false;
        QTest::newRow("a click elsewhere, then a script's a.click()")
            << link + "onclick=e=>{if(e.target!==a)setTimeout(()=>a.click(),50)};"
                      "document.title='done'"
            << true << false;
        QTest::newRow("a script clicks a _blank link")
            << QByteArray("var a=document.createElement('a');a.href='http://127.0.0.1:1/x';"
                          "a.target='_blank';document.body.appendChild(a);a.click();"
                          "document.title='done'")
            << false << false;
        QTest::newRow("a click elsewhere, then a script's click in an iframe")
            << QByteArray("var f=document.createElement('iframe');f.src='/framed';"
                          "document.body.appendChild(f);onclick=e=>setTimeout(()=>"
                          "f.contentDocument.querySelector('a').click(),50);document.title='done'")
            << true << false;
        QTest::newRow("a click elsewhere, then window.open")
            << QByteArray("onclick=()=>window.open('http://127.0.0.1:1/x');document.title='done'")
            << true << false;
        QTest::newRow("endless loop before load") << QByteArray("for(;;){}") << false << true;
        QTest::newRow("endless loop after load")
            << QByteArray("document.title='done';onload=()=>setTimeout(()=>{for(;;){}},100)")
            << false << true;
    }
    void hostilePages()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, click);
        QFETCH(bool, fallback);
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>start</title></head><body style='margin:0;"
                        "height:100vh'><script>" +
                            script + "</script></body></html>");
        server.addFile("/file.bin", QByteArray(4096, 'x'), "application/octet-stream");
        server.addFile("/elsewhere", "<html><title>elsewhere</title></html>", "text/html");
        server.addRedirect("/go", "ssh://127.0.0.1:1/x");
        server.addFile(
            "/framed",
            "<html><body><a href='http://127.0.0.1:1/x' target='_top'>x</a></body></html>",
            "text/html");
        const QList<unsigned long> before = testsupport::MappedTopLevels();
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        const QList<unsigned long> ours = testsupport::MappedTopLevels();
        CDialogAD* ad = AdOf(dlg.get());
        QTRY_VERIFY_WITH_TIMEOUT(HelperPid(ad), 5000);
        const qint64 helper = HelperPid(ad);
        bool heldByMachine = false;
        if (fallback) {
            PageCost cost(helper);
            const bool gaveWay = cost.WatchUntil([&] { return ShowsFallback(ad); },
                                                 kLimits.stallMs + kLimits.cpuWindowMs + 8000);
            if (!gaveWay) {
                // A full machine held the spinning page under its budget.
                QVERIFY2(HeldUnderBudget(cost),
                         qPrintable(QString("%1 ms in a window, and the page stayed")
                                        .arg(cost.WorstWithinMs(kLimits.cpuWindowMs))));
                qInfo("the machine held the page to %lld ms of CPU in any window: it stays",
                      cost.WorstWithinMs(kLimits.cpuWindowMs));
                heldByMachine = true;
            }
        } else {
            QVERIFY(Shows(ad, "done", 20000));
            if (click)
                QVERIFY(ClickCentre(ad->m_browser));
        }
        // The renderer rests, while what the script started has its time to
        // act: under a fifth of a core over 1.5 s.
        if (!heldByMachine) {
            QVERIFY2(RendererCpuOver(helper, 1500) < 300, "the page's renderer is still busy");
            QCOMPARE(ShowsFallback(ad), fallback);
        }
        // The player answers at once and nothing new is on screen.
        QVERIFY(Responsive(200));
        QCOMPARE(testsupport::MappedTopLevels().size(), ours.size());
        QVERIFY(ours.size() == before.size() + 2);
        QTest::keyClick(Child<QPushButton>(dlg.get(), "m_btnPlay"), Qt::Key_Space);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), 1);
        // No system browser, no file.
        QCOMPARE(BrowserCalls(), QByteArray());
        QCOMPARE(HelperPid(ad), helper);
    }

    // A page spinning two workers before its load event (its document never
    // ends) is held to the same budget as a loaded one: it gives way within
    // the CPU rule's window, well before its load could stall.
    void spinningWhileLoadingGivesWay()
    {
        LoopbackHttpServer server;
        // The script first, then the rest of the document a piece a second:
        // progress that keeps the stall timer from ever firing.
        server.addSlowFile(kPage,
                           "<html><head><title>start</title></head><body><script>"
                           "for(var i=0;i<2;++i)new Worker(URL.createObjectURL(new Blob(["
                           "'for(;;){}'])))</script>" +
                               QByteArray(20 * 1024, ' ') + "</body></html>",
                           "text/html; charset=utf-8", 20000);
        PointAt(server);
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount(kPage) > 0, 10000);
        QElapsedTimer clock;
        clock.start();
        PageCost cost(w.helper);
        if (!cost.WatchUntil([&] { return ShowsFallback(w.ad); }, 15000)) {
            // A full machine held the spinning page under its budget.
            QVERIFY2(HeldUnderBudget(cost),
                     qPrintable(QString("%1 ms in a window, and the page stayed")
                                    .arg(cost.WorstWithinMs(kLimits.cpuWindowMs))));
            qInfo("the machine held the page to %lld ms of CPU in any window: it stays",
                  cost.WorstWithinMs(kLimits.cpuWindowMs));
            QCOMPARE(BrowserCalls(), QByteArray());
            return;
        }
        qInfo("gave way after %lld ms, %lld ms of CPU", clock.elapsed(), cost.CpuMs());
        // What the guard's window held as it ended the page: at most the
        // budget and what burns while it notices and kills the renderer.
        const qint64 lastWindow = cost.UsedWithinLastMs(kLimits.cpuWindowMs);
        QVERIFY2(lastWindow <= kLimits.cpuBudgetMs + 4000, qPrintable(QString::number(lastWindow)));
        // The budget is spent in half a second on two cores; the stall timer
        // would take its 4 s. Counted from the window in which the page went
        // over its budget: at once on an idle machine, whenever the page got
        // its share on a full one.
        const PageCost::Over over = cost.FirstOver(kLimits.cpuWindowMs, kUsedItsBudgetMs);
        if (over.startWallMs < 0 || cost.ElapsedMs() >= kLimits.stallMs - 200) {
            // A full machine held the page near or under its budget, and
            // slowed its document so that the stall rule may have ended it:
            // never before its time unless it spent its budget.
            QVERIFY2(over.startWallMs >= 0 || cost.ElapsedMs() >= kLimits.stallMs - 200,
                     "gave way under its budget");
            QCOMPARE(BrowserCalls(), QByteArray());
            return;
        }
        QVERIFY(cost.ElapsedMs() - over.startWallMs < kLimits.stallMs - 1000);
        QCOMPARE(BrowserCalls(), QByteArray());
    }

    // Pages that would take the machine. Each must give way to ours: from its
    // load until its renderer is gone, the page's processes use no more than
    // the budget and what they burn on both cores while the helper notices
    // (one sample) and kills the renderer (up to a second or two on a loaded
    // machine); then, over a whole window, ours rests. Their memory stays
    // within the bound, no URL handler runs, the player answers at once, and
    // Chromium's threads stay at the helper's nice level.
    void pageCannotTakeTheMachine_data()
    {
        QTest::addColumn<QByteArray>("script");
        const QByteArray link = "var a=document.createElement('a');a.href='/elsewhere';"
                                "a.textContent='x';document.body.appendChild(a);";
        QTest::newRow("spins after load")
            << QByteArray("onload=()=>setTimeout(()=>{for(;;){}},100)");
        QTest::newRow("clicks a link every 2 s in an endless loop")
            << link + "onload=()=>setTimeout(()=>{var t=0;for(;;){if(Date.now()-t>2000)"
                      "{t=Date.now();a.click()}}},100)";
        QTest::newRow("reloads itself while spinning")
            << QByteArray("onload=()=>setTimeout(()=>{var t=Date.now();while(Date.now()-t<1500){}"
                          "location.reload()},100)");
        QTest::newRow("busy 2 s, idle 1 s")
            << QByteArray("function f(){var t=Date.now();while(Date.now()-t<2000){}"
                          "setTimeout(f,1000)};onload=()=>setTimeout(f,100)");
        QTest::newRow("75 % duty")
            << QByteArray("function f(){var t=Date.now();while(Date.now()-t<150){}"
                          "setTimeout(f,50)};onload=()=>setTimeout(f,100)");
        QTest::newRow("four workers and a click every 1.5 s")
            << link + "onload=()=>{for(var i=0;i<4;++i)new Worker(URL.createObjectURL("
                      "new Blob(['for(;;){}'])));setInterval(()=>a.click(),1500)}";
        QTest::newRow("memory bomb")
            << QByteArray("var k=[];onload=()=>setInterval(()=>{var b=new Uint8Array(64<<20);"
                          "b.fill(1);k.push(b)},150)");
        QTest::newRow("huge canvases")
            << QByteArray("var k=[];onload=()=>setInterval(()=>{var c=document.createElement("
                          "'canvas');c.width=c.height=6000;var x=c.getContext('2d');"
                          "x.fillStyle='#'+k.length%10+'00';x.fillRect(0,0,6000,6000);"
                          "document.body.appendChild(c);k.push(c)},200)");
    }
    void pageCannotTakeTheMachine()
    {
        QFETCH(QByteArray, script);
        LoopbackHttpServer server;
        ServeAd(server, "<html><head><title>start</title></head><body style='margin:0;"
                        "height:100vh'><script>" +
                            script + "</script></body></html>");
        server.addFile("/elsewhere", "<html><title>elsewhere</title></html>", "text/html");
        PageWindow w;
        QVERIFY(ShowPageWindow(w));
        CDialogAD* ad = w.ad;
        const qint64 helper = w.helper;
        QVERIFY(Shows(ad, "start", 20000));

        // The page's renderers, until ours is up and they are all gone.
        const QList<qint64> renderers = Renderers(helper);
        QVERIFY(!renderers.isEmpty());
        PageCost cost(helper);
        const bool gone = cost.WatchUntil(
            [&] {
                return ShowsFallback(ad) &&
                       std::none_of(renderers.begin(), renderers.end(),
                                    [](qint64 pid) { return testsupport::ProcessCpuMs(pid) >= 0; });
            },
            3 * kLimits.cpuWindowMs + 10000);
        const qint64 untilGone = cost.CpuMs();
        const qint64 lastWindow = cost.UsedWithinLastMs(kLimits.cpuWindowMs);
        cost.WatchFor(kLimits.cpuWindowMs);
        const qint64 resting = cost.CpuMs() - untilGone;
        qInfo("%lld ms CPU until the page gave way (or the watch ended), %lld ms over a window "
              "after; peak %lld MiB",
              untilGone, resting, cost.PeakMiB());
        if (gone) {
            // What the guard's window held as it ended the page (on an idle
            // machine, all the page used from its load; on a full one, the
            // page may have run near its budget for windows before it went
            // over): at most the budget and what burns while the renderer is
            // killed.
            QVERIFY2(lastWindow <= kLimits.cpuBudgetMs + 4000,
                     qPrintable(QString::number(lastWindow)));
            // Then, over a whole window, ours rests.
            QVERIFY(resting <= kLimits.cpuWindowMs / 8);
        } else {
            // A full machine held the page under its budget: it stays, and
            // so does its renderer.
            QVERIFY2(HeldUnderBudget(cost) && !ShowsFallback(ad),
                     "the page did not give way, or its renderer lives on");
        }
        QVERIFY(cost.PeakMiB() <= kLimits.memoryKiB / 1024 + 128);
        QCOMPARE(BrowserCalls(), QByteArray());
        QVERIFY(Responsive(200));
        QCOMPARE(HelperPid(ad), helper);
        // Chromium's threads run no higher than the helper's nice 10.
        for (qint64 pid : LiveDescendants(helper)) {
            const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                          .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& task : tasks) {
                errno = 0;
                const int nice = getpriority(PRIO_PROCESS, task.toUInt());
                QVERIFY2(errno != 0 || nice >= 10,
                         qPrintable(QString("%1: nice %2").arg(task).arg(nice)));
            }
        }
    }
};

CORVANITE_TEST_MAIN(TstAdWindow)
#include "tst_adwindow.moc"
