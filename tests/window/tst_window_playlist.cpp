// Playlist files on real libvlc, opened in the window as a user would: their
// items play in order, and the window names the item that plays. Nothing
// here bounds a time.
#include "loopback_http_server.h"
#include "test_support.h"
#include "text.h"
#include "vlc_window_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace windowtest;
using testsupport::MediaPath;

class TstWindowPlaylist : public QObject, public VlcWindow
{
    Q_OBJECT

private slots:
    void init()
    {
        Show();
        QVERIFY(m_dlg);
        QVERIFY(m_dir.isValid());
        m_seen.clear();
        // Every item the window names: the list, then each that plays.
        connect(&m_dlg->Playback(), &CPlaybackState::Changed, this, [this](corvanite::Changes c) {
            if (c & corvanite::kTrackChanged)
                m_seen << m_dlg->Playback().Address();
        });
    }
    void cleanup() { m_dlg.reset(); }

    // $SHORT, $CLIP: local clips (2 and 4 s); $HTTP: the loopback server.
    // played: what the window names in turn (the list first); end: the time
    // text once it has ended.
    void playsItemsInOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<QString>("end");
        QTest::newRow("m3u of two clips")
            << "two.m3u" << QByteArray("#EXTM3U\n#EXTINF:2,Short\n$SHORT\n$CLIP\n")
            << QStringList{"$LIST", "$SHORT", "$CLIP"} << "[00:00:04/00:00:04]";
        QTest::newRow("pls naming a stream")
            << "radio.pls"
            << QByteArray("[playlist]\nNumberOfEntries=1\nFile1=$HTTP/clip.mp4\nTitle1=Radio\n")
            << QStringList{"$LIST", "$HTTP/clip.mp4"} << "[00:00:04/00:00:04]";
        QTest::newRow("xspf of two clips")
            << "two.xspf"
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                          "<track><location>file://$SHORT</location></track>"
                          "<track><location>file://$CLIP</location></track>"
                          "</trackList></playlist>\n")
            << QStringList{"$LIST", "$SHORT", "$CLIP"} << "[00:00:04/00:00:04]";
        // Served: its local file is refused, as a redirect to one is.
        QTest::newRow("network m3u naming a local file")
            << "$HTTP/list.m3u" << QByteArray("#EXTM3U\nfile://$SHORT\n$HTTP/clip.mp4\n")
            << QStringList{"$LIST", "$HTTP/clip.mp4"} << "[00:00:04/00:00:04]";
        QTest::newRow("network m3u of local files only")
            << "$HTTP/list.m3u" << QByteArray("#EXTM3U\nfile://$SHORT\nfile://$CLIP\n")
            << QStringList{"$LIST"} << "[00:00:00/00:00:00]";
        QTest::newRow("empty m3u") << "empty.m3u" << QByteArray("#EXTM3U\n") << QStringList{"$LIST"}
                                   << "[00:00:00/00:00:00]";
        // Skipped at once: a list being walked (no end of opening itself),
        // and files that are not there (a long list walked in moments).
        QTest::newRow("m3u naming itself")
            << "self.m3u" << QByteArray("$LIST\n$LIST\n$SHORT\n$LIST\n")
            << QStringList{"$LIST", "$SHORT"} << "[00:00:02/00:00:02]";
        // $OTHER: other.m3u, which names this list and then the 4 s clip (a
        // list within a list is walked in place).
        QTest::newRow("two m3u naming each other")
            << "one.m3u" << QByteArray("$OTHER\n$SHORT\n")
            << QStringList{"$LIST", "$CLIP", "$SHORT"} << "[00:00:02/00:00:02]";
        QByteArray gone;
        for (int i = 0; i < 100000; ++i)
            gone += "$DIR/gone-" + QByteArray::number(i) + ".mp4\n";
        QTest::newRow("100,000 files not there, then a clip")
            << "gone.m3u" << gone + "$SHORT\n"
            << QStringList{"$LIST", "$SHORT"} << "[00:00:02/00:00:02]";
        QTest::newRow("m3u naming a device and a folder")
            << "odd.m3u" << QByteArray("/dev/zero\n$DIR/\n$SHORT\n")
            << QStringList{"$LIST", "$SHORT"} << "[00:00:02/00:00:02]";
    }
    void playsItemsInOrder()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, list);
        QFETCH(QStringList, played);
        QFETCH(QString, end);
        LoopbackHttpServer server;
        server.addFile("/clip.mp4", testsupport::ReadFile(MediaPath("clip.mp4")), "video/mp4");
        const QString listName = Expand(file, server);
        const QString other = m_dir.filePath("other.m3u");
        QVERIFY(WriteFile(other, (listName + "\n" + MediaPath("clip.mp4") + "\n").toUtf8()));
        const QByteArray listText = Expand(QString::fromUtf8(list), server)
                                        .replace("$LIST", listName)
                                        .replace("$OTHER", other)
                                        .toUtf8();
        if (listName.startsWith("http:"))
            server.addFile("/list.m3u", listText, "audio/x-mpegurl");
        else
            QVERIFY(WriteFile(listName, listText));
        QStringList expected;
        for (const QString& item : played)
            expected << (item == "$LIST" ? listName : Expand(item, server));

        // A list within the list is named as an item, or not, as libvlc has
        // read it by then; either way its items follow in place.
        const auto seen = [this, &other] {
            QStringList items = m_seen;
            items.removeAll(other);
            return items.join(" | ");
        };
        Open(listName);
        QTRY_COMPARE_WITH_TIMEOUT(seen(), expected.join(" | "), 20000);
        QCOMPARE(GroupTitle(W()), Title(expected.last()));
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()), end, 20000);
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped);
        // Nothing more follows.
        QTest::qWait(1500);
        QCOMPARE(seen(), expected.join(" | "));
        QCOMPARE(TimeText(W()), end);
    }

    // While an item plays, the window shows it: its length and time.
    void showsTheItemPlaying()
    {
        const QString listName = m_dir.filePath("two.m3u");
        QVERIFY(WriteFile(listName,
                          (MediaPath("short.mp4") + "\n" + MediaPath("clip.mp4") + "\n").toUtf8()));
        Open(listName);
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()).right(10), QString("/00:00:02]"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        QCOMPARE(m_dlg->Playback().Address(), MediaPath("short.mp4"));
        QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()).right(10), QString("/00:00:04]"), 20000);
        QCOMPARE(m_dlg->Playback().Address(), MediaPath("clip.mp4"));
        QCOMPARE(m_dlg->Playback().Length() / 100, MediaTime(4000 / 100));
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Playing,
                                  20000);
    }

    // Stop stops the list: the next item does not start.
    void stopStopsTheList()
    {
        const QString listName = m_dir.filePath("two.m3u");
        QVERIFY(WriteFile(listName,
                          (MediaPath("short.mp4") + "\n" + MediaPath("clip.mp4") + "\n").toUtf8()));
        Open(listName);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        const QStringList seen = m_seen;
        QTest::qWait(3000); // past the first item's end
        QCOMPARE(m_seen, seen);
        QCOMPARE(m_dlg->Playback().Status(), corvanite::PlaybackStatus::Stopped);
        QCOMPARE(m_dlg->Playback().Time(), MediaTime(-1));
    }

    // Play after the end, or after a stop, plays the list from its start:
    // its first item is named again.
    void playStartsTheListAgain_data()
    {
        QTest::addColumn<bool>("stopFirst");
        QTest::newRow("after the end") << false;
        QTest::newRow("after a stop") << true;
    }
    void playStartsTheListAgain()
    {
        QFETCH(bool, stopFirst);
        const QString listName = m_dir.filePath("one.m3u");
        QVERIFY(WriteFile(listName, (MediaPath("short.mp4") + "\n").toUtf8()));
        Open(listName);
        const QStringList once{listName, MediaPath("short.mp4")};
        QTRY_COMPARE_WITH_TIMEOUT(m_seen, once, 20000);
        if (stopFirst) {
            QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
            QTest::mouseClick(Child<QPushButton>(W(), "m_btnStop"), Qt::LeftButton);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(TimeText(W()), QString("[00:00:02/00:00:02]"), 20000);
        }
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnPlay"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_seen.join(" | "),
                                  (once + QStringList{MediaPath("short.mp4")}).join(" | "), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(ElapsedSeconds(W()) >= 1, 20000);
        QCOMPARE(GroupTitle(W()), Title(MediaPath("short.mp4")));
    }

private:
    static bool WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QString Expand(QString text, const LoopbackHttpServer& server) const
    {
        return text.replace("$SHORT", MediaPath("short.mp4"))
            .replace("$CLIP", MediaPath("clip.mp4"))
            .replace("$HTTP", server.url(""))
            .replace("$DIR", m_dir.path())
            .replace(QRegularExpression("^([a-z0-9]+\\.(m3u|pls|xspf))$"), m_dir.path() + "/\\1");
    }
    static QString Title(const QString& media)
    {
        return QString::fromStdU16String(corvanite::MediaTitle(media.toStdU16String()));
    }
    void Open(const QString& media)
    {
        if (media.startsWith("http:")) {
            AnswerStreamDialog(media, true);
            MediaAction(W(), 2)->trigger();
        } else {
            OpenClip(media);
        }
    }

    QTemporaryDir m_dir;
    QStringList m_seen;
};

QTEST_MAIN(TstWindowPlaylist)
#include "tst_window_playlist.moc"
