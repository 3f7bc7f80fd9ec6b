// The playback model and the rules of the desktop's media controls: what a
// sequence of libvlc reports leaves, and what a client's numbers become.
#include "mpris_rules.h"
#include "playback.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvanite;
using Status = PlaybackStatus;
using Report = PlayerReport;
Q_DECLARE_METATYPE(std::vector<corvanite::PlayerReport>)
Q_DECLARE_METATYPE(corvanite::PlaybackStatus)
Q_DECLARE_METATYPE(corvanite::mpris::Transport)

class TstPlayback : public QObject
{
    Q_OBJECT
private slots:
    void reports_data()
    {
        QTest::addColumn<std::vector<Report>>("reports");
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("changes");
        QTest::newRow("nothing yet") << std::vector<Report>{} << Status::Stopped << 0;
        QTest::newRow("plays") << std::vector<Report>{Report::Playing} << Status::Playing << 1;
        QTest::newRow("pause, resume")
            << std::vector<Report>{Report::Playing, Report::Paused, Report::Playing}
            << Status::Playing << 3;
        QTest::newRow("end reads stopped")
            << std::vector<Report>{Report::Playing, Report::EndReached} << Status::Stopped << 2;
        QTest::newRow("end then stopped: one change")
            << std::vector<Report>{Report::Playing, Report::EndReached, Report::Stopped}
            << Status::Stopped << 2;
        QTest::newRow("error reads stopped")
            << std::vector<Report>{Report::Playing, Report::Error} << Status::Stopped << 2;
        QTest::newRow("paused then stopped")
            << std::vector<Report>{Report::Playing, Report::Paused, Report::Stopped}
            << Status::Stopped << 3;
        QTest::newRow("repeated playing: one change")
            << std::vector<Report>{Report::Playing, Report::Playing} << Status::Playing << 1;
    }
    void reports()
    {
        QFETCH(std::vector<Report>, reports);
        QFETCH(Status, status);
        QFETCH(int, changes);
        PlaybackModel model;
        int changed = 0;
        for (Report r : reports)
            changed += model.Report(r) ? 1 : 0;
        QCOMPARE(model.Status(), status);
        QCOMPARE(changed, changes);
    }

    void length()
    {
        PlaybackModel model;
        QCOMPARE(model.Length(), std::int64_t(-1));
        QVERIFY(model.ReportLength(4000));
        QVERIFY(!model.ReportLength(4000));
        QCOMPARE(model.Length(), std::int64_t(4000));
        // A new media item has no known length until libvlc says.
        QVERIFY(model.Opened());
        QCOMPARE(model.Length(), std::int64_t(-1));
        QVERIFY(!model.Opened());
        // 0 is what libvlc says before it knows.
        QVERIFY(!model.ReportLength(0));
        QCOMPARE(model.Length(), std::int64_t(-1));
    }

    void volume_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<int>("percent"); // -1: refused
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("0.4") << 0.4 << 40;
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("1") << 1.0 << 100;
        QTest::newRow("rounds") << 0.456 << 46;
        QTest::newRow("negative is 0") << -0.5 << 0;
        QTest::newRow("above 1 is full") << 7.5 << 100;
        QTest::newRow("+inf") << inf << 100;
        QTest::newRow("-inf") << -inf << 0;
        QTest::newRow("NaN refused") << std::nan("") << -1;
    }
    void volume()
    {
        QFETCH(double, in);
        QFETCH(int, percent);
        const std::optional<int> got = mpris::VolumePercent(in);
        QCOMPARE(got.value_or(-1), percent);
        if (got)
            QCOMPARE(mpris::VolumePercent(mpris::VolumeFraction(*got)), got);
    }

    void seek_data()
    {
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<qint64>("offsetUs");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<qint64>("targetMs");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("forward") << qint64(1000) << qint64(5000000) << qint64(20000)
                                 << qint64(6000);
        QTest::newRow("back") << qint64(8000) << qint64(-3000000) << qint64(20000) << qint64(5000);
        QTest::newRow("before 0") << qint64(1000) << qint64(-5000000) << qint64(20000) << qint64(0);
        QTest::newRow("past the end")
            << qint64(1000) << qint64(60000000) << qint64(20000) << qint64(20000);
        QTest::newRow("huge forward") << qint64(1000) << max << qint64(20000) << qint64(20000);
        QTest::newRow("huge back") << qint64(1000) << min << qint64(20000) << qint64(0);
        QTest::newRow("stream, no length")
            << qint64(1000) << qint64(5000000) << qint64(-1) << qint64(6000);
        QTest::newRow("nothing playing")
            << qint64(-1) << qint64(2000000) << qint64(-1) << qint64(2000);
    }
    void seek()
    {
        QFETCH(qint64, nowMs);
        QFETCH(qint64, offsetUs);
        QFETCH(qint64, lengthMs);
        QFETCH(qint64, targetMs);
        QCOMPARE(mpris::SeekTargetMs(nowMs, offsetUs, lengthMs), targetMs);
    }

    void setPosition_data()
    {
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<qint64>("targetMs"); // -1: ignored
        QTest::newRow("inside") << qint64(12000000) << qint64(20000) << qint64(12000);
        QTest::newRow("start") << qint64(0) << qint64(20000) << qint64(0);
        QTest::newRow("the end") << qint64(20000000) << qint64(20000) << qint64(20000);
        QTest::newRow("past the end") << qint64(20001000) << qint64(20000) << qint64(-1);
        QTest::newRow("negative") << qint64(-1) << qint64(20000) << qint64(-1);
        QTest::newRow("absurd") << std::numeric_limits<qint64>::max() << qint64(20000)
                                << qint64(-1);
        QTest::newRow("stream, no length") << qint64(5000000) << qint64(-1) << qint64(5000);
    }
    void setPosition()
    {
        QFETCH(qint64, positionUs);
        QFETCH(qint64, lengthMs);
        QFETCH(qint64, targetMs);
        QCOMPARE(mpris::SetPositionTargetMs(positionUs, lengthMs).value_or(-1), targetMs);
    }

    void transport_data()
    {
        using mpris::Transport;
        QTest::addColumn<Status>("status");
        QTest::addColumn<Transport>("play");
        QTest::addColumn<Transport>("pause");
        QTest::addColumn<Transport>("playPause");
        QTest::newRow("stopped") << Status::Stopped << Transport::Play << Transport::None
                                 << Transport::Play;
        QTest::newRow("playing") << Status::Playing << Transport::None << Transport::Pause
                                 << Transport::Pause;
        QTest::newRow("paused") << Status::Paused << Transport::Play << Transport::None
                                << Transport::Play;
    }
    void transport()
    {
        using mpris::Transport;
        QFETCH(Status, status);
        QFETCH(Transport, play);
        QFETCH(Transport, pause);
        QFETCH(Transport, playPause);
        QCOMPARE(mpris::ForPlay(status), play);
        QCOMPARE(mpris::ForPause(status), pause);
        QCOMPARE(mpris::ForPlayPause(status), playPause);
    }

    void schemes()
    {
        for (const char* s : {"file", "http", "https", "rtsp"})
            QVERIFY2(mpris::SupportedScheme(s), s);
        for (const char* s : {"", "javascript", "irc", "FILE", "file:"})
            QVERIFY2(!mpris::SupportedScheme(s), s);
        QCOMPARE(mpris::StatusName(Status::Paused), "Paused");
    }
};

QTEST_APPLESS_MAIN(TstPlayback)
#include "tst_playback.moc"
