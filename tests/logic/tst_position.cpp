// Time text, slider position, Stop rewrite and seek arithmetic.
#include "position.h"

#include <QtTest>
#include <limits>

using namespace corvanite;

// Checks the text and arithmetic behind a player's time display, slider, Stop button and seeking,
// as tables of inputs and expected results. QTest runs the slot with the _data suffix first, then
// calls the matching slot once per row, where QFETCH reads the columns by name. The slots keep
// nothing between rows. Columns, row values and QFETCH must agree in type, which is why numbers
// meant for 64-bit columns are wrapped in qint64().
class TstPosition : public QObject
{
    Q_OBJECT
private slots:
    void timeText_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << qint64(0) << "[00:00:00/00:00:00]";
        QTest::newRow("hms") << qint64(3723999) << qint64(5400000) << "[01:02:03/01:30:00]";
        // Hours wrap at a day: 90000000 ms is 25 hours and shows as 01.
        QTest::newRow("25 hours") << qint64(0) << qint64(90000000) << "[00:00:00/01:00:00]";
        QTest::newRow("last second of day")
            << qint64(86399999) << qint64(1000) << "[23:59:59/00:00:01]";
        // Milliseconds are cut, not rounded, so 1999 ms still reads as one second.
        QTest::newRow("ms dropped") << qint64(999) << qint64(1999) << "[00:00:00/00:00:01]";
        QTest::newRow("-1 no media") << qint64(-1) << qint64(-1) << "[00:00:00/00:00:00]";
        QTest::newRow("-999") << qint64(-999) << qint64(0) << "[00:00:00/00:00:00]";
        // Division truncates toward zero: -999 ms above is still 0 seconds, while -1000 ms is -1
        // and its sign lands in the seconds field.
        QTest::newRow("-1000 gives -1 s") << qint64(-1000) << qint64(0) << "[00:00:-1/00:00:00]";
        // -61 s splits into -1 minute and -1 second, since a C++ remainder takes the sign of the
        // dividend.
        QTest::newRow("-61 s") << qint64(-61000) << qint64(0) << "[00:-1:-1/00:00:00]";
    }
    void timeText()
    {
        QFETCH(qint64, time);
        QFETCH(qint64, length);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(FormatTimeText(time, length)), text);
    }

    void sliderPosition_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("position");
        // 3723999 * 100 / 5400000 is 68.96, cut to 68.
        QTest::newRow("68") << qint64(3723999) << qint64(5400000) << 68;
        QTest::newRow("quarter") << qint64(30000) << qint64(120000) << 25;
        QTest::newRow("999/1000 truncated") << qint64(999) << qint64(1000) << 99;
        QTest::newRow("2/3 truncated") << qint64(2) << qint64(3) << 66;
        // A zero length cannot be divided by, so it has a fixed answer of 0.
        QTest::newRow("length 0") << qint64(5000) << qint64(0) << 0;
        // The percentage is not held to 100: a time past the length gives 120 here.
        QTest::newRow("beyond length") << qint64(120000) << qint64(100000) << 120;
        QTest::newRow("end") << qint64(1000) << qint64(1000) << 100;
        // With -1 for both the ratio is 1, so the slider reads 100, unlike the 0 for a zero
        // length.
        QTest::newRow("no media -1/-1") << qint64(-1) << qint64(-1) << 100;
        QTest::newRow("negative time") << qint64(-500) << qint64(1000) << -50;
        // A file that declares a tiny length: the percentage is past an int.
        QTest::newRow("far past a tiny length")
            << std::numeric_limits<qint64>::max() << qint64(1) << std::numeric_limits<int>::max();
        // Results outside int stop at its limits. At these extremes time * 100 would not even fit
        // 64 bits, so the bound has to hold before any narrowing.
        QTest::newRow("far before a tiny length")
            << std::numeric_limits<qint64>::min() << qint64(1) << std::numeric_limits<int>::min();
    }
    void sliderPosition()
    {
        QFETCH(qint64, time);
        QFETCH(qint64, length);
        QFETCH(int, position);
        QCOMPARE(SliderPosition(time, length), position);
    }

    // The last ten characters (slash, length, closing bracket) are kept, and whatever stands
    // before them gives way to "[00:00:00".
    void stopText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("19 chars") << "[00:01:23/00:04:56]"
                                  << "[00:00:00/00:04:56]";
        QTest::newRow("start-up text") << "[00:00:00/00:00:00]"
                                       << "[00:00:00/00:00:00]";
        QTest::newRow("twice") << "[00:00:00/00:04:56]"
                               << "[00:00:00/00:04:56]";
        QTest::newRow("10 chars whole") << "/00:04:56]"
                                        << "[00:00:00/00:04:56]";
        // Text of ten characters or fewer has nothing to cut, so the zero time is put in front of
        // all of it.
        QTest::newRow("short whole") << "abc"
                                     << "[00:00:00abc";
        // One character over ten: just the X is replaced.
        QTest::newRow("11 chars") << "X/00:04:56]"
                                  << "[00:00:00/00:04:56]";
        QTest::newRow("empty") << ""
                               << "[00:00:00";
    }
    void stopText()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const std::u16string result = StopTimeText(before.toStdU16String());
        QCOMPARE(QString::fromStdU16String(result), after);
    }

    void seek_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("position");
        QTest::addColumn<qint64>("target");
        QTest::newRow("length 0 at 50") << qint64(0) << 50 << qint64(0);
        QTest::newRow("length 0 at 100") << qint64(0) << 100 << qint64(0);
        QTest::newRow("1 h at 0") << qint64(3600000) << 0 << qint64(0);
        QTest::newRow("1 h at 50") << qint64(3600000) << 50 << qint64(1800000);
        QTest::newRow("1 h at 100") << qint64(3600000) << 100 << qint64(3600000);
        // The length is divided by 100 before it is multiplied: 3600099 / 100 is 36000, times 100
        // is 3600000. The last 99 ms cannot be reached, and a length under 100 ms, as in the next
        // rows, seeks to 0.
        QTest::newRow("1 h 99 ms at 100") << qint64(3600099) << 100 << qint64(3600000);
        QTest::newRow("99 ms at 100") << qint64(99) << 100 << qint64(0);
        QTest::newRow("1 ms at 100") << qint64(1) << 100 << qint64(0);
        QTest::newRow("-1 at 100") << qint64(-1) << 100 << qint64(0);
        QTest::newRow("no 32-bit overflow") << qint64(100000000000) << 100 << qint64(100000000000);
    }
    void seek()
    {
        QFETCH(qint64, length);
        QFETCH(int, position);
        QFETCH(qint64, target);
        QCOMPARE(SeekTime(length, position), target);
    }

    void spoken_data()
    {
        QTest::addColumn<qint64>("timeMs");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("start") << qint64(0) << qint64(30000) << "0:00 of 0:30";
        QTest::newRow("3 s of 30") << qint64(3999) << qint64(30000) << "0:03 of 0:30";
        QTest::newRow("minutes") << qint64(754000) << qint64(3599000) << "12:34 of 59:59";
        QTest::newRow("hours") << qint64(3725000) << qint64(7200000) << "1:02:05 of 2:00:00";
        // Unlike the bracketed text, hours here do not wrap at 24, and a length of -1 leaves out
        // the "of" part.
        QTest::newRow("past a day") << qint64(90061000) << qint64(-1) << "25:01:01";
        QTest::newRow("length unknown") << qint64(5000) << qint64(-1) << "0:05";
        // A time of -1 is spoken as zero, while the known length is still given.
        QTest::newRow("nothing plays") << qint64(-1) << qint64(20000) << "0:00 of 0:20";
    }
    void spoken()
    {
        QFETCH(qint64, timeMs);
        QFETCH(qint64, lengthMs);
        QFETCH(QString, spoken);
        QCOMPARE(QString::fromStdString(corvanite::SpokenPosition(timeMs, lengthMs)), spoken);
    }
};

// The functions under test need no event loop, so no application object is created. The moc file
// is included below because the Q_OBJECT class lives in a .cpp.
QTEST_APPLESS_MAIN(TstPosition)
#include "tst_position.moc"
