// The player's line protocol with its page helper, and the helper's rule for
// a renderer that never rests.
#include "page_meter.h"
#include "page_protocol.h"

#include <QtTest>
#include <limits>

using namespace pagehelper;

// Checks the text that passes between the player and its page helper, and the arithmetic that
// decides when a page uses too much. Messages and limits are encoded and read back, malformed ones
// must be refused, and Chromium's switches are compared word for word after filtering. CPU and
// memory figures go in as made-up samples and as lines in the form of /proc, so no process is
// started and no clock is read. Each slot takes its rows from the _data partner of the same name,
// and no state is kept between rows.
Q_DECLARE_METATYPE(pagehelper::Kind)

class TstPageHelper : public QObject
{
    Q_OBJECT
private slots:
    void encode_data()
    {
        // Row values must have exactly the column's type, hence int(Kind) and the explicit
        // QByteArray; a bare string literal becomes a QString.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("navigate") << int(Kind::Navigate) << "http://h/sociality/ad_corvanite.htm"
                                  << 0 << 0
                                  << QByteArray("navigate http://h/sociality/ad_corvanite.htm\n");
        QTest::newRow("resize") << int(Kind::Resize) << "" << 648 << 359
                                << QByteArray("resize 648 359\n");
        // A line break inside the address would end the message early and let the rest pass for a
        // second one, so each becomes a space.
        QTest::newRow("address with line breaks") << int(Kind::Navigate) << "http://h/a\nb\rc" << 0
                                                  << 0 << QByteArray("navigate http://h/a b c\n");
        // A message of no valid kind encodes to nothing, not even a newline.
        QTest::newRow("invalid") << int(Kind::Invalid) << "x" << 0 << 0 << QByteArray();
    }
    void encode()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, line);
        Message m;
        m.kind = Kind(kind);
        m.text = text.toStdString();
        m.width = width;
        m.height = height;
        const std::string encoded = Encode(m);
        QCOMPARE(QByteArray::fromStdString(encoded), line);
        // There is no line to read back for an invalid message.
        if (line.isEmpty())
            return;
        // What one side writes, the other reads back.
        const Message back = Decode(encoded);
        QCOMPARE(int(back.kind), kind);
        QCOMPARE(back.width, width);
        QCOMPARE(back.height, height);
        // The address comes back with its breaks already turned to spaces, so the expected text
        // gets the same change. replace() alters text in place, which is harmless here as its last
        // use.
        QCOMPARE(QString::fromStdString(back.text), text.replace('\n', ' ').replace('\r', ' '));
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // The line end is cut off, with or without a carriage return, and may be missing
        // altogether, as in the next row.
        QTest::newRow("CRLF") << QByteArray("navigate http://h/\r\n") << int(Kind::Navigate)
                              << "http://h/";
        QTest::newRow("no newline")
            << QByteArray("navigate http://h/") << int(Kind::Navigate) << "http://h/";
        // Only the first space separates word and address; later ones, even at the end, belong to
        // the address.
        QTest::newRow("spaces kept in text")
            << QByteArray("navigate http://h/A  B ") << int(Kind::Navigate) << "http://h/A  B ";
        QTest::newRow("navigate without address")
            << QByteArray("navigate") << int(Kind::Invalid) << "";
        QTest::newRow("navigate empty address")
            << QByteArray("navigate \n") << int(Kind::Invalid) << "";
        // resize wants exactly two whole numbers that are not negative. One too few, one too many
        // or a stray letter makes the whole message invalid, and no half-read size gets through.
        QTest::newRow("resize one number") << QByteArray("resize 10") << int(Kind::Invalid) << "";
        QTest::newRow("resize negative") << QByteArray("resize -1 10") << int(Kind::Invalid) << "";
        QTest::newRow("resize garbage") << QByteArray("resize 10x 10") << int(Kind::Invalid) << "";
        QTest::newRow("resize extra") << QByteArray("resize 1 2 3") << int(Kind::Invalid) << "";
        // 99999999999 does not fit in 32 bits; it must be refused and not wrap to some other
        // width.
        QTest::newRow("resize overflow")
            << QByteArray("resize 99999999999 1") << int(Kind::Invalid) << "";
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
        // Width and height are not compared here, as no row holds a valid resize; encode() covers
        // those.
        const Message m = Decode(line.toStdString());
        QCOMPARE(int(m.kind), kind);
        QCOMPARE(QString::fromStdString(m.text), text);
    }

    // Samples every 500 ms; the page's budget is 2500 ms of CPU within any
    // 10 s. Each step gives what each of its processes used in that step
    // ("+" starts a new process: a renderer after a navigation or a reload).
    void cpuBudget_data()
    {
        // A window of 10 s holds 20 steps, so the budget comes to 125 ms a step on average.
        QTest::addColumn<QStringList>("steps"); // per step: "used,used,..." by process
        QTest::addColumn<bool>("over");
        const auto repeat = [](const QString& step, int n) {
            QStringList l;
            for (int i = 0; i < n; ++i)
                l << step;
            return l;
        };
        QTest::newRow("idle") << repeat("0,0", 40) << false;
        // Reaching the budget is enough: 5 * 500 is exactly 2500. The next row stops at 2000.
        QTest::newRow("one core, 2.5 s") << repeat("500", 5) << true;
        QTest::newRow("one core, 2 s") << repeat("500", 4) << false;
        QTest::newRow("two cores, 1.5 s") << repeat("500,500", 3) << true;
        // 20 steps of 124 make 2480, just under the budget however long it lasts; 126 makes 2520
        // and goes over once the window has filled.
        QTest::newRow("a quarter of a core, long") << repeat("124", 80) << false;
        QTest::newRow("just over a quarter") << repeat("126", 80) << true;
        QTest::newRow("75 % duty") << repeat("375", 8) << true;
        QStringList busyIdle;
        for (int i = 0; i < 10; ++i)
            busyIdle << "500"
                     << "500"
                     << "500"
                     << "500"
                     << "0"
                     << "0";
        // The idle second does not clear the count: four busy steps make 2000, and the first one
        // after the pause, still within 10 s, makes 2500.
        QTest::newRow("busy 2 s, idle 1 s") << busyIdle << true;
        QStringList reloads;
        for (int i = 0; i < 10; ++i)
            reloads << "+400"
                    << "400";
        // A fresh process every second step never shows more than 800 ms of its own. The budget is
        // passed only because the time of the replaced ones stays in the window: 7 steps of 400
        // make 2800.
        QTest::newRow("reloads while spinning") << reloads << true;
        // No single process passes 1000 ms here; the three together use 300 a step, 3000 in all.
        QTest::newRow("spread over processes") << repeat("100,100,100", 10) << true;
        QStringList burst = repeat("0", 20);
        burst << "500"
              << "500"
              << "500"
              << "500";
        burst << repeat("0", 20) << "500"
              << "500"
              << "500"
              << "500";
        // Each burst is 2000 ms, and the 20 idle steps between them fill a whole window, so no
        // window holds parts of both.
        QTest::newRow("bursts 10 s apart") << burst << false;
    }
    void cpuBudget()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, over);
        // Window and budget in ms, then the memory bound in KiB, set to 1 GiB; the samples here
        // hold no memory, so it plays no part.
        corvanite::PageMeter meter(10000, 2500, 1 << 20);
        // A sample is a process's number, its CPU time so far in ms, and its memory in KiB. The
        // CPU time is a running total, so the meter has to work with differences.
        std::vector<corvanite::ProcessSample> processes{{100, 5000, 0}, {101, 7000, 0}};
        int64_t wall = 1000, next = 200;
        // This first call sets the starting point. Were the 12000 ms already used counted, even
        // the idle row would be over.
        meter.Add(wall, processes); // what was used before loading does not count
        bool wasOver = false;
        for (const QString& step : steps) {
            wall += 500;
            const QStringList used = step.split(',');
            for (int i = 0; i < used.size(); ++i) {
                QString u = used[i];
                if (u.startsWith('+')) { // a new process in place of this one
                    u.remove(0, 1);
                    // A new number with a total of 0 stands for the new process. The entry must
                    // already be in the list, as growth comes only after this step.
                    processes[std::size_t(i)] = {next++, 0, 0};
                }
                // A step that names more processes than are known adds the next one, as the third
                // column of "100,100,100" does.
                if (std::size_t(i) >= processes.size())
                    processes.push_back({next++, 0, 0});
                processes[std::size_t(i)].cpuMs += u.toInt();
            }
            meter.Add(wall, processes);
            // Once over stays over for the row, since a later step may let the window empty again.
            wasOver = wasOver || meter.OverCpu();
        }
        QCOMPARE(wasOver, over);
    }

    void memoryBound()
    {
        // The bound is 262144 KiB. The first sample adds up to 90000; with the third process it is
        // 270000 and over.
        corvanite::PageMeter meter(10000, 2500, 256 * 1024);
        meter.Add(0, {{1, 0, 60000}, {2, 0, 30000}});
        QVERIFY(!meter.OverMemory());
        QCOMPARE(meter.MemoryKiB(), int64_t(90000));
        meter.Add(200, {{1, 0, 60000}, {2, 0, 30000}, {3, 0, 180000}});
        QVERIFY(meter.OverMemory());
        // What an ended process held is gone with it.
        meter.Add(400, {{1, 0, 60000}, {2, 0, 30000}});
        QVERIFY(!meter.OverMemory());
    }

    void procStat_data()
    {
        QTest::addColumn<QByteArray>("stat");
        // The casts to qint64 in the rows are needed: a plain int would not match the column's
        // type.
        QTest::addColumn<qint64>("ppid");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("plain") << QByteArray(
                                      "42 (QtWebEngineProc) S 17 1 1 0 -1 0 0 0 0 0 250 50 0")
                               << qint64(17) << qint64(3000);
        // The name may hold spaces and parentheses, so it ends at the last closing one; the parent
        // is then 3 and the time (1 + 2) ticks of 10 ms, 30.
        QTest::newRow("odd name") << QByteArray("9 (a) b (c) R 3 1 1 0 -1 0 0 0 0 0 1 2 0\n")
                                  << qint64(3) << qint64(30);
        QTest::newRow("garbage ppid")
            << QByteArray("9 (a) R x 1 1 0 -1 0 0 0 0 0 1 2 0") << qint64(-1) << qint64(-1);
        // The parent could be read here, but the times are missing, so both figures are -1: a line
        // counts whole or not at all.
        QTest::newRow("cut short") << QByteArray("9 (a) R 3 1") << qint64(-1) << qint64(-1);
        // Absurd figures saturate; negative ones are garbage.
        QTest::newRow("absurd times")
            << QByteArray("9 (a) R 3 1 1 0 -1 0 0 0 0 0 9223372036854775807 9223372036854775807 0")
            << qint64(3) << std::numeric_limits<qint64>::max();
        // -5 + 2 must not pass for a time, nor may the good parent number be kept.
        QTest::newRow("negative time")
            << QByteArray("9 (a) R 3 1 1 0 -1 0 0 0 0 0 -5 2 0") << qint64(-1) << qint64(-1);
    }
    void procStat()
    {
        QFETCH(QByteArray, stat);
        QFETCH(qint64, ppid);
        QFETCH(qint64, ms);
        // 100 is the ticks per second, so a tick is 10 ms and 250 + 50 ticks are 3000 ms.
        const corvanite::ProcStat parsed = corvanite::ParseProcStat(stat.toStdString(), 100);
        QCOMPARE(qint64(parsed.ppid), ppid);
        QCOMPARE(qint64(parsed.cpuMs), ms);
    }

    void privateMemory_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<qint64>("kib");
        // Anonymous and shared memory are added, 14188 + 256 = 14444. Pages of mapped files and
        // the VmRSS total are left out.
        QTest::newRow("both") << QByteArray("Name:\tx\nVmRSS:\t 90000 kB\nRssAnon:\t   14188 kB\n"
                                            "RssFile:\t   68336 kB\nRssShmem:\t     256 kB\n")
                              << qint64(14444);
        QTest::newRow("anonymous only") << QByteArray("RssAnon: 10 kB\n") << qint64(10);
        // No figure at all gives -1, which keeps "unknown" apart from a process that uses 0.
        QTest::newRow("none (a kernel thread)") << QByteArray("Name:\tkthreadd\n") << qint64(-1);
        QTest::newRow("garbage") << QByteArray("RssAnon:\tlots kB\n") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
        // The sum of the two would overflow, so it stops at the largest value and still counts as
        // far too much.
        QTest::newRow("absurd sizes")
            << QByteArray("RssAnon: 9223372036854775807 kB\nRssShmem: 9223372036854775807 kB\n")
            << std::numeric_limits<qint64>::max();
        QTest::newRow("a negative size") << QByteArray("RssAnon: -10 kB\n") << qint64(-1);
    }
    void privateMemory()
    {
        QFETCH(QByteArray, status);
        QFETCH(qint64, kib);
        QCOMPARE(qint64(corvanite::PrivateKiBFromProcStatus(status.toStdString())), kib);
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
        // A process that has used nothing gives 0, not the -1 of a line that cannot be read.
        QTest::newRow("idle") << QByteArray("7 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0") << qint64(0);
        QTest::newRow("cut short") << QByteArray("7 (x) S 1 1 1 0 -1 0 0 0") << qint64(-1);
        QTest::newRow("no name") << QByteArray("7 x S 1 1") << qint64(-1);
        // "1x" is not taken as 1: a number must be digits to its end.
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
    // The page's limits on the helper's command line: what the player
    // writes, the helper reads back; anything else is refused whole.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // The text is made by EncodeLimits itself, so this row follows the defaults if they
        // change.
        QTest::newRow("the defaults") << QByteArray(EncodeLimits(PageLimits()).c_str()) << true;
        QTest::newRow("short, for tests") << QByteArray("4000,2000,1000,262144,200") << true;
        QTest::newRow("four values") << QByteArray("4000,2000,1000,262144") << false;
        QTest::newRow("six values") << QByteArray("4000,2000,1000,262144,200,1") << false;
        QTest::newRow("trailing comma") << QByteArray("4000,2000,1000,262144,200,") << false;
        QTest::newRow("empty value") << QByteArray("4000,,1000,262144,200") << false;
        // Each limit must be above zero, so 0 is refused just as a negative number is.
        QTest::newRow("zero") << QByteArray("0,2000,1000,262144,200") << false;
        QTest::newRow("negative") << QByteArray("4000,-2000,1000,262144,200") << false;
        QTest::newRow("not a number") << QByteArray("4000,2s,1000,262144,200") << false;
        QTest::newRow("spaces") << QByteArray("4000, 2000,1000,262144,200") << false;
        QTest::newRow("overflow") << QByteArray("4000,2000,1000,99999999999,200") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void limits()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        PageLimits read;
        // A value set by hand, so that a refused text which resets the limits to other values
        // would show up.
        read.stallMs = 7;
        const PageLimits before = read;
        QCOMPARE(DecodeLimits(text.toStdString(), read), valid);
        if (!valid) {
            QVERIFY(read == before); // unchanged
            return;
        }
        // Encoding what was read must give the same text, which also proves that no two values
        // changed places.
        QCOMPARE(QByteArray::fromStdString(EncodeLimits(read)), text);
    }

    // The user's Chromium switches: those that open the page to a debugger
    // go, whatever their form...
    void debuggingFlagsDropped_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a port") << "--remote-debugging-port=9222"
                                << "";
        QTest::newRow("an address and a port")
            << "--remote-debugging-address=0.0.0.0 --remote-debugging-port=9222"
            << "";
        QTest::newRow("a pipe") << "--remote-debugging-pipe"
                                << "";
        // The switches that stay keep their order and are joined by one space, with no gap where
        // the port was.
        QTest::newRow("among others")
            << "--proxy-server=http://p:3128 --remote-debugging-port=1 --lang=fr"
            << "--proxy-server=http://p:3128 --lang=fr";
        QTest::newRow("tabs and runs of blanks") << "\t--lang=fr   --remote-debugging-port=1\t"
                                                 << "--lang=fr";
        QTest::newRow("DevTools opened") << "--auto-open-devtools-for-tabs"
                                         << "";
        // Chromium takes one dash as two.
        QTest::newRow("a port, one dash") << "-remote-debugging-port=9334"
                                          << "";
        QTest::newRow("a pipe, one dash, among others") << "--lang=fr -remote-debugging-pipe"
                                                        << "--lang=fr";
        QTest::newRow("DevTools opened, one dash") << "-auto-open-devtools-for-tabs"
                                                   << "";
        // Qt WebEngine drops the quotes before Chromium reads the switches.
        QTest::newRow("quoted after the dashes") << "--\"remote-debugging-port=9222\""
                                                 << "";
        QTest::newRow("quoted whole") << "\"--remote-debugging-port=9222\""
                                      << "";
        // Quotes are taken out before the name is compared, wherever they stand, or a pair in the
        // middle of a word would hide the switch.
        QTest::newRow("an empty quote inside the name") << "--r\"\"emote-debugging-port=9222"
                                                        << "";
        QTest::newRow("a quoted pipe among others") << "--lang=fr \"-remote-debugging-pipe\""
                                                    << "--lang=fr";
    }
    void debuggingFlagsDropped()
    {
        QFETCH(QString, flags);
        QFETCH(QString, kept);
        // Starts as false, so that the function must set it; otherFlagsKept() starts from true to
        // prove that it is cleared as well.
        bool dropped = false;
        QCOMPARE(
            QString::fromStdString(pagehelper::DropDebuggingFlags(flags.toStdString(), dropped)),
            kept);
        QVERIFY(dropped);
    }
    // ...and the rest is left as the user set it.
    void otherFlagsKept_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::newRow("none") << "";
        QTest::newRow("a proxy") << "--proxy-server=http://p:3128";
        QTest::newRow("two") << "--lang=fr --force-device-scale-factor=2";
        // The name decides, not the value after the equals sign.
        QTest::newRow("a value naming debugging") << "--user-agent=remote-debugging";
        QTest::newRow("one dash, another switch") << "-lang=fr";
        // Without a dash the word is no switch and stays.
        QTest::newRow("a word that is no switch") << "remote-debugging-port=1";
        // Quotes are ignored only for the comparison; the text handed back still has them.
        QTest::newRow("a quoted value") << "--user-agent=\"Corvanite remote-debugging\"";
    }
    void otherFlagsKept()
    {
        QFETCH(QString, flags);
        bool dropped = true;
        QCOMPARE(
            QString::fromStdString(pagehelper::DropDebuggingFlags(flags.toStdString(), dropped)),
            flags);
        QVERIFY(!dropped);
    }
    // Chromium's switches for the page: the user's stay, in their order, and
    // V8 runs without its JIT whatever V8 flags the user adds.
    void chromiumSwitches_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("switches");
        QTest::newRow("none")
            << ""
            << "--no-unsandboxed-zygote --disable-dev-shm-usage --js-flags=--jitless";
        // The player's own switches come after the user's, and the V8 flags close the line.
        QTest::newRow("the user's, first") << "--lang=fr --force-device-scale-factor=2"
                                           << "--lang=fr --force-device-scale-factor=2 "
                                              "--no-unsandboxed-zygote --disable-dev-shm-usage "
                                              "--js-flags=--jitless";
        // Everything for V8 goes into one switch, as Chromium would keep just the last of several.
        // A tab joins the flags because a space would end the switch.
        QTest::newRow("the user's V8 flags, joined with ours")
            << "--js-flags=--expose-gc"
            << "--no-unsandboxed-zygote --disable-dev-shm-usage --js-flags=--expose-gc\t--jitless";
        // V8 lets the later flag win, so --jitless has to be the last one.
        QTest::newRow("the JIT turned on again, before ours")
            << "--js-flags=--no-jitless"
            << "--no-unsandboxed-zygote --disable-dev-shm-usage --js-flags=--no-jitless\t--jitless";
        // Both V8 switches are lifted out of their places and their flags joined in the order
        // given, --a before --b; --lang=fr stays among the user's switches at the front.
        QTest::newRow("two V8 switches, in order, among others, runs of blanks")
            << "  --js-flags=--a  --lang=fr --js-flags=--b "
            << "--lang=fr --no-unsandboxed-zygote --disable-dev-shm-usage "
               "--js-flags=--a\t--b\t--jitless";
        QTest::newRow("a tab within a word, which Qt WebEngine leaves in it")
            << "--js-flags=--a\t--b"
            << "--no-unsandboxed-zygote --disable-dev-shm-usage --js-flags=--a\t--b\t--jitless";
        // An empty value adds nothing, so no stray tab comes before --jitless.
        QTest::newRow("an empty V8 switch")
            << "--js-flags="
            << "--no-unsandboxed-zygote --disable-dev-shm-usage --js-flags=--jitless";
        // Only a word that begins with the switch counts; inside another switch's value it is left
        // alone.
        QTest::newRow("a value naming V8's switch")
            << "--user-agent=--js-flags=x"
            << "--user-agent=--js-flags=x --no-unsandboxed-zygote --disable-dev-shm-usage "
               "--js-flags=--jitless";
    }
    void chromiumSwitches()
    {
        QFETCH(QString, flags);
        QFETCH(QString, switches);
        QCOMPARE(QString::fromStdString(pagehelper::ChromiumSwitches(flags.toStdString())),
                 switches);
    }
};

QTEST_APPLESS_MAIN(TstPageHelper)
#include "tst_pagehelper.moc"
