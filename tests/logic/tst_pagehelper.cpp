// The player's line protocol with its page helper, and the helper's rule for
// a renderer that never rests.
#include "busy_meter.h"
#include "page_protocol.h"

#include <QtTest>

using namespace pagehelper;

Q_DECLARE_METATYPE(pagehelper::Kind)

class TstPageHelper : public QObject
{
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("navigate") << int(Kind::Navigate) << "http://h/sociality/ad_corvanite.htm"
                                  << 0 << 0 << false
                                  << QByteArray("navigate http://h/sociality/ad_corvanite.htm\n");
        QTest::newRow("resize") << int(Kind::Resize) << "" << 648 << 359 << false
                                << QByteArray("resize 648 359\n");
        QTest::newRow("settled page") << int(Kind::Settled) << "Corvanite ad" << 0 << 0 << false
                                      << QByteArray("settled 0 Corvanite ad\n");
        QTest::newRow("settled fallback") << int(Kind::Settled) << "Corvanite" << 0 << 0 << true
                                          << QByteArray("settled 1 Corvanite\n");
        QTest::newRow("title with line breaks") << int(Kind::Settled) << "a\nb\rc" << 0 << 0
                                                << false << QByteArray("settled 0 a b c\n");
        QTest::newRow("empty title")
            << int(Kind::Settled) << "" << 0 << 0 << false << QByteArray("settled 0 \n");
        QTest::newRow("invalid") << int(Kind::Invalid) << "x" << 0 << 0 << false << QByteArray();
    }
    void encode()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, fallback);
        QFETCH(QByteArray, line);
        Message m;
        m.kind = Kind(kind);
        m.text = text.toStdString();
        m.width = width;
        m.height = height;
        m.fallback = fallback;
        const std::string encoded = Encode(m);
        QCOMPARE(QByteArray::fromStdString(encoded), line);
        if (line.isEmpty())
            return;
        // What one side writes, the other reads back.
        const Message back = Decode(encoded);
        QCOMPARE(int(back.kind), kind);
        QCOMPARE(back.width, width);
        QCOMPARE(back.height, height);
        QCOMPARE(back.fallback, fallback);
        QCOMPARE(QString::fromStdString(back.text), text.replace('\n', ' ').replace('\r', ' '));
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("CRLF") << QByteArray("navigate http://h/\r\n") << int(Kind::Navigate)
                              << "http://h/";
        QTest::newRow("no newline") << QByteArray("settled 1 T") << int(Kind::Settled) << "T";
        QTest::newRow("spaces kept in text")
            << QByteArray("settled 0 A  B ") << int(Kind::Settled) << "A  B ";
        QTest::newRow("navigate without address")
            << QByteArray("navigate") << int(Kind::Invalid) << "";
        QTest::newRow("navigate empty address")
            << QByteArray("navigate \n") << int(Kind::Invalid) << "";
        QTest::newRow("resize one number") << QByteArray("resize 10") << int(Kind::Invalid) << "";
        QTest::newRow("resize negative") << QByteArray("resize -1 10") << int(Kind::Invalid) << "";
        QTest::newRow("resize garbage") << QByteArray("resize 10x 10") << int(Kind::Invalid) << "";
        QTest::newRow("resize extra") << QByteArray("resize 1 2 3") << int(Kind::Invalid) << "";
        QTest::newRow("resize overflow")
            << QByteArray("resize 99999999999 1") << int(Kind::Invalid) << "";
        QTest::newRow("settled bad flag") << QByteArray("settled 2 T") << int(Kind::Invalid) << "";
        QTest::newRow("unknown word") << QByteArray("quit") << int(Kind::Invalid) << "";
        QTest::newRow("case matters")
            << QByteArray("Navigate http://h/") << int(Kind::Invalid) << "";
        QTest::newRow("empty") << QByteArray("") << int(Kind::Invalid) << "";
    }
    void decode()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const Message m = Decode(line.toStdString());
        QCOMPARE(int(m.kind), kind);
        QCOMPARE(QString::fromStdString(m.text), text);
    }

    // Samples every 500 ms of (wall, cpu) in ms; the meter's window is 3000 ms
    // at 80 %.
    void busy_data()
    {
        QTest::addColumn<QList<int>>("cpuPerStep"); // CPU ms used in each 500 ms step
        QTest::addColumn<bool>("busy");
        QTest::newRow("a core, long enough") << QList<int>{500, 500, 500, 500, 500, 500} << true;
        QTest::newRow("a core, too short") << QList<int>{500, 500, 500, 500, 500} << false;
        QTest::newRow("exactly 80 %") << QList<int>{400, 400, 400, 400, 400, 400} << true;
        QTest::newRow("just under") << QList<int>{399, 400, 400, 400, 400, 400} << false;
        QTest::newRow("idle") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0} << false;
        QTest::newRow("busy then idle")
            << QList<int>{500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0} << false;
        QTest::newRow("idle then busy")
            << QList<int>{0, 0, 0, 0, 500, 500, 500, 500, 500, 500} << true;
        QTest::newRow("bursts") << QList<int>{500, 0, 500, 0, 500, 0, 500, 0} << false;
        QTest::newRow("two cores' worth") << QList<int>{1000, 1000, 1000, 1000, 1000, 1000} << true;
    }
    void busy()
    {
        QFETCH(QList<int>, cpuPerStep);
        QFETCH(bool, busy);
        corvanite::BusyMeter meter(3000, 80);
        int64_t wall = 1000, cpu = 200;
        meter.Add(wall, cpu);
        for (int used : cpuPerStep) {
            wall += 500;
            cpu += used;
            meter.Add(wall, cpu);
        }
        QCOMPARE(meter.Busy(), busy);
    }

    void cpuFromProcStat_data()
    {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<qint64>("ms");
        // pid (comm) state ppid pgrp session tty tpgid flags minflt cminflt majflt
        // cmajflt utime stime ...; 100 ticks a second.
        QTest::newRow("plain") << QByteArray(
                                      "42 (QtWebEngineProc) R 1 1 1 0 -1 0 0 0 0 0 250 50 0 0")
                               << qint64(3000);
        QTest::newRow("spaces and parentheses in the name")
            << QByteArray("42 (a (b) c) S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0\n") << qint64(100);
        QTest::newRow("idle") << QByteArray("7 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0") << qint64(0);
        QTest::newRow("cut short") << QByteArray("7 (x) S 1 1 1 0 -1 0 0 0") << qint64(-1);
        QTest::newRow("no name") << QByteArray("7 x S 1 1") << qint64(-1);
        QTest::newRow("garbage in the times")
            << QByteArray("7 (x) S 1 1 1 0 -1 0 0 0 0 0 1x 3 0 0") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void cpuFromProcStat()
    {
        QFETCH(QByteArray, stat);
        QFETCH(qint64, ms);
        QCOMPARE(qint64(corvanite::CpuMsFromProcStat(stat.toStdString(), 100)), ms);
    }

    void busyStartsAgainForANewProcess()
    {
        corvanite::BusyMeter meter(3000, 80);
        for (int i = 0; i <= 6; ++i)
            meter.Add(i * 500, 10000 + i * 500);
        QVERIFY(meter.Busy());
        meter.Add(3500, 100); // CPU went back: another renderer
        QVERIFY(!meter.Busy());
        meter.Reset();
        QVERIFY(!meter.Busy());
    }
};

QTEST_APPLESS_MAIN(TstPageHelper)
#include "tst_pagehelper.moc"
