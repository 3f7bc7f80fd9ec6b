// What the desktop's media controls tell a client, against what is true: the
// player window on real libvlc with its MPRIS service, on the private session
// bus this test runs on, watched by a client connection of its own that
// subscribes to PropertiesChanged and Seeked, as a desktop widget does. Media
// comes from files and from a loopback http server (one file served without
// byte ranges, which libvlc cannot seek).
#include "loopback_http_server.h"
#include "mpris_fixture.h"
#include "test_support.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QUrl>

using namespace windowtest;
using testsupport::MediaPath;

namespace {

// kService addresses the player on the bus. kRoot and kPlayer name the interfaces whose properties
// are read or set, and kProperties is the interface that carries those reads, writes and change
// signals.
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.corvanite");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The file the http server sends under an encoded name: a space and "ü".
const QString kEncodedPath = QStringLiteral("/name%20with%20space%20%C3%BC.ts");

// A file that cannot be opened gives an empty array, not an error, so a caller that needs the
// content has to check for that.
QByteArray ReadMedia(const QString& name)
{
    QFile f(MediaPath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Values inside a variant map come off the bus as D-Bus arguments.
QVariant Plain(const QVariant& v)
{
    // A D-Bus argument is always read as a string-keyed map, the shape Metadata has. A property
    // with another compound type would need its own case here.
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    // A Get reply wraps its value in a variant, and the recursion peels off as many layers as
    // there are: a variant holding the string "Playing" comes out as the string "Playing".
    if (v.canConvert<QDBusVariant>())
        return Plain(v.value<QDBusVariant>().variant());
    return v;
}

// Metadata without a track id gives an empty string, so two reads with no track compare equal.
QString TrackIdOf(const QVariantMap& metadata)
{
    return metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
}

} // namespace

// A client of the player on a bus connection of its own.
class BusWatch : public QObject
{
    Q_OBJECT
public:
    // A private connection rather than the shared sessionBus(), so that what is sent and received
    // here passes through the bus as it would for another program.
    QDBusConnection bus;
    QList<QVariantMap> announced; // each PropertiesChanged of the player's interfaces
    // Positions in microseconds, in order of arrival.
    QList<qlonglong> seeked;

    // The connection is registered under the fixed name "watch", and connectToBus hands back an
    // existing connection of that name. Only one BusWatch may therefore live at a time, and the
    // destructor must release the name before the next is made.
    BusWatch() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watch"))
    {
        // The slot's parameter types have to match the signal's D-Bus signature (string, map of
        // variants, string list), or the connection is not made. PropertiesChanged is sent on
        // kProperties; the interface whose values changed is its first argument, which
        // OnProperties filters on.
        bus.connect(kService, kPath, kProperties, "PropertiesChanged", this,
                    SLOT(OnProperties(QString, QVariantMap, QStringList)));
        bus.connect(kService, kPath, kPlayer, "Seeked", this, SLOT(OnSeeked(qlonglong)));
    }
    ~BusWatch() override { QDBusConnection::disconnectFromBus("watch"); }

    // The player answers on this thread: the event loop runs while it does.
    QDBusMessage Send(const QDBusMessage& m)
    {
        // A blocking call would stop the very thread that has to answer it. The bus timeout of
        // 5000 ms is shorter than the 6000 ms of the loop below, so a call nobody answers finishes
        // with an error reply before the loop gives up.
        QDBusPendingCall call = bus.asyncCall(m, 5000);
        QElapsedTimer clock;
        clock.start();
        while (!call.isFinished() && clock.elapsed() < 6000)
            QTest::qWait(5);
        return call.reply();
    }
    QDBusMessage Call(const QString& member, const QVariantList& args = {})
    {
        // The C++ type of each argument decides the D-Bus signature of the call, so a position
        // must be passed as qlonglong to travel as int64; a plain int would be another signature.
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kPlayer, member);
        m.setArguments(args);
        return Send(m);
    }
    QVariant Get(const QString& interface, const QString& name)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kProperties, "Get");
        m << interface << name;
        const QDBusMessage reply = Send(m);
        // A reply without arguments gives an invalid QVariant, which callers read as an empty
        // string, false or 0.
        return reply.arguments().isEmpty() ? QVariant() : Plain(reply.arguments().at(0));
    }
    QVariant Get(const QString& name) { return Get(kPlayer, name); }
    void Set(const QString& interface, const QString& name, const QVariant& value)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kProperties, "Set");
        // Properties.Set takes its value as a variant, hence the QDBusVariant around it; without
        // that, the value would be sent as its bare type and the signature would not match.
        m << interface << name << QVariant::fromValue(QDBusVariant(value));
        // The reply is dropped, so a refused Set goes unnoticed here. Tests see the effect by
        // reading the property or the announcements afterwards.
        Send(m);
    }
    // Every value announced for name, in order.
    QVariantList Values(const QString& name) const
    {
        QVariantList out;
        for (const QVariantMap& m : announced)
            if (m.contains(name))
                out << m.value(name);
        return out;
    }
    void Clear()
    {
        // Marks the start of an observed stretch: actions() calls this between the preparing steps
        // and the action under test, so that both lists hold only what came after.
        announced.clear();
        seeked.clear();
    }

public slots:
    void OnProperties(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        // Both interfaces feed the same list, so Fullscreen from the root interface and
        // PlaybackStatus from the player interface are looked up alike. The list of invalidated
        // names is ignored.
        if (interface != kRoot && interface != kPlayer)
            return;
        QVariantMap plain;
        // Values are unpacked on arrival, so that later checks can compare them as text and
        // compare whole messages with each other.
        for (auto it = changed.begin(); it != changed.end(); ++it)
            plain.insert(it.key(), Plain(it.value()));
        announced << plain;
    }
    void OnSeeked(qlonglong position) { seeked << position; }
};

// The tests are written as scripts: steps separated by spaces, each a word with an optional
// argument after a colon, such as "open:long.mp4 playing wait:800". Script() runs them in order
// through Act(), which drives the player through m_watch or the window itself through m_dlg. The
// window and the watch are new for each test and each data row, while the http server is shared by
// all of them.
class TstMprisSignals : public QObject, public MprisWindow
{
    Q_OBJECT
    std::unique_ptr<BusWatch> m_watch;
    // Lives from initTestCase on, so its request counts add up across tests; a test must compare
    // with a count taken at its own start.
    std::unique_ptr<LoopbackHttpServer> m_http;

    // Looked up at each use, because the window is a new one for each test.
    QSlider* Position() { return Child<QSlider>(m_dlg.get(), "m_sliderPosition"); }

    // One step of a script: what a client or the user does, or a wait for
    // what libvlc does. False when a wait ran out.
    bool Act(const QString& step)
    {
        const QString word = step.section(':', 0, 0);
        // Everything after the first colon, so an argument may itself contain colons; a step
        // without a colon has an empty argument.
        const QString arg = step.section(':', 1);
        // Reports true whatever the call returned. Whether the address was really opened shows
        // only in a later step such as "playing" or in the checks after the script, which lets a
        // script open a broken file.
        const auto open = [this](const QString& uri) {
            m_watch->Call("OpenUri", {uri});
            return true;
        };
        // Asks every 50 ms for up to 15 s, since libvlc changes state in its own time. It returns
        // at once when the state already holds, so it proves the state and not that a change took
        // place.
        const auto status = [this](const QString& want) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 15000) {
                if (m_watch->Get("PlaybackStatus").toString() == want)
                    return true;
                QTest::qWait(50);
            }
            return false;
        };
        if (word == "open")
            return open(QUrl::fromLocalFile(MediaPath(arg)).toString(QUrl::FullyEncoded));
        if (word == "stream")
            return open(m_http->url("/live.ts"));
        if (word == "encoded")
            return open(m_http->url(kEncodedPath));
        if (word == "playing" || word == "paused" || word == "stopped") {
            // The step "playing" waits for the property value "Playing": only the first letter
            // differs.
            QString want = word;
            want[0] = want[0].toUpper();
            return status(want);
        }
        // The step "pause" calls the method Pause. True means that the call was answered without
        // error, not that the state has changed, so scripts follow it with a waiting step, as in
        // "pause paused".
        if (word == "play" || word == "pause" || word == "stop") {
            QString member = word;
            member[0] = member[0].toUpper();
            return m_watch->Call(member).type() == QDBusMessage::ReplyMessage;
        }
        // Relative to the current place, and sent in microseconds: "seek:8" sends 8000000. The
        // cast makes it the int64 the method takes.
        if (word == "seek") // seconds
            return m_watch->Call("Seek", {qlonglong(arg.toDouble() * 1e6)}).type() ==
                   QDBusMessage::ReplyMessage;
        if (word == "setpos") { // seconds, on the current track
            // SetPosition applies to the track it names, so the id is read just before the call;
            // after another open, an id kept from earlier would name the old track.
            const QVariantMap metadata = m_watch->Get("Metadata").toMap();
            return m_watch
                       ->Call("SetPosition",
                              {QVariant::fromValue(QDBusObjectPath(TrackIdOf(metadata))),
                               qlonglong(arg.toDouble() * 1e6)})
                       .type() == QDBusMessage::ReplyMessage;
        }
        if (word == "drag") { // to a percentage, in ten moves 20 ms apart, as a hand does
            QSlider* slider = Position();
            const int from = slider->value();
            const int to = arg.toInt();
            // Moves made while the slider is down reach the window as a user's drag, and letting
            // go ends it. Setting the value alone would be a change by the program, with no press
            // or release.
            slider->setSliderDown(true);
            for (int i = 1; i <= 10; ++i) {
                // Multiplying before dividing keeps the integer steps even and makes the last one
                // land exactly on the target: from 0 to 60 the slider goes 6, 12, 18 and so on to
                // 60.
                slider->setSliderPosition(from + (to - from) * i / 10);
                QTest::qWait(20);
            }
            slider->setSliderDown(false);
            return true;
        }
        if (word == "fullscreen") {
            // Fullscreen belongs to the root interface, unlike Rate below. Any argument other than
            // "1" turns it off.
            m_watch->Set(kRoot, "Fullscreen", arg == "1");
            return true;
        }
        if (word == "rate") {
            m_watch->Set(kPlayer, "Rate", arg.toDouble());
            return true;
        }
        if (word == "wait") {
            // Waits with the event loop running, so the window goes on working and signals still
            // reach the watch.
            QTest::qWait(arg.toInt());
            return true;
        }
        // A misspelled step fails the script instead of being passed over, which would leave the
        // test checking less than it says.
        qWarning("unknown step %s", qPrintable(step));
        return false;
    }
    bool Script(const QString& script)
    {
        // An empty script has no steps and succeeds, which is what rows with nothing to prepare
        // rely on. After a failed step the remaining ones are not run.
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts))
            if (!Act(step)) {
                qWarning("step %s did not come true", qPrintable(step));
                return false;
            }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
        m_http = std::make_unique<LoopbackHttpServer>();
        // Neither ranges nor a length a player could seek by.
        m_http->addStream("/live.ts", ReadMedia("long.ts"), "video/mp2t");
        // The same media as the stream above, but served as a file, so the two addresses differ in
        // how they are served and not in what they contain.
        m_http->addFile(kEncodedPath, ReadMedia("long.ts"), "video/mp2t");
        QVERIFY(!ReadMedia("long.ts").isEmpty());
    }

    void init()
    {
        // The window comes first, so that its service is on the bus by the time the watch
        // subscribes and sends calls.
        QVERIFY(ShowWithMediaControls());
        m_watch = std::make_unique<BusWatch>();
    }
    void cleanup()
    {
        // Reverse order of init(): the client goes before the service it listens to, and its
        // connection name is free again for the next test.
        m_watch.reset();
        CloseWindow();
    }

    // Each row: what is done first, then the action under test; what a
    // client reads afterwards and what it was told during the action.
    void actions_data()
    {
        // The columns "told" and "never" take several pairs separated by spaces. An empty text
        // there, or in "together", checks nothing; it does not claim that nothing was announced.
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("can");      // CanPlay, CanPause, CanSeek as three 0/1
        QTest::addColumn<int>("seeked");       // Seeked signals during the action
        // Worked out from the script: after "setpos:1 wait:300", "seek:8" goes to about 1000 + 300
        // + 8000 = 9300 ms, and anything from 8300 to 10300 passes.
        QTest::addColumn<int>("seekedAtMs");   // where the last went, within 1 s; -1: none
        QTest::addColumn<QString>("told");     // "Name=value" each announced during it
        QTest::addColumn<QString>("never");    // "Name=value" none announced during it
        QTest::addColumn<QString>("together"); // names announced in one message

        const QString clip = "open:long.mp4 playing";
        QTest::newRow("nothing open") << ""
                                      << "wait:300"
                                      << "Stopped"
                                      << "000" << 0 << -1 << ""
                                      << ""
                                      << "";
        // The three values must change in one message, and CanSeek must not be announced as false
        // on the way, so a client never shows a half-updated player.
        QTest::newRow("open a local clip")
            << "" << clip + " wait:800"
            << "Playing"
            << "111" << 0 << -1 << "CanPlay=true CanPause=true CanSeek=true PlaybackStatus=Playing"
            << "CanSeek=false"
            << "PlaybackStatus CanPause CanSeek";
        // Playing and pausing work but seeking does not, and CanSeek must not even briefly be
        // announced as true.
        QTest::newRow("open an http stream without ranges")
            << ""
            << "stream playing wait:800"
            << "Playing"
            << "110" << 0 << -1 << "CanPlay=true CanPause=true PlaybackStatus=Playing"
            << "CanSeek=true"
            << "";
        QTest::newRow("pause") << clip << "pause paused wait:500"
                               << "Paused"
                               << "111" << 0 << -1 << "PlaybackStatus=Paused"
                               << ""
                               << "";
        QTest::newRow("play after pause") << clip + " pause paused"
                                          << "play playing wait:500"
                                          << "Playing"
                                          << "111" << 0 << -1 << "PlaybackStatus=Playing"
                                          << ""
                                          << "";
        // CanPlay stays true after a stop, because the clip is still there to be started again;
        // only pausing and seeking go away.
        QTest::newRow("stop") << clip << "stop stopped wait:500"
                              << "Stopped"
                              << "100" << 0 << -1
                              << "PlaybackStatus=Stopped CanPause=false CanSeek=false"
                              << ""
                              << "PlaybackStatus CanPause CanSeek";
        // In a clip of 20 s, 60 percent is 12000 ms. The ten moves of the drag must end in a
        // single Seeked signal, not one for each move.
        QTest::newRow("seek by trackbar drag") << clip << "drag:60 wait:1000"
                                               << "Playing"
                                               << "111" << 1 << 12000 << ""
                                               << ""
                                               << "";
        // From a known place: how far the clip has played 0.5 s after it
        // opened depends on the machine's load.
        QTest::newRow("Seek") << clip + " wait:500 setpos:1 wait:300"
                              << "seek:8 wait:1000"
                              << "Playing"
                              << "111" << 1 << 9300 << ""
                              << ""
                              << "";
        QTest::newRow("SetPosition") << clip << "setpos:12 wait:1000"
                                     << "Playing"
                                     << "111" << 1 << 12000 << ""
                                     << ""
                                     << "";
        // The seek is made and announced, but playback must not resume because of it.
        QTest::newRow("Seek while paused") << clip + " pause paused"
                                           << "setpos:12 wait:1000"
                                           << "Paused"
                                           << "111" << 1 << 12000 << ""
                                           << "PlaybackStatus=Playing"
                                           << "";
        // All three ways to seek are tried and none may produce a Seeked signal. The two calls
        // must still be answered without error, as Act() fails on anything but a normal reply.
        QTest::newRow("seek on the stream") << "stream playing"
                                            << "seek:8 setpos:12 drag:60 wait:1000"
                                            << "Playing"
                                            << "110" << 0 << -1 << ""
                                            << ""
                                            << "";
        QTest::newRow("seek while stopped") << clip + " stop stopped"
                                            << "seek:8 setpos:5 drag:60 wait:800"
                                            << "Stopped"
                                            << "100" << 0 << -1 << ""
                                            << ""
                                            << "";
        // The new track shows in the Metadata checks at the end of actions(), which is why nothing
        // is listed as told.
        QTest::newRow("open a second clip") << clip << "open:short.mp4 playing wait:300"
                                            << "Playing"
                                            << "111" << 0 << -1 << ""
                                            << ""
                                            << "";
        // There is no "playing" step, as that state never comes; the script waits a fixed time
        // instead. CanPlay is still expected to be true, since an item is open.
        QTest::newRow("open a broken file") << ""
                                            << "open:random.mp4 wait:1500"
                                            << "Stopped"
                                            << "100" << 0 << -1 << ""
                                            << "PlaybackStatus=Playing CanSeek=true CanPause=true"
                                            << "";
        // Leaving the running clip must be announced as Stopped, without a Playing in between for
        // the file that fails.
        QTest::newRow("open a broken file while a clip plays")
            << clip << "open:random.mp4 wait:1500"
            << "Stopped"
            << "100" << 0 << -1 << "PlaybackStatus=Stopped"
            << "PlaybackStatus=Playing"
            << "";
        QTest::newRow("Play on a broken file") << "open:random.mp4 wait:1000"
                                               << "play wait:1500"
                                               << "Stopped"
                                               << "100" << 0 << -1 << ""
                                               << "PlaybackStatus=Playing"
                                               << "";
        QTest::newRow("full screen on") << clip << "fullscreen:1 wait:500"
                                        << "Playing"
                                        << "111" << 0 << -1 << "Fullscreen=true"
                                        << ""
                                        << "";
        // Both values have to turn up among the announcements; their order is not checked.
        QTest::newRow("full screen on and off")
            << clip << "fullscreen:1 wait:500 fullscreen:0 wait:500"
            << "Playing"
            << "111" << 0 << -1 << "Fullscreen=true Fullscreen=false"
            << ""
            << "";
        // The rate acts as a command here: the player pauses, while actions() still expects Rate
        // to read 1.0 afterwards.
        QTest::newRow("Rate 0 pauses") << clip << "rate:0 paused wait:300"
                                       << "Paused"
                                       << "111" << 0 << -1 << "PlaybackStatus=Paused"
                                       << ""
                                       << "";
        // Seekable, unlike "/live.ts" with the same content, because this address is served as a
        // file.
        QTest::newRow("an encoded http address") << ""
                                                 << "encoded playing wait:300"
                                                 << "Playing"
                                                 << "111" << 0 << -1 << ""
                                                 << ""
                                                 << "";
    }
    void actions()
    {
        QFETCH(QString, given);
        QFETCH(QString, act);
        QFETCH(QString, status);
        QFETCH(QString, can);
        QFETCH(int, seeked);
        QFETCH(int, seekedAtMs);
        QFETCH(QString, told);
        QFETCH(QString, never);
        QFETCH(QString, together);

        QVERIFY(Script(given));
        QTest::qWait(300); // what the given steps sent has arrived
        // Read before Clear(): the call runs the event loop, which may bring in late signals of
        // the preparing steps, and these must not count towards the action.
        const QString trackBefore = TrackIdOf(m_watch->Get("Metadata").toMap());
        m_watch->Clear();
        QVERIFY(Script(act));

        QCOMPARE(m_watch->Get("PlaybackStatus").toString(), status);
        const QString canNow = QString("%1%2%3")
                                   .arg(int(m_watch->Get("CanPlay").toBool()))
                                   .arg(int(m_watch->Get("CanPause").toBool()))
                                   .arg(int(m_watch->Get("CanSeek").toBool()));
        QCOMPARE(canNow, can);
        QCOMPARE(m_watch->seeked.size(), seeked);
        // Rows with -1 skip this. The others expect one signal, and the count has just been
        // compared, so last() has an element to return.
        if (seekedAtMs >= 0) {
            // From microseconds to the milliseconds of the column.
            const qlonglong at = m_watch->seeked.last() / 1000;
            QVERIFY2(qAbs(at - seekedAtMs) <= 1000, qPrintable(QString::number(at)));
            // What Position then reads follows from there.
            const qlonglong now = m_watch->Get("Position").toLongLong() / 1000;
            // The clip may have played on since the seek, through the waits of the script and the
            // calls above, so the upper bound is wide: after a seek to 12000 ms, 11900 to 14500
            // passes.
            QVERIFY2(now >= at - 100 && now <= at + 2500, qPrintable(QString::number(now)));
        }
        // Values are compared as text, where a bool reads "true" or "false", so "CanSeek=true"
        // matches a true CanSeek in any message of the action.
        const auto announced = [this](const QString& pair) {
            const QString name = pair.section('=', 0, 0);
            const QString value = pair.section('=', 1);
            for (const QVariant& v : m_watch->Values(name))
                if (v.toString() == value)
                    return true;
            return false;
        };
        for (const QString& pair : told.split(' ', Qt::SkipEmptyParts))
            QVERIFY2(announced(pair), qPrintable(pair + " was not announced"));
        for (const QString& pair : never.split(' ', Qt::SkipEmptyParts))
            QVERIFY2(!announced(pair), qPrintable(pair + " was announced"));
        if (!together.isEmpty()) {
            const QStringList names = together.split(' ');
            // Only the names have to share a message; their values are checked through "told".
            const bool one = std::any_of(
                m_watch->announced.begin(), m_watch->announced.end(), [&](const QVariantMap& m) {
                    return std::all_of(names.begin(), names.end(),
                                       [&](const QString& n) { return m.contains(n); });
                });
            QVERIFY2(one, qPrintable(together + " not in one message"));
        }
        // No message repeats what the one before it said.
        for (int i = 1; i < m_watch->announced.size(); ++i)
            QVERIFY2(m_watch->announced[i] != m_watch->announced[i - 1],
                     qPrintable(QString("message %1 repeats the one before").arg(i)));
        // A new track's metadata comes once and names the new track only;
        // the old track is never announced again.
        const QString trackNow = TrackIdOf(m_watch->Get("Metadata").toMap());
        for (const QVariant& v : m_watch->Values("Metadata"))
            QCOMPARE(TrackIdOf(v.toMap()), trackNow);
        // The loop above also passes when no Metadata was announced at all, so a changed track
        // must have been announced at least once.
        if (trackNow != trackBefore)
            QVERIFY(!m_watch->Values("Metadata").isEmpty());
        // The property is held against the window itself, so an announced change that the window
        // did not follow would fail here.
        QCOMPARE(m_watch->Get(kRoot, "Fullscreen").toBool(), m_dlg->isFullScreen());
        QCOMPARE(m_watch->Get("Rate").toDouble(), 1.0);
        QVERIFY(m_dlg->isVisible());
    }

    // The encoded address reached the server as given, and plays.
    void encodedAddressReachesTheServer()
    {
        const int before = m_http->requestCount(kEncodedPath);
        QVERIFY(Script("encoded playing"));
        // Counted under the encoded path: had the escapes been decoded or encoded a second time on
        // the way, the request would have come in under another path and the count would not have
        // grown.
        QVERIFY(m_http->requestCount(kEncodedPath) > before);
        QCOMPARE(m_watch->Get("Metadata").toMap().value("xesam:url").toString(),
                 m_http->url(kEncodedPath));
    }

    // The same address typed into the stream dialog reaches the server as
    // typed, and the media controls name it so.
    void encodedAddressFromTheStreamDialog()
    {
        const int before = m_http->requestCount(kEncodedPath);
        // The answer is arranged before the action that brings up the dialog is triggered. The
        // script then needs no opening step and only waits for playback.
        AnswerStreamDialog(m_http->url(kEncodedPath), true);
        MediaAction(m_dlg.get(), 2)->trigger();
        QVERIFY(Script("playing"));
        QVERIFY(m_http->requestCount(kEncodedPath) > before);
        QCOMPARE(m_watch->Get("Metadata").toMap().value("xesam:url").toString(),
                 m_http->url(kEncodedPath));
    }

    // What the player says it opens: every scheme has its module in this
    // libvlc, and the containers its demuxers read.
    void supportedSchemesAndTypes()
    {
        const QStringList schemes = m_watch->Get(kRoot, "SupportedUriSchemes").toStringList();
        QVERIFY(schemes.contains("file") && schemes.contains("http") && schemes.contains("https"));
        QVERIFY(!schemes.contains("rtsp") && !schemes.contains("smb"));
        const QStringList types = m_watch->Get(kRoot, "SupportedMimeTypes").toStringList();
        QVERIFY(types.contains("video/mp4") && types.contains("video/x-matroska"));
        QVERIFY(m_watch->Get(kRoot, "CanSetFullscreen").toBool());
    }

    // playerctl --follow, as a desktop's status line runs it, over a user's
    // evening: each line it prints is true when printed.
    void playerctlFollowPrintsNoFalseLine()
    {
        QProcess follow;
        follow.start("playerctl", {"--player=corvanite", "--follow", "metadata", "--format",
                                   "{{status}}|{{xesam:title}}"});
        QVERIFY(follow.waitForStarted());
        // Lets the event loop answer the first questions of playerctl before the script changes
        // anything, so that its following has begun.
        QTest::qWait(500);
        QVERIFY(Script("open:long.mp4 playing wait:800 pause paused wait:300 play playing "
                       "wait:300 open:short.mp4 playing wait:500 open:random.mp4 wait:1500 "
                       "open:long.mp4 playing wait:300 stop stopped wait:500"));
        // Told to end, since with --follow it would go on running. The output is read only after
        // that, so the lines are complete.
        follow.terminate();
        follow.waitForFinished(3000);
        const QStringList lines =
            QString::fromUtf8(follow.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        qInfo().noquote() << lines.join(" / ");
        QVERIFY(!lines.isEmpty());
        // The broken file never plays, and no line after an open names the
        // item that was open before it.
        QVERIFY(!lines.contains("Playing|random.mp4"));
        // Index of the first line whose title is the given one, whatever its status, or -1 when
        // there is none.
        const auto first = [&](const QString& title) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].endsWith("|" + title))
                    return i;
            return -1;
        };
        const int shortAt = first("short.mp4");
        const int randomAt = first("random.mp4");
        // A line for the first clip must come before the short one, hence more than 0. The second
        // condition also covers a title that was never printed, as -1 is not greater than shortAt.
        QVERIFY(shortAt > 0 && randomAt > shortAt);
        // From the first line about the short clip to the first about the broken file, each line
        // must name the short clip; a late "Playing|long.mp4" among them would fail.
        for (int i = shortAt; i < randomAt; ++i)
            QVERIFY2(lines[i].endsWith("|short.mp4"), qPrintable(lines[i]));
        QVERIFY(lines.contains("Playing|short.mp4"));
        QCOMPARE(lines.last(), QString("Stopped|long.mp4"));
    }
};

CORVANITE_TEST_MAIN(TstMprisSignals)
#include "tst_mpris_signals.moc"
