// The playback model and the rules of the desktop's media controls: what a
// sequence of libvlc reports leaves, and what a client's numbers become.
#include "mpris_rules.h"
#include "burn_watch.h"
#include "playback.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace corvanite;
using Status = PlaybackStatus;
// Feeds the playback model scripted player events and checks the state and change bits that come
// out, then checks the media control rules and the processor time watch with tables of numbers. A
// script passes through Run, which turns each word into one model call, hands it a simulated clock
// and counts the returned bits; the test then compares the model's final state and those counts.
// Time is an argument throughout, so nothing sleeps and the results do not depend on the machine's
// speed. The remaining tests call their functions directly.
Q_DECLARE_METATYPE(corvanite::PlaybackStatus)
Q_DECLARE_METATYPE(corvanite::mpris::Transport)

namespace {

// Plays a script of what libvlc and the user do, one step per word, on a
// clock the script moves: "open", "playing", "paused", "stopped", "end",
// "error", "time:MS", "length:MS", "seekable:0|1", "pausable:0|1", "seek",
// "confirm", "wait:MS". Counts the changes each kind of bit saw.
struct Run
{
    PlaybackModel model;
    // In milliseconds, and moved only by "wait". In kClipPlays the first time report therefore
    // arrives at 1000 + 60 + 450 = 1510.
    std::int64_t now = 1000;
    // These count steps that reported a change, so a test can tell one change from two that cancel
    // out, which the final state alone would hide.
    int statusChanges = 0;
    int jumps = 0;
    int seekableChanges = 0;

    // Runs the steps strictly in order, since the same report means different things after
    // different ones. An unknown word fails the test and leaves at once, with the rest of the
    // script unplayed.
    void Play(const QString& script)
    {
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            const QString word = step.section(':', 0, 0);
            // A word without a colon gives an empty section, which converts to 0; "time:400" gives
            // 400.
            const qint64 n = step.section(':', 1).toLongLong();
            // Stays 0 for "seek" and "wait", which count nothing. A seek shows up as a jump only
            // at a later "time" step, when the player has answered it.
            Changes c = 0;
            if (word == "open")
                c = model.Opened(u"/media/a.mp4", now);
            else if (word == "playing")
                c = model.Report(PlayerReport::Playing, now);
            else if (word == "paused")
                c = model.Report(PlayerReport::Paused, now);
            else if (word == "stopped")
                c = model.Report(PlayerReport::Stopped, now);
            else if (word == "end")
                c = model.Report(PlayerReport::EndReached, now);
            else if (word == "userstop")
                c = model.StopRequested();
            else if (word == "error")
                c = model.Report(PlayerReport::Error, now);
            else if (word == "time")
                c = model.ReportTime(n, now);
            else if (word == "length")
                c = model.ReportLength(n);
            else if (word == "seekable")
                c = model.ReportSeekable(n != 0);
            else if (word == "pausable")
                c = model.ReportPausable(n != 0);
            else if (word == "seek")
                model.SeekRequested(now);
            else if (word == "confirm")
                c = model.ConfirmPlaying(now);
            else if (word == "wait")
                now += n;
            else
                QFAIL(qPrintable("unknown step " + step));
            // The bits share one mask, so a single step, such as opening another item, can add to
            // several counters, but at most one to each.
            statusChanges += (c & kStatusChanged) ? 1 : 0;
            jumps += (c & kJumped) ? 1 : 0;
            seekableChanges += (c & kSeekableChanged) ? 1 : 0;
        }
    }
};

// A local clip as libvlc 3 reports it: capabilities, length, Playing, and
// its first time half a second later.
const QString kClipPlays =
    "open seekable:1 pausable:1 length:20000 wait:60 playing wait:450 time:400 ";

} // namespace

// Each row builds its own model or watch, so nothing carries over from one row to the next.
class TstPlayback : public QObject
{
    Q_OBJECT
private slots:
    // The last column is the number of status changes along the way, not just whether the status
    // ended up different.
    void status_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("changes");
        QTest::newRow("nothing yet") << "" << Status::Stopped << 0;
        // The change comes with time:400, not with the Playing report before it; the next row
        // stops short of the time and stays Stopped.
        QTest::newRow("plays once the time moves") << kClipPlays << Status::Playing << 1;
        QTest::newRow("Playing alone is not playing yet") << "open playing" << Status::Stopped << 0;
        // libvlc 3 on a file of random bytes: Playing, then the end 2 ms on.
        QTest::newRow("broken media never plays")
            << "open seekable:1 pausable:1 playing wait:2 end stopped" << Status::Stopped << 0;
        QTest::newRow("broken media on each Play")
            << "open playing end stopped playing end stopped" << Status::Stopped << 0;
        // The other way into Playing: no time has come 700 ms after the report, and the
        // confirmation stands in for it.
        QTest::newRow("a stream still buffering, confirmed")
            << "open playing wait:700 confirm" << Status::Playing << 1;
        // The end withdraws the pending start, so a confirmation that arrives late must not bring
        // a finished item back to Playing.
        QTest::newRow("confirm after the end: nothing")
            << "open playing end confirm" << Status::Stopped << 0;
        // Three changes: Playing, Paused, Playing. A resume counts at once, without waiting for a
        // new time, unlike a start.
        QTest::newRow("pause, resume") << kClipPlays + "paused playing" << Status::Playing << 3;
        // Goes from Stopped straight to Paused: the pause is believed without a time report, and
        // no Playing is announced in between.
        QTest::newRow("paused before the first time")
            << "open playing paused" << Status::Paused << 1;
        QTest::newRow("end reads stopped") << kClipPlays + "end" << Status::Stopped << 2;
        QTest::newRow("end then stopped: one change")
            << kClipPlays + "end stopped" << Status::Stopped << 2;
        QTest::newRow("error reads stopped") << kClipPlays + "error" << Status::Stopped << 2;
        QTest::newRow("paused then stopped")
            << kClipPlays + "paused stopped" << Status::Stopped << 3;
        QTest::newRow("repeated playing: one change")
            << kClipPlays + "playing playing" << Status::Playing << 1;
        // Handing new media to libvlc ends the old without a stop event.
        QTest::newRow("another item opened while playing")
            << kClipPlays + "open" << Status::Stopped << 2;
        QTest::newRow("a time after the stop changes nothing")
            << kClipPlays + "stopped time:900" << Status::Stopped << 2;
        // Unlike a resume, a replay is a new start, so Playing alone leaves the status Stopped.
        // The two changes are the first start and the end.
        QTest::newRow("play after the end needs the time again")
            << kClipPlays + "end playing" << Status::Stopped << 2;
    }
    void status()
    {
        QFETCH(QString, script);
        QFETCH(Status, status);
        QFETCH(int, changes);
        Run run;
        run.Play(script);
        QCOMPARE(run.model.Status(), status);
        QCOMPARE(run.statusChanges, changes);
    }

    // What the item allows is known while it plays or pauses, never while
    // stopped, and is forgotten with the run.
    void capabilities_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("seekable");
        QTest::addColumn<bool>("pausable");
        // In milliseconds, with -1 for no known position.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("seekableChanges");
        QTest::newRow("nothing open") << "" << false << false << qint64(-1) << 0;
        // Both flags have been reported, but the model holds them back until the item plays, so
        // nothing reads as seekable and no change is announced.
        QTest::newRow("opening: not yet")
            << "open seekable:1 pausable:1" << false << false << qint64(-1) << 0;
        // The flags held back since opening become visible together with Playing, at time:400,
        // which makes the one seekable change.
        QTest::newRow("a clip playing") << kClipPlays << true << true << qint64(400) << 1;
        QTest::newRow("a stream without ranges")
            << "open seekable:0 pausable:1 playing time:0 wait:500 time:500" << false << true
            << qint64(500) << 0;
        QTest::newRow("paused") << kClipPlays + "paused" << true << true << qint64(400) << 1;
        // The second change is the flag going away again: a listener has to hear of the stop as
        // well as of the start.
        QTest::newRow("stopped") << kClipPlays + "stopped" << false << false << qint64(-1) << 2;
        // Played to its end: the time stands at the end (the length), through
        // libvlc's Stopped, until the user stops, it plays again or another opens.
        QTest::newRow("ended") << kClipPlays + "end" << false << false << qint64(20000) << 2;
        QTest::newRow("ended, then libvlc's Stopped")
            << kClipPlays + "end stopped" << false << false << qint64(20000) << 2;
        QTest::newRow("ended, then the user's Stop")
            << kClipPlays + "end stopped userstop" << false << false << qint64(-1) << 2;
        // The flags are reported anew because the end dropped the earlier ones. Seekable goes on,
        // off and on again, hence 3, and the time leaves the end for the reported 250.
        QTest::newRow("ended, then played again")
            << kClipPlays + "end stopped playing seekable:1 pausable:1 wait:300 time:250" << true
            << true << qint64(250) << 3;
        // The length is known here, yet the time does not move to 20000, because the item never
        // got as far as playing.
        QTest::newRow("broken media ended: nowhere")
            << "open seekable:1 pausable:1 length:20000 playing wait:2 end stopped" << false
            << false << qint64(-1) << 0;
        QTest::newRow("failed") << kClipPlays + "error" << false << false << qint64(-1) << 2;
        QTest::newRow("the next item") << kClipPlays + "open" << false << false << qint64(-1) << 2;
        // Takes away one ability only: status, pausable and time stay as they were.
        QTest::newRow("the seekable flag drops while playing")
            << kClipPlays + "seekable:0" << false << true << qint64(400) << 2;
    }
    void capabilities()
    {
        QFETCH(QString, script);
        QFETCH(bool, seekable);
        QFETCH(bool, pausable);
        QFETCH(qint64, time);
        QFETCH(int, seekableChanges);
        Run run;
        run.Play(script);
        QCOMPARE(run.model.Seekable(), seekable);
        QCOMPARE(run.model.Pausable(), pausable);
        QCOMPARE(run.model.Time(), time);
        QCOMPARE(run.seekableChanges, seekableChanges);
    }

    // A jump is a seek libvlc carried out: once, when the time lands away
    // from where playing would have taken it.
    void jumps_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("jumps");
        QTest::newRow("playing on: none")
            << kClipPlays + "wait:500 time:900 wait:250 time:1150" << 0;
        // Playing on would have given about 500, so 12000 is a jump. The next time, 12320 after
        // 320 ms, fits the new position and must not count again.
        QTest::newRow("a seek ahead")
            << kClipPlays + "wait:100 seek time:12000 wait:320 time:12320" << 1;
        QTest::newRow("a seek back") << kClipPlays + "wait:500 seek time:100" << 1;
        // The position stands still during a pause, so 1000 is measured against 400 and not
        // against 3400.
        QTest::newRow("paused, then a seek") << kClipPlays + "paused wait:3000 seek time:1000" << 1;
        QTest::newRow("paused a long time, no seek")
            << kClipPlays + "paused wait:5000 playing wait:250 time:650" << 0;
        // A seek was asked, but 400 + 250 is just the 650 reported, so there is nothing to
        // announce.
        QTest::newRow("a seek to where it is") << kClipPlays + "wait:250 seek time:650" << 0;
        // The counterpart: the time is far off, but without a request it is not taken for a seek.
        QTest::newRow("time jumps with no seek asked") << kClipPlays + "wait:250 time:9000" << 0;
        QTest::newRow("a stream that cannot seek")
            << "open seekable:0 playing time:0 wait:500 seek time:500 wait:250 time:750" << 0;
        // A request made while stopped must leave nothing pending, or the first time of the next
        // run would pass for its answer.
        QTest::newRow("stopped: the seek is not asked")
            << kClipPlays + "stopped seek playing time:5000" << 0;
        // A request goes stale. The time arriving 2500 ms later is no longer credited to it,
        // however far off it is.
        QTest::newRow("an answer that never came") << kClipPlays + "seek wait:2500 time:9000" << 0;
        // Each request is answered before the next is made, so each landing counts by itself.
        QTest::newRow("three seeks of a drag, as reached")
            << kClipPlays + "seek time:3000 wait:20 seek time:6000 wait:20 seek time:9000" << 3;
    }
    void jumps()
    {
        QFETCH(QString, script);
        QFETCH(int, jumps);
        Run run;
        run.Play(script);
        QCOMPARE(run.jumps, jumps);
    }

    // Setting the length returns its bit only when the value really changes; the same 4000 a
    // second time returns no bits at all.
    void lengthAndTrack()
    {
        PlaybackModel model;
        QCOMPARE(model.Length(), std::int64_t(-1));
        QCOMPARE(model.Track(), 0);
        QVERIFY(model.ReportLength(4000) & kLengthChanged);
        QVERIFY(!model.ReportLength(4000));
        QCOMPARE(model.Length(), std::int64_t(4000));
        // A new item: a new track, its address as given, no length yet; one
        // call says all of it.
        const Changes opened = model.Opened(u"http://h/a%20b.ts", 0);
        QVERIFY(opened & kTrackChanged);
        QVERIFY(opened & kLengthChanged);
        QCOMPARE(model.Track(), 1);
        QCOMPARE(model.Address(), std::u16string(u"http://h/a%20b.ts"));
        QCOMPARE(model.Length(), std::int64_t(-1));
        // 0 is what libvlc says before it knows.
        QVERIFY(!model.ReportLength(0));
        QCOMPARE(model.Length(), std::int64_t(-1));
        // The length was already unknown before this call, so opening reports no length change,
        // though the track number still goes up.
        QCOMPARE(model.Opened(u"/a.mp4", 0) & kLengthChanged, 0u);
        QCOMPARE(model.Track(), 2);
    }

    // The whole returned mask is compared, so a setter must report its own bit and no other, and 0
    // when the value is already set. That keeps a repeated setting from being announced.
    void userSettings()
    {
        PlaybackModel model;
        QCOMPARE(model.SetVolume(40), kVolumeChanged);
        QCOMPARE(model.SetVolume(40), 0u);
        QCOMPARE(model.SetFullScreen(true), kFullScreenChanged);
        QCOMPARE(model.SetFullScreen(true), 0u);
        QVERIFY(model.FullScreen());
        QCOMPARE(model.Volume(), 40);
    }

    // A client's fraction becomes a whole percentage: 0.456 is 45.6 and rounds to 46. Values out
    // of range, the infinities included, are clamped to 0 or 100. NaN compares with nothing, so it
    // cannot be clamped and gives no value.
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
        // A percentage turned into a fraction and back must come out the same, or the volume would
        // drift as it is passed to and fro. The refused NaN has nothing to convert.
        if (got)
            QCOMPARE(mpris::VolumePercent(mpris::VolumeFraction(*got)), got);
    }

    // The player's processor time, looked at four times a span of 3 s while
    // the media wanted playing stands still: what must be ended...
    void burnEnded_data()
    {
        // At 130 a look adds 750 * 130 / 1000 = 97 ms after truncation, above the 93.75 ms that an
        // eighth of a core gives in 750 ms.
        QTest::addColumn<int>("permille"); // of a core, between every two looks
        QTest::newRow("a full core") << 1000;
        QTest::newRow("half a core") << 500;
        QTest::newRow("a player slowed to a fifth") << 200;
        QTest::newRow("just over an eighth of a core") << 130;
    }
    void burnEnded()
    {
        QFETCH(int, permille);
        // A span of 3000 ms and 375 ms of processor time, which is an eighth of it.
        corvanite::BurnWatch watch(3000, 375);
        // Both counters start well above 0, so that only their growth may matter, not their
        // absolute values.
        std::int64_t at = 1000, cpu = 20000;
        int looks = 0;
        bool burning = watch.Look(at, cpu, false);
        // The cap turns a watch that never fires into a failure below instead of an endless loop.
        // Four looks of 750 ms fill the span, and the limit of 5 allows one more.
        while (!burning && looks < 40) {
            at += 750;
            cpu += 750 * permille / 1000;
            burning = watch.Look(at, cpu, false);
            ++looks;
        }
        QVERIFY(burning);
        // Within a span and a look of its start.
        QVERIFY2(looks <= 5, qPrintable(QString::number(looks)));
    }
    // ...and what must not: each for a minute of looks.
    void burnLetThrough_data()
    {
        QTest::addColumn<QString>("first"); // the share at the first looks, once
        QTest::addColumn<QString>("then");  // then at each look, repeated
        QTest::addColumn<bool>("progress");
        QTest::newRow("a stream waiting on its server") << "" << "20" << false;
        // Adds 750 * 120 / 1000 = 90 ms a look, just under the 93.75 ms of an eighth.
        QTest::newRow("just under an eighth") << "" << "120" << false;
        // The same load as the first row that must be ended; only the progress flag tells them
        // apart.
        QTest::newRow("a full core, playing") << "" << "1000" << true;
        QTest::newRow("a second's burst at the open, then waiting") << "1000 1000" << "10" << false;
        // The average is a quarter of a core, well above the eighth, yet this must pass: a high
        // total is not enough when quiet looks lie between the busy ones.
        QTest::newRow("a busy look in every four") << "" << "1000 0 0 0" << false;
        QTest::newRow("busy three looks of four") << "" << "1000 1000 1000 0" << false;
    }
    void burnLetThrough()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(bool, progress);
        // Dropping empty parts matters for an empty "first": a plain split would give one empty
        // entry, and the first look would take a share of 0 from it.
        const QStringList once = first.split(' ', Qt::SkipEmptyParts);
        const QStringList repeated = then.split(' ');
        corvanite::BurnWatch watch(3000, 375);
        std::int64_t at = 1000, cpu = 20000;
        QVERIFY(!watch.Look(at, cpu, progress));
        // 80 looks of 750 ms make the minute.
        for (int look = 0; look < 80; ++look) {
            // Uses up the opening shares, then cycles through the repeated ones. With nothing to
            // open with and "1000 0 0 0", look 5 takes entry 5 % 4 = 1, a quiet one.
            const QString& share = look < once.size()
                                       ? once[look]
                                       : repeated[(look - once.size()) % repeated.size()];
            at += 750;
            cpu += 750 * share.toInt() / 1000;
            QVERIFY2(!watch.Look(at, cpu, progress), qPrintable(QString::number(look)));
        }
    }

    // Position and length are in milliseconds, the offset in microseconds: 1000 + 5000000 / 1000 =
    // 6000. A relative seek that overshoots is held to 0 or to the length, and a length of -1 sets
    // no upper limit.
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
        // An unknown position counts as 0. Taken as a number, the -1 would give 1999.
        QTest::newRow("nothing playing")
            << qint64(-1) << qint64(2000000) << qint64(-1) << qint64(2000);
        // A time past 2^63 / 1000 ms (what a client may claim) saturates.
        QTest::newRow("time near the end of the range, no length")
            << max - 5 << qint64(5000000) << qint64(-1) << max;
        // Adding 5000 ms would pass the largest 64-bit value. The sum has to saturate before the
        // length is applied, since a wrapped, negative one would come out as 0.
        QTest::newRow("time near the end of the range")
            << max - 5 << qint64(5000000) << qint64(20000) << qint64(20000);
    }
    void seek()
    {
        QFETCH(qint64, nowMs);
        QFETCH(qint64, offsetUs);
        QFETCH(qint64, lengthMs);
        QFETCH(qint64, targetMs);
        QCOMPARE(mpris::SeekTargetMs(nowMs, offsetUs, lengthMs), targetMs);
    }

    // An absolute position out of range is ignored, where a relative seek is clamped. The end
    // itself is still inside: 20000000 us is exactly 20000 ms, while 20001000 us is one
    // millisecond too far.
    void setPosition_data()
    {
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<qint64>("targetMs"); // -1: ignored
        QTest::newRow("inside") << qint64(12000000) << qint64(20000) << qint64(12000);
        QTest::newRow("start") << qint64(0) << qint64(20000) << qint64(0);
        QTest::newRow("the end") << qint64(20000000) << qint64(20000) << qint64(20000);
        QTest::newRow("past the end") << qint64(20001000) << qint64(20000) << qint64(-1);
        // Integer division turns -1 us into 0 ms, so the sign has to be judged before the
        // conversion, or this would pass as the start.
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

    // A request that the status already satisfies gives None, and so does a pause while stopped.
    // The toggle starts a stopped item just as it resumes a paused one.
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

    // The match is exact: "FILE" and "file:" are refused, so a caller must pass the bare scheme in
    // lower case. The scheme doubles as the failure message, since the loops have no row names.
    void schemes()
    {
        for (const char* s : {"file", "http", "https", "sftp", "udp"})
            QVERIFY2(mpris::SupportedScheme(s), s);
        // rtsp and smb need modules Debian's libvlc does not have.
        for (const char* s : {"", "javascript", "irc", "FILE", "file:", "rtsp", "smb"})
            QVERIFY2(!mpris::SupportedScheme(s), s);
        QCOMPARE(mpris::StatusName(Status::Paused), "Paused");
    }
};

// No application object or event loop is needed, because the tests call the model directly.
QTEST_APPLESS_MAIN(TstPlayback)
#include "tst_playback.moc"
