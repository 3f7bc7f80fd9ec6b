// UTF-8 conversion, address detection, hex digits and the media title rule.
#include "log_lines.h"
#include "text.h"

#include <QtTest>

using namespace corvanite;

// Checks the text helpers against fixed tables of input and expected output. Qt Test pairs a slot
// with the slot of the same name ending in _data and runs it once per row, and QFETCH reads the
// row's columns by name and type. The inputs are QStrings, handed to the functions as UTF-16 code
// units, so rows can hold broken surrogates too. The two tests of repeated lines have no table:
// each drives one local object through a sequence, where the order of calls matters.
class TstText : public QObject
{
    Q_OBJECT
private slots:
    void utf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("ascii") << "/tmp/a b.mp4" << QByteArray("/tmp/a b.mp4");
        // U+00E9 needs two bytes: its bits split into 00011 and 101001, which gives C3 A9.
        QTest::newRow("e acute") << QString(QChar(0x00E9)) << QByteArray("\xC3\xA9");
        // Three bytes, the longest form for a single code unit: 0x786E splits into 0111, 100001
        // and 101110, giving E7 A1 AE.
        QTest::newRow("CJK") << QString(QChar(0x786E)) << QByteArray("\xE7\xA1\xAE");
        // U+1F3AC is held as the two units D83C DFAC. They must be joined before encoding into
        // four bytes; encoding each half by itself would give six.
        QTest::newRow("surrogate pair")
            << QString::fromUcs4(U"\U0001F3AC") << QByteArray("\xF0\x9F\x8E\xAC");
        // A high half at the very end has no unit after it to look at, and becomes U+FFFD (EF BF
        // BD).
        QTest::newRow("lone high") << QString(QChar(0xD83C)) << QByteArray("\xEF\xBF\xBD");
        // Only the stray half is replaced, and the letter after it survives. The expected literal
        // is in two parts because a hex escape takes every hex digit that follows, and 'a' is one.
        QTest::newRow("lone low then a") << (QString(QChar(0xDF00)) + "a")
                                         << QByteArray("\xEF\xBF\xBD"
                                                       "a");
    }
    void utf8()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::string out = WideToUtf8(text.toStdU16String());
        QCOMPARE(QByteArray::fromStdString(out), bytes);
    }

    void scheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isUrl");
        QTest::newRow("http") << "http://127.0.0.1:8080/a.ts" << true;
        QTest::newRow("https") << "https://host/x" << true;
        QTest::newRow("mms") << "mms://media.example.org/live" << true;
        QTest::newRow("rtsp") << "rtsp://cam/stream" << true;
        QTest::newRow("rtmp") << "rtmp://host/app" << true;
        // What follows the two slashes does not matter to the rule, here an '@'.
        QTest::newRow("udp") << "udp://@239.0.0.1:1234" << true;
        QTest::newRow("dvd") << "dvd:///dev/sr0" << true;
        QTest::newRow("file") << "file:///tmp/x.mp4" << true;
        // Plus, dot, minus and digits may stand in a scheme after its first letter.
        QTest::newRow("plus dot minus") << "a+b.c-d://x" << true;
        QTest::newRow("absolute path") << "/home/u/video.mp4" << false;
        // This holds "://", so looking for that alone would not do: the slash in front of it
        // cannot be part of a scheme.
        QTest::newRow("colon in path") << "/tmp/a://b" << false;
        QTest::newRow("relative with colon") << "clip:1.mp4" << false;
        // A drive letter looks like a scheme of one letter; only the missing "//" tells them
        // apart.
        QTest::newRow("windows drive") << "C:\\video.mp4" << false;
        QTest::newRow("digit first") << "1http://x" << false;
        QTest::newRow("no slashes") << "http:x" << false;
        // Blanks are not trimmed before the check.
        QTest::newRow("leading blank") << " http://x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void scheme()
    {
        QFETCH(QString, text);
        QFETCH(bool, isUrl);
        QCOMPARE(HasUrlScheme(text.toStdU16String()), isUrl);
    }

    // Digits of either case, and the characters just outside each range.
    void hexDigits_data()
    {
        QTest::addColumn<char>("c");
        QTest::addColumn<int>("value");
        // Rows are named by character code, as '\0' and '\xff' have no printable form. The cast
        // makes the last one 255 where a plain char is signed and would give -1.
        for (const auto& [c, value] : std::initializer_list<std::pair<char, int>>{{'0', 0},
                                                                                  {'9', 9},
                                                                                  {'a', 10},
                                                                                  {'f', 15},
                                                                                  {'A', 10},
                                                                                  {'F', 15},
                                                                                  {'/', -1},
                                                                                  {':', -1},
                                                                                  {'`', -1},
                                                                                  {'g', -1},
                                                                                  {'@', -1},
                                                                                  {'G', -1},
                                                                                  {'\0', -1},
                                                                                  {'\xff', -1}})
            QTest::addRow("%d", int(static_cast<unsigned char>(c))) << c << value;
    }
    void hexDigits()
    {
        QFETCH(char, c);
        QFETCH(int, value);
        QCOMPARE(corvanite::HexDigitValue(c), value);
    }

    void title_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const QString p80 = QString(80, 'a');
        // One unit over the limit: the leading 'b' is dropped and three dots take its place, so
        // the title is longer than the text it came from.
        const QString p81 = "b" + QString(80, 'a');
        // The letters run in a cycle of 26, so a cut one place off gives a different string, which
        // a run of equal letters would hide.
        QString p200;
        for (int i = 1; i <= 200; ++i)
            p200 += QChar('A' + i % 26);
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("80 unchanged") << p80 << p80;
        QTest::newRow("81 cut") << p81 << "..." + QString(80, 'a');
        // mid() counts from 0, so mid(120) is the 121st to the 200th unit, 80 in all.
        QTest::newRow("200 keeps 121..200") << p200 << "..." + p200.mid(120);
        // 79 'x', one pair, 'y': 82 code units; the cut falls before the pair.
        const QString pair = QString::fromUcs4(U"\U0001F3AC");
        // Of 82 units the last 80 start at index 2, which leaves 77 'x', the pair and 'y'.
        const QString astral = QString(79, 'x') + pair + "y";
        QTest::newRow("pair kept whole") << astral << "..." + QString(77, 'x') + pair + "y";
        // The expected title has an unpaired low half after the dots: the limit counts code units
        // and does not move to keep a pair together.
        const QString splitting = "x" + pair + QString(79, 'y');
        // 'x', one pair, 79 'y': the last 80 code units start at the low half.
        QTest::newRow("cut splits pair")
            << splitting << "..." + QString(pair[1]) + QString(79, 'y');
    }
    void title()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        const std::u16string out = MediaTitle(text.toStdU16String());
        QCOMPARE(QString::fromStdU16String(out), title);
        // 83 is the three dots and the 80 units kept.
        QVERIFY(out.size() <= 83);
    }

    // What a playback process tells is shown without what would act on a
    // terminal, break a line or turn the text round; ordinary names of any
    // script pass as they are.
    void shownText_data()
    {
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("shown");
        // What it must take out.
        QTest::newRow("right-to-left override")
            << QString::fromUtf16(u"clip\u202Egnp.exe") << "clipgnp.exe";
        // The marks go with nothing put in their place, so the letters close up.
        QTest::newRow("every embedding, override and isolate")
            << QString::fromUtf16(u"a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i")
            << "abcdefghi";
        // Line breaks turn into spaces instead of vanishing, which keeps the words apart.
        QTest::newRow("a line feed and a carriage return") << "first\nsecond\rthird"
                                                           << "first second third";
        // Only ESC and BEL are taken out; the printable rest of the sequence stays as harmless
        // text.
        QTest::newRow("a terminal's title sequence") << "\x1b]0;owned\x07name"
                                                     << "]0;ownedname";
        // The length 9 is given because the NUL at index 1 would otherwise end the string there.
        // U+0085 is dropped like the other controls, not turned into a space.
        QTest::newRow("NUL, DEL and C1 controls")
            << QString::fromUtf16(u"a\u0000b\u007Fc\u0085d\u009Be", 9) << "abcde";
        // What it must let through.
        QTest::newRow("a plain name") << "Holiday 2026 (1).mp4"
                                      << "Holiday 2026 (1).mp4";
        QTest::newRow("Hebrew, which is right to left by itself")
            << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD.mp3")
            << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD.mp3");
        QTest::newRow("Chinese and an emoji") << QString::fromUtf16(u"\u7535\u5F71 \U0001F3AC.mkv")
                                              << QString::fromUtf16(u"\u7535\u5F71 \U0001F3AC.mkv");
        // Percent escapes are shown as they came, not decoded.
        QTest::newRow("an address") << "http://127.0.0.1:8080/a%20b.ts?x=1&y=2"
                                    << "http://127.0.0.1:8080/a%20b.ts?x=1&y=2";
        QTest::newRow("empty") << QString() << QString();
    }
    void shownText()
    {
        QFETCH(QString, told);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdU16String(ShownText(told.toStdU16String())), shown);
    }

    // A log line that repeats passes once, then as its count at the 10th,
    // 100th and 1000th time; other lines pass as they come.
    void repeatedLinesCollapse()
    {
        corvanite::RepeatedLines lines;
        QStringList shown;
        for (int i = 1; i <= 1000; ++i) {
            const std::string out = lines.Take("no audio device");
            // An empty result means the line is held back.
            if (!out.empty())
                shown << QString::fromStdString(out);
            // Other lines come in between to show that the count belongs to the text, not to an
            // unbroken run of it.
            if (i == 3 || i == 500) {
                const std::string other = "other " + std::to_string(i);
                shown << QString::fromStdString(lines.Take(other));
            }
        }
        QCOMPARE(shown,
                 QStringList({"no audio device", "other 3", "no audio device (repeated 10 times)",
                              "no audio device (repeated 100 times)", "other 500",
                              "no audio device (repeated 1000 times)"}));
    }
    // Lines that never repeat (they carry a time) are bounded in memory: past
    // the capacity the counts start afresh, and every new line still passes.
    void repeatedLinesForgetPastCapacity()
    {
        corvanite::RepeatedLines lines(4);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(lines.Take(std::to_string(i)), std::to_string(i));
        // The last line is still remembered, so it counts as a repeat.
        QCOMPARE(lines.Take("9"), std::string());
        // Four more texts besides "9" make five, over the capacity of 4, so its count is gone and
        // it passes as new.
        for (int i = 0; i < 4; ++i)
            lines.Take("x" + std::to_string(i));
        QCOMPARE(lines.Take("9"), std::string("9"));
    }
};

// No application object is made: these tests need no event loop.
QTEST_APPLESS_MAIN(TstText)
#include "tst_text.moc"
