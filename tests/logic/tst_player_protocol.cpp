// The engine's lines to and from its player process, the order the commands
// waiting for a busy player collapse into, the bounds on what a client sends,
// and which local names play as files.
#include "line_channel.h"
#include "media_source.h"
#include "player_protocol.h"

#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <sys/stat.h>

using player::Command;
using player::Verb;

namespace {
// Flattens the queue into one string, so a single comparison covers its content, its order and its
// length. Encode ends each command with a line break, which trimmed() removes before the join.
QString Verbs(const std::deque<Command>& pending)
{
    QStringList words;
    for (const Command& c : pending)
        words << QString::fromStdString(player::Encode(c)).trimmed();
    return words.join(QStringLiteral(", "));
}

// Turns a row's shorthand into a Command through the real Decode, which wants the line without its
// break. A row that does not decode ends the whole run through qFatal, so a typing slip in a row
// is not taken for a fault in the queue.
Command Parse(const QString& line)
{
    Command c;
    if (!player::Decode(line.toStdString(), c))
        qFatal("not a command: %s", qPrintable(line));
    return c;
}

// The names the rows' $DIR holds: a FIFO, a plain clip, a link to a
// device and one to the clip.
bool MakeNames(const QTemporaryDir& dir)
{
    // Only names the file; nothing touches the disk until the chain below opens it. The chain
    // stops at the first step that fails and hands back false. The comma expression is there
    // because close() returns nothing: it closes the clip and then counts as true, so the chain
    // can go on to the links.
    QFile clip(dir.filePath("clip.mp4"));
    return dir.isValid() &&
           mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0 &&
           clip.open(QIODevice::WriteOnly) && clip.write("x") == 1 && (clip.close(), true) &&
           QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero-link")) &&
           QFile::link(dir.filePath("clip.mp4"), dir.filePath("clip-link")) &&
           QFile::link(QStringLiteral("/proc/self/mem"), dir.filePath("mem-link"));
}
} // namespace

// Qt Test finds the slots by name: X_data fills a table, and X runs once for each row and fetches
// its columns. Renaming one of a pair without the other leaves X without its rows. The class has
// no fields, so each run builds its own queue, reader or folder and depends on no run before it.
class TstPlayerProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Every command comes back as it went, whatever bytes its text holds.
    void commandsRoundTrip_data()
    {
        // The column names and types must match the QFETCH lines of the test exactly. The verb
        // travels as an int and is cast back there.
        QTest::addColumn<int>("verb");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("line");
        // The width sits above the low 16 bits and the height within them: 1920 * 65536 + 1080 =
        // 125830200.
        QTest::newRow("size") << int(Verb::Size) << qint64(player::PackSize(1920, 1080))
                              << QByteArray() << QByteArray("size 125830200\n");
        // A bare space would end the field and a bare line break the line, so they go as %20 and
        // %0A. The percent sign is escaped too: the name's own "%20" becomes "%2520", or it would
        // come back as a space.
        QTest::newRow("open, spaces and escapes")
            << int(Verb::Open) << qint64(-1) << QByteArray("/tmp/a b%20c\n.mp4")
            << QByteArray("open -1 7 /tmp/a%20b%2520c%0A.mp4\n");
        // A file name is bytes, not necessarily UTF-8. 0xff and 0xfe cross unescaped and
        // unchanged; converting through QString on the way would replace them.
        QTest::newRow("open, not UTF-8")
            << int(Verb::Open) << qint64(12500) << QByteArray("/tmp/bad\xff\xfe.mp4")
            << QByteArray("open 12500 7 /tmp/bad\xff\xfe.mp4\n");
        // With no text the line still ends in the space after the serial, and Decode must read
        // that as an empty text, not as a missing field.
        QTest::newRow("open nothing")
            << int(Verb::Open) << qint64(-1) << QByteArray() << QByteArray("open -1 7 \n");
        // The line carries the serial alone. The row's number is 0 because that is what a decoded
        // stop is left with; another value here would not come back.
        QTest::newRow("stop") << int(Verb::Stop) << qint64(0) << QByteArray()
                              << QByteArray("stop 7\n");
        QTest::newRow("pause on") << int(Verb::Pause) << qint64(1) << QByteArray()
                                  << QByteArray("pause 1\n");
        QTest::newRow("pause off")
            << int(Verb::Pause) << qint64(0) << QByteArray() << QByteArray("pause 0\n");
        // 2^63 - 1, the last value that fits. The refused lines below hold one that does not.
        QTest::newRow("seek, largest") << int(Verb::Seek) << std::numeric_limits<qint64>::max()
                                       << QByteArray() << QByteArray("seek 9223372036854775807\n");
        QTest::newRow("open, UTF-8 and a space")
            << int(Verb::Open) << qint64(-1) << QByteArray("/tmp/caf\xc3\xa9 1.mp4")
            << QByteArray("open -1 7 /tmp/caf\xc3\xa9%201.mp4\n");
        QTest::newRow("read") << int(Verb::Read) << qint64(15) << QByteArray()
                              << QByteArray("read 15\n");
        QTest::newRow("play") << int(Verb::Play) << qint64(0) << QByteArray()
                              << QByteArray("play\n");
    }
    void commandsRoundTrip()
    {
        QFETCH(int, verb);
        QFETCH(qint64, number);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, line);
        // Of the verbs in the rows, only open and stop write a serial. The others must start from
        // 0, since their lines have nowhere to carry a 7 back from.
        const std::uint32_t serial = verb == int(Verb::Open) || verb == int(Verb::Stop) ? 7 : 0;
        const Command c{Verb(verb), number, text.toStdString(), serial};
        const std::string encoded = player::Encode(c);
        QCOMPARE(QByteArray::fromStdString(encoded), line);
        Command back;
        // Decode takes a line without its break, as LineReader hands it over, so the last byte is
        // cut off. The view points into encoded, which outlives the call.
        QVERIFY(player::Decode(std::string_view(encoded).substr(0, encoded.size() - 1), back));
        QCOMPARE(int(back.verb), verb);
        QCOMPARE(qint64(back.number), number);
        QCOMPARE(QByteArray::fromStdString(back.text), text);
        QCOMPARE(back.serial, serial);
    }

    // What neither end wrote is refused, as a whole line.
    void garbageRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown verb") << QByteArray("format c:");
        QTest::newRow("number missing") << QByteArray("seek");
        QTest::newRow("number not a number") << QByteArray("seek 12x");
        // Twenty nines lie beyond 2^63 - 1, about 9.2 * 10^18. The line must be refused, not
        // wrapped round or held at the largest value.
        QTest::newRow("number too large") << QByteArray("seek 99999999999999999999");
        QTest::newRow("words after") << QByteArray("play now");
        // Encode writes a space in a text as %20, so a bare one can only begin a field too many.
        QTest::newRow("text with a space") << QByteArray("open -1 0 a b");
        // The path stands where the serial is expected and does not read as a number.
        QTest::newRow("open without its serial") << QByteArray("open -1 /tmp/a");
        QTest::newRow("open, negative serial") << QByteArray("open -1 -3 /tmp/a");
        QTest::newRow("pause without its state") << QByteArray("pause");
        QTest::newRow("stop without its serial") << QByteArray("stop");
        // A NUL ends the name where libvlc and the system read it.
        QTest::newRow("a NUL in a name") << QByteArray("open -1 0 /tmp/a%00b");
        QTest::newRow("a NUL in a name") << QByteArray("open -1 7 /tmp/s%00.mp4");
        // An escape needs two hex digits after the percent sign; here the line ends after one.
        QTest::newRow("cut escape") << QByteArray("open -1 7 /tmp/a%2");
        QTest::newRow("bad escape") << QByteArray("open -1 7 /tmp/a%zz");
        QTest::newRow("a snapshot, which the player no longer takes")
            << QByteArray("snapshot /tmp/s.png");
        QTest::newRow("reply as command") << QByteArray("done");
    }
    void garbageRefused()
    {
        QFETCH(QByteArray, line);
        Command c;
        QVERIFY(!player::Decode(line.toStdString(), c));
        player::Reply r;
        // Each line is tried as a reply as well. "done" is left out because it is a proper reply
        // and is only wrong as a command.
        if (line != "done")
            QVERIFY(!player::Decode(line.toStdString(), r));
    }

    // Each reply sets just the fields its kind carries, but all fields are compared. So a value
    // that Encode drops shows up, and so does one that Decode puts into a field the kind does not
    // use.
    void repliesRoundTrip()
    {
        player::Reply event{player::Kind::Event};
        // 267 in decimal, the number the event lines elsewhere in these tests carry.
        event.event = 0x10b;
        event.value = 3723999;
        event.serial = 41;
        player::Reply reading{player::Kind::Reading};
        // The flags say which values the reading holds: here the time and the mute state, the two
        // set below.
        reading.read = player::kReadTime | player::kReadMute;
        reading.time = 5000;
        reading.mute = true;
        // Above 2^31 - 1 = 2147483647 but within 32 unsigned bits, so a serial parsed as a signed
        // int would fail here.
        reading.serial = 4000000000u;
        player::Reply ready{player::Kind::Ready};
        ready.version = player::kProtocolVersion;
        ready.landlock = 7;
        ready.seccomp = true;
        player::Reply picture{player::Kind::Picture};
        picture.serial = 4000000001u;
        player::Reply item{player::Kind::Item};
        item.serial = 9;
        // The address already holds %20, whose percent sign must be escaped again to come back as
        // it was. The space and the raw 0xff byte go through the same text field.
        item.text = "file:///m/two%20words/\xff clip.mp4";
        // Serial 0 and no text: the line ends in an empty field, as with the open of nothing.
        player::Reply emptyItem{player::Kind::Item};
        for (const player::Reply& r :
             {ready, player::Reply{player::Kind::Failed}, player::Reply{player::Kind::Done}, event,
              reading, picture, item, emptyItem}) {
            const std::string line = player::Encode(r);
            player::Reply back;
            // This loop has no row names, so the encoded line is printed to show which reply
            // failed.
            QVERIFY2(player::Decode(std::string_view(line).substr(0, line.size() - 1), back),
                     line.c_str());
            QCOMPARE(int(back.kind), int(r.kind));
            QCOMPARE(back.event, r.event);
            QCOMPARE(qint64(back.value), qint64(r.value));
            QCOMPARE(back.read, r.read);
            QCOMPARE(qint64(back.time), qint64(r.time));
            QCOMPARE(back.mute, r.mute);
            QCOMPARE(back.serial, r.serial);
            QCOMPARE(back.version, r.version);
            QCOMPARE(back.landlock, r.landlock);
            QCOMPARE(back.seccomp, r.seccomp);
            QCOMPARE(back.text, r.text);
        }
        // An older player's version alone is read, for the engine to refuse.
        player::Reply older;
        QVERIFY(player::Decode("ready 2", older));
        QCOMPARE(older.version, 2);
        // A version alone, or the version with both sandbox fields, is a whole reply. Two numbers
        // are neither, so the line is refused and not half filled.
        QVERIFY(!player::Decode("ready 3 7", older));
        // What an older player says is refused, not read as something else.
        player::Reply back;
        QVERIFY(!player::Decode("ready", back));
        // An event without its serial: the third number is missing.
        QVERIFY(!player::Decode("event 267 1000", back));
        QVERIFY(!player::Decode("picture", back));
        QVERIFY(!player::Decode("picture 1 2", back));
        QVERIFY(!player::Decode("item 1 a b", back));
        QVERIFY(!player::Decode("item 1 a%00b", back));
        QVERIFY(!player::Decode("item x a", back));
    }

    // The commands still waiting when the next comes: the latest wish wins.
    void latestWishWins_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("waiting");
        // Each open drops the open and play waiting before it, so c and its own play are what
        // remain.
        QTest::newRow("opens: only the last")
            << QStringList{"open -1 1 a", "play", "open -1 2 b", "play", "open -1 3 c", "play"}
            << "open -1 3 c, play";
        // The play, the seek and the pause go, since the stop would undo them. The open stays
        // ahead of the stop with its own serial 1, and the stop keeps serial 2.
        QTest::newRow("stop drops the transport, keeps the open")
            << QStringList{"open -1 1 a", "play", "seek 5", "pause 1", "stop 2"}
            << "open -1 1 a, stop 2";
        QTest::newRow("stop, stop") << QStringList{"stop 1", "stop 2"} << "stop 2";
        QTest::newRow("seeks in a row: the last")
            << QStringList{"seek 1", "seek 2", "seek 3"} << "seek 3";
        // Only seeks next to each other merge. The pause between these two keeps both, in the
        // order they were asked for.
        QTest::newRow("seeks around a pause")
            << QStringList{"seek 1", "pause 1", "seek 2"} << "seek 1, pause 1, seek 2";
        // Pauses are states: the last asked for holds, whatever came before.
        QTest::newRow("pause, resume: the resume")
            << QStringList{"play", "pause 1", "pause 0"} << "play, pause 0";
        QTest::newRow("three pauses: the last")
            << QStringList{"pause 1", "pause 0", "pause 1"} << "pause 1";
        // Unlike seeks, these collapse even with another command between them: volume 20 replaces
        // volume 10 across the mute. Volume and mute do not replace each other.
        QTest::newRow("volume and mute: the last of each")
            << QStringList{"volume 10", "mute 1", "volume 20", "mute 0"} << "volume 20, mute 0";
        // Size, volume and mute belong to the player and not to the item, so an open leaves them
        // waiting, and ahead of it.
        QTest::newRow("kept across an open")
            << QStringList{"size 7", "volume 10", "mute 1", "open -1 1 b"}
            << "size 7, volume 10, mute 1, open -1 1 b";
        // The second play follows a pause and a seek, so it is not a repeat of the first and both
        // stay.
        QTest::newRow("ordinary order untouched")
            << QStringList{"open -1 1 a", "play", "pause 1", "seek 100", "play"}
            << "open -1 1 a, play, pause 1, seek 100, play";
    }
    void latestWishWins()
    {
        QFETCH(QStringList, sent);
        QFETCH(QString, waiting);
        std::deque<Command> pending;
        // One at a time, as the commands would come in while the player is busy: each is weighed
        // against what the earlier ones left.
        for (const QString& line : sent)
            player::Enqueue(pending, Parse(line));
        QCOMPARE(Verbs(pending), waiting);
    }

    // The line reader: lines however they arrive; a line past the bound is
    // dropped once, whole, and the lines after it still read.
    void lineReader_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("read"); // L:text, O (oversized), M (more)
        // The bound counts the text without its line break: this length is still read once a break
        // follows, and one byte more is reported as oversized.
        const QByteArray atBound(int(corvanite::kMaxLineBytes), 'a');
        const QByteArray pastBound(int(corvanite::kMaxLineBytes) + 1, 'b');
        QTest::newRow("two lines in one chunk")
            << QList<QByteArray>{"done\nready 2\n"} << QStringList{"L:done", "L:ready 2", "M"};
        // The first two pieces complete no line. The third ends one and begins the next; its "d"
        // is held back, so the reader asks for more.
        QTest::newRow("a line in pieces") << QList<QByteArray>{"eve", "nt 267 ", "1000 3\nd"}
                                          << QStringList{"M", "M", "L:event 267 1000 3", "M"};
        QTest::newRow("an empty line") << QList<QByteArray>{"\n"} << QStringList{"L:", "M"};
        QTest::newRow("a line at the bound")
            << QList<QByteArray>{atBound + "\n"} << QStringList{"L:" + QString(atBound), "M"};
        QTest::newRow("past the bound, whole")
            << QList<QByteArray>{pastBound + "\ndone\n"} << QStringList{"O", "L:done", "M"};
        // The first 40000 bytes must lie within the bound, or the first answer would not be M. The
        // second piece passes it and gives the one O. "more" still belongs to the dropped line and
        // gives only M; the break in the last piece ends it, and "done" reads normally.
        QTest::newRow("past the bound, in pieces")
            << QList<QByteArray>{pastBound.left(40000), pastBound.mid(40000), "more", "\ndone\n"}
            << QStringList{"M", "O", "M", "M", "L:done", "M"};
    }
    void lineReader()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, read);
        corvanite::LineReader reader;
        QStringList got;
        std::string line;
        for (const QByteArray& chunk : chunks) {
            reader.Append(chunk.constData(), std::size_t(chunk.size()));
            // Next is called until it asks for more, since one chunk can hold several lines. Each
            // chunk thus adds exactly one M, after whatever it completed.
            for (;;) {
                const auto r = reader.Next(line);
                if (r == corvanite::LineReader::Result::More) {
                    got << "M";
                    break;
                }
                got << (r == corvanite::LineReader::Result::Line
                            ? "L:" + QString::fromStdString(line)
                            : QStringLiteral("O"));
            }
        }
        QCOMPARE(got, read);
    }

    // 64 MiB without a line break, as a peer gone wrong sends it, costs a
    // look at each byte once (a reader that searched all it held again for
    // each piece took minutes).
    void lineReaderFloodIsLinear()
    {
        corvanite::LineReader reader;
        const std::string chunk(4096, 'x');
        std::string line;
        int oversized = 0;
        QElapsedTimer clock;
        clock.start();
        // 64 * 256 pieces of 4096 bytes make 64 MiB.
        for (int i = 0; i < 64 * 256; ++i) {
            reader.Append(chunk.data(), chunk.size());
            while (true) {
                const auto r = reader.Next(line);
                if (r == corvanite::LineReader::Result::More)
                    break;
                // Adds 1 for each oversized report. The count must end at 1 however long the line
                // goes on, so a report per piece would fail.
                oversized += r == corvanite::LineReader::Result::Oversized;
            }
        }
        // The first break ends the dropped line, which gives no result of its own; the next answer
        // is already "play".
        reader.Append("\nplay\n", 6);
        QCOMPARE(int(reader.Next(line)), int(corvanite::LineReader::Result::Line));
        QCOMPARE(line, std::string("play"));
        QCOMPARE(oversized, 1);
        // The limit is in milliseconds of wall clock, and a failure prints the time taken.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // A flood stays small: ten thousand opens and plays leave two commands.
    void floodStaysSmall()
    {
        std::deque<Command> pending;
        for (int i = 0; i < 10000; ++i) {
            // The serial is not given and stays 0, hence the 0 in the line expected below.
            player::Enqueue(pending, {Verb::Open, -1, "f" + std::to_string(i)});
            player::Enqueue(pending, {Verb::Play, 0, {}});
        }
        QCOMPARE(Verbs(pending), QString("open -1 0 f9999, play"));
    }

    // What reaches libvlc: bounded (stopped), and the ordinary let through.
    void bounds_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("sent"); // -1: refused
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        const qint64 day = player::kUnknownLengthSeekLimitMs;
        // Stopped or held.
        QTest::newRow("past the end") << qint64(90000) << qint64(60000) << qint64(60000);
        QTest::newRow("largest, known length") << max << qint64(60000) << qint64(60000);
        QTest::newRow("largest, no length") << max << qint64(-1) << qint64(-1);
        // Without a length, given as 0 or -1, there is no end to hold the target at. Past the
        // limit it is refused with -1 instead of being shortened; the limit itself still passes,
        // as the last row shows.
        QTest::newRow("past a day, no length") << day + 1 << qint64(0) << qint64(-1);
        QTest::newRow("negative") << qint64(-5) << qint64(60000) << qint64(0);
        // A negative target becomes 0 whether or not the length is known, so it cannot be mistaken
        // for the -1 of a refusal.
        QTest::newRow("smallest") << min << qint64(-1) << qint64(0);
        // Let through.
        QTest::newRow("inside") << qint64(30000) << qint64(60000) << qint64(30000);
        QTest::newRow("the end") << qint64(60000) << qint64(60000) << qint64(60000);
        QTest::newRow("start") << qint64(0) << qint64(60000) << qint64(0);
        QTest::newRow("a stream, an hour in") << qint64(3600000) << qint64(-1) << qint64(3600000);
        QTest::newRow("a stream, a day") << day << qint64(-1) << day;
    }
    void bounds()
    {
        QFETCH(qint64, target);
        QFETCH(qint64, length);
        QFETCH(qint64, sent);
        QCOMPARE(qint64(player::BoundSeek(target, length)), sent);
    }

    // Volumes are held within 0 to 100. The values just outside pin the edges, and the extremes of
    // int catch arithmetic that would overflow before the comparison.
    void volumes()
    {
        QCOMPARE(player::BoundVolume(std::numeric_limits<int>::min()), 0);
        QCOMPARE(player::BoundVolume(-1), 0);
        QCOMPARE(player::BoundVolume(0), 0);
        QCOMPARE(player::BoundVolume(57), 57);
        QCOMPARE(player::BoundVolume(100), 100);
        QCOMPARE(player::BoundVolume(101), 100);
        QCOMPARE(player::BoundVolume(std::numeric_limits<int>::max()), 100);
    }

    // Names that would play for ever or as a playlist are stopped; plain
    // files (or none yet) and addresses go to libvlc.
    void playsAsFile_data()
    {
        QTest::addColumn<QString>("name"); // $DIR: the test's folder
        QTest::addColumn<bool>("plays");
        QTest::newRow("/dev/zero") << "/dev/zero" << false;
        QTest::newRow("file:///dev/zero") << "file:///dev/zero" << false;
        // localhost in the address means this machine, so the path behind it is checked. Another
        // host's name, further down, is not taken for a local file.
        QTest::newRow("file://localhost/dev/null") << "file://localhost/dev/null" << false;
        QTest::newRow("a folder") << "$DIR" << false;
        QTest::newRow("a folder as an address") << "file://$DIR/" << false;
        QTest::newRow("a FIFO") << "$DIR/fifo" << false;
        QTest::newRow("a link to a device") << "$DIR/zero-link" << false;
        QTest::newRow("a terminal") << "/dev/tty" << false;
        // stat reports the entries of /proc and /sys as regular files, so a check for devices,
        // FIFOs and folders alone would let this row and the next three through.
        QTest::newRow("a process's memory") << "/proc/self/mem" << false;
        QTest::newRow("a process's environment") << "file:///proc/self/environ" << false;
        QTest::newRow("a link to a process's memory") << "$DIR/mem-link" << false;
        QTest::newRow("a file of /sys") << "/sys/kernel/uevent_seqnum" << false;
        QTest::newRow("a plain file") << "$DIR/clip.mp4" << true;
        QTest::newRow("a plain file, escaped address") << "file://$DIR/clip%2Emp4" << true;
        QTest::newRow("a link to a plain file") << "$DIR/clip-link" << true;
        // Nothing is there to object to, so the name passes and the open is left to fail in
        // libvlc.
        QTest::newRow("missing") << "$DIR/missing.mp4" << true;
        QTest::newRow("http") << "http://h/dev/zero" << true;
        QTest::newRow("dvd") << "dvd:///dev/sr0" << true;
        QTest::newRow("another host's file") << "file://h/dev/zero" << true;
        // An escaped NUL would open the name before it: $DIR/clip.mp4.
        QTest::newRow("a NUL in an address") << "file://$DIR/clip.mp4%00.txt" << false;
        // libvlc opens a file: address without its query and fragment.
        QTest::newRow("a device with a query") << "file:///dev/zero?x" << false;
        QTest::newRow("a device with a fragment") << "file:///dev/zero#x" << false;
        QTest::newRow("a FIFO with a query and fragment") << "file://$DIR/fifo?a=1#b" << false;
        QTest::newRow("a folder with a query") << "file://$DIR?x" << false;
        QTest::newRow("a plain file with a query") << "file://$DIR/clip.mp4?t=10" << true;
        // %3F is part of the name and does not start a query, so this asks for a file called
        // "clip.mp4?x", which does not exist.
        QTest::newRow("an escaped question mark") << "file://$DIR/clip.mp4%3Fx" << true;
        // A plain path has no query. The whole of "fifo?x" is the name, and no such file exists;
        // cut at the question mark it would hit the FIFO and be refused.
        QTest::newRow("a path with a question mark") << "$DIR/fifo?x" << true;
    }
    void playsAsFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, plays);
        QTemporaryDir dir;
        QVERIFY(MakeNames(dir));
        // LocalFileOf reduces the name or address to a local file, if it is one, and PlaysAsFile
        // judges the result. The folder is made anew for each row and removed when dir goes out of
        // scope.
        const std::string text = name.replace("$DIR", dir.path()).toStdString();
        QCOMPARE(corvanite::PlaysAsFile(corvanite::LocalFileOf(text)), plays);
    }

    // A playlist's local item that is not there is skipped without being
    // tried; anything else is left to the other rules and to libvlc.
    void missingLocalFile_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("missing");
        QTest::newRow("a file not there") << "file://$DIR/gone.mp4" << true;
        QTest::newRow("a path not there") << "$DIR/gone.mp4" << true;
        // The system reports this as "not a directory" and not as "no such file"; both must count
        // as missing.
        QTest::newRow("below a file") << "file://$DIR/clip.mp4/x.mp4" << true;
        QTest::newRow("escaped, not there") << "file://$DIR/g%C3%A9.mp4" << true;
        QTest::newRow("a file there") << "file://$DIR/clip.mp4" << false;
        // The escape must be undone before looking: no file is called "clip%2Emp4", so the raw
        // text would count as missing.
        QTest::newRow("escaped, there") << "file://$DIR/clip%2Emp4" << false;
        // Missing means only that nothing is there. A FIFO exists, so this answers false, and it
        // is ListedItemPlays that refuses it.
        QTest::newRow("a FIFO there") << "file://$DIR/fifo" << false;
        QTest::newRow("a stream") << "http://127.0.0.1:1/gone.mp4" << false;
        QTest::newRow("another host's file") << "file://h/gone.mp4" << false;
    }
    void missingLocalFile()
    {
        QFETCH(QString, item);
        QFETCH(bool, missing);
        QTemporaryDir dir;
        QVERIFY(MakeNames(dir));
        const std::string text = item.replace("$DIR", dir.path()).toStdString();
        QCOMPARE(corvanite::MissingLocalFile(text), missing);
    }

    // What a playlist's item may open: libvlc gives each as an address.
    void listedItemPlays_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("fromNetwork");
        QTest::addColumn<bool>("plays");
        // Refused.
        QTest::newRow("a network list's local file") << "file://$DIR/clip.mp4" << true << false;
        QTest::newRow("a network list's device") << "file:///dev/zero" << true << false;
        QTest::newRow("a network list's descriptor") << "fd://0" << true << false;
        QTest::newRow("a local list's device") << "file:///dev/zero" << false << false;
        QTest::newRow("a local list's FIFO") << "file://$DIR/fifo" << false << false;
        QTest::newRow("a local list's folder") << "file://$DIR/" << false << false;
        QTest::newRow("a local list's descriptor") << "fd://0" << false << false;
        QTest::newRow("a local list's capture") << "v4l2:///dev/video0" << false << false;
        // Stricter than for a name given directly: PlaysAsFile lets this same address through, but
        // a list may not open a disc.
        QTest::newRow("a local list's disc") << "dvd:///dev/sr0" << false << false;
        QTest::newRow("a local list's /proc/self/mem") << "file:///proc/self/mem" << false << false;
        QTest::newRow("a local list's /proc/self/environ")
            << "file:///proc/self/environ" << false << false;
        // PlaysAsFile lets another host's file through as not local; from a list it is refused.
        QTest::newRow("another host's file") << "file://h/clip.mp4" << false << false;
        QTest::newRow("a NUL") << "file://$DIR/clip.mp4%00.txt" << false << false;
        // Let through.
        QTest::newRow("a local list's file") << "file://$DIR/clip.mp4" << false << true;
        // Being absent is no ground for refusal here; MissingLocalFile is the check that notices
        // it.
        QTest::newRow("a local list's missing file") << "file://$DIR/gone.mp4" << false << true;
        QTest::newRow("a local list's stream") << "http://127.0.0.1:8/a.mp3" << false << true;
        QTest::newRow("a network list's stream") << "https://h/live" << true << true;
        // Schemes are compared without regard to case, so RTSP counts as rtsp.
        QTest::newRow("a network list's rtsp") << "RTSP://h/cam" << true << true;
    }
    void listedItemPlays()
    {
        QFETCH(QString, item);
        QFETCH(bool, fromNetwork);
        QFETCH(bool, plays);
        QTemporaryDir dir;
        QVERIFY(MakeNames(dir));
        const std::string text = item.replace("$DIR", dir.path()).toStdString();
        QCOMPARE(corvanite::ListedItemPlays(text, fromNetwork), plays);
    }
};

// Makes a main() without a QCoreApplication. A test added here that needs an application object or
// its event loop would need another of Qt's main macros.
QTEST_APPLESS_MAIN(TstPlayerProtocol)
#include "tst_player_protocol.moc"
