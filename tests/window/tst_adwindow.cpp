// The advertisement window on real Qt WebEngine, against a page served on
// 127.0.0.1 by this test, and against servers that fail.
#include "CDialogAD.h"
#include "CExplorer1.h"
#include "loopback_http_server.h"
#include "test_support.h"
#include "webview_contract.h"
#include "window_fixture.h"

#include <QScreen>
#include <QTcpServer>

using namespace windowtest;

namespace {
const char kPage[] = "/sociality/ad_corvanite.htm";

CDialogAD* AdOf(QWidget* dlg)
{
    return dlg->findChild<CDialogAD*>();
}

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
} // namespace

class TstAdWindow : public QObject
{
    Q_OBJECT
private slots:
    void showsThePageBottomRight()
    {
        LoopbackHttpServer server;
        server.addFile(kPage,
                       "<html><head><title>Corvanite ad</title></head>"
                       "<body><p id='t'>Buy the disc</p></body></html>",
                       "text/html; charset=utf-8");
        qputenv("CORVANITE_AD_HOST", QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QPointer<CDialogAD> ad = AdOf(dlg.get());
        QVERIFY(ad);
        QVERIFY(ad->isVisible());
        QCOMPARE(ad->windowTitle(), QString("Dialog"));
        QCOMPARE(ad->parentWidget(), dlg.get()); // owned by the main window
        QSignalSpy settled(ad->m_browser, &CExplorer1::Settled);
        QTRY_VERIFY_WITH_TIMEOUT(ad->m_browser->View(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(ad->m_browser->PageTitle(), QString("Corvanite ad"), 20000);
        QVERIFY(!ad->m_browser->ShowsFallback());
        QCOMPARE(server.requestCount(kPage), 1);
        QCOMPARE(server.totalRequests() - server.requestCount("/favicon.ico"), 1);

        // Bottom-right corner of the work area, template size unchanged.
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = ad->frameGeometry();
        QCOMPARE(frame.x() + frame.width(), work.x() + work.width());
        QCOMPARE(frame.y() + frame.height(), work.y() + work.height());
        QCOMPARE(ad->size(), ad->minimumSize());
        QCOMPARE(ad->size(), ad->maximumSize());

        // Closing it leaves the main window alone, for good.
        QVERIFY(ad->close());
        QTRY_VERIFY(!ad);
        QVERIFY(dlg->isVisible());
        QVERIFY(Responsive(500));
        QVERIFY(!AdOf(dlg.get()));
    }

    void closingMainWindowRemovesIt()
    {
        qputenv("CORVANITE_AD_HOST", "127.0.0.1:1");
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QPointer<CDialogAD> ad = AdOf(dlg.get());
        QVERIFY(ad);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        dlg.reset();
        QVERIFY(!ad);
    }

    void faultsShowFallback_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused") << "refused";
        QTest::newRow("never answers") << "silent";
        QTest::newRow("unresolvable host") << "unresolvable";
    }
    void faultsShowFallback()
    {
        QFETCH(QString, kind);
        LoopbackHttpServer silent;
        silent.setNeverAnswer(true);
        QByteArray host;
        if (kind == "refused") {
            QTcpServer probe; // a port that was free a moment ago
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            host = "127.0.0.1:" + QByteArray::number(probe.serverPort());
        } else if (kind == "silent") {
            host = "127.0.0.1:" + QByteArray::number(silent.port());
        } else {
            host = "ad.corvanite.invalid";
        }
        qputenv("CORVANITE_AD_HOST", host);
        QElapsedTimer clock;
        clock.start();
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QVERIFY(Responsive(500));
        CDialogAD* ad = AdOf(dlg.get());
        QVERIFY(ad);
        QTRY_VERIFY_WITH_TIMEOUT(ad->m_browser->ShowsFallback(), webview::kLoadTimeoutMs + 8000);
        QTRY_COMPARE_WITH_TIMEOUT(ad->m_browser->PageTitle(), QString("Corvanite"), 5000);
        QVERIFY(dlg->isVisible());
        QVERIFY(Responsive(500));
        if (kind == "silent")
            QVERIFY(silent.requestCount(kPage) >= 1);
    }
};

CORVANITE_TEST_MAIN(TstAdWindow)
#include "tst_adwindow.moc"
