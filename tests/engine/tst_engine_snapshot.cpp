// Snapshots of real libvlc's picture, onto a disk that cannot take them: the target is
// either as it was, byte for byte, or holds the whole new picture, and no
// other file is left in its folder. Runs in a mount namespace of its own
// (unshare -rm), where it mounts small tmpfs folders: a full one, a
// read-only one.
#include "CMediaEngine.h"
#include "engine_picture.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <sys/stat.h>

using testsupport::MediaPath;

namespace {

// Every file in a folder, by name, with its bytes and mode.
using Listing = QMap<QString, QPair<QByteArray, uint>>;
Listing List(const QString& folder)
{
    Listing files;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st = {};
        ::lstat(QFile::encodeName(info.filePath()).constData(), &st);
        files.insert(info.fileName(), {testsupport::ReadFile(info.filePath()), uint(st.st_mode)});
    }
    return files;
}

bool Mount(const QStringList& args)
{
    QProcess mount;
    mount.start(QStringLiteral("mount"), args);
    return mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
           mount.exitCode() == 0;
}

// Fills the file system holding folder until it takes no byte more.
void FillUp(const QString& folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    QFile one(folder + QStringLiteral("/one-more"));
    QVERIFY(one.open(QIODevice::WriteOnly));
    QVERIFY(one.write("x") != 1 || !one.flush());
    one.close();
    one.remove();
}

} // namespace

class TstEngineSnapshot : public QObject
{
    Q_OBJECT
    QWidget* m_video = nullptr;
    std::unique_ptr<CMediaEngine> m_engine;
    QTemporaryDir m_root;
    QString m_mounted; // the row's tmpfs, unmounted after the row

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_video = new QWidget;
        m_video->setAttribute(Qt::WA_NativeWindow);
        m_video->resize(320, 240);
        m_video->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_video));
    }
    // The namespace's mounts go with it, but their mount points stay on the
    // real disk, where the folder's removal could not take them while
    // mounted: each row's is unmounted and removed here, in the namespace.
    void cleanup()
    {
        m_engine.reset();
        if (m_mounted.isEmpty())
            return;
        QCOMPARE(QProcess::execute(QStringLiteral("umount"), {m_mounted}), 0);
        QVERIFY(QDir(m_mounted).removeRecursively());
        m_mounted.clear();
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        delete m_video;
    }

    void diskKeepsItsState_data()
    {
        QTest::addColumn<QString>("disk");  // "", "full" or "read-only"
        QTest::addColumn<bool>("existing"); // the target exists before
        QTest::addColumn<bool>("playing");  // a picture to take
        QTest::addColumn<bool>("lands");    // the new picture replaces the target
        QTest::newRow("new name") << "" << false << true << true;
        QTest::newRow("over an existing file") << "" << true << true << true;
        QTest::newRow("nothing playing, new name") << "" << false << false << false;
        QTest::newRow("nothing playing, existing file") << "" << true << false << false;
        QTest::newRow("full disk, new name") << "full" << false << true << false;
        QTest::newRow("full disk, existing file") << "full" << true << true << false;
        QTest::newRow("read-only folder, new name") << "read-only" << false << true << false;
        QTest::newRow("read-only folder, existing file") << "read-only" << true << true << false;
    }
    void diskKeepsItsState()
    {
        QFETCH(QString, disk);
        QFETCH(bool, existing);
        QFETCH(bool, playing);
        QFETCH(bool, lands);
        const QString folder = m_root.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // A tmpfs of its own: what the row does to it stays in it.
        QVERIFY(Mount({"-t", "tmpfs", "-o", "size=256k", "tmpfs", folder}));
        m_mounted = folder;
        const QString target = folder + QStringLiteral("/shot.png");
        if (existing) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.write("the old picture, which must stay whole") > 0);
            old.close();
            QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }
        if (disk == QLatin1String("full"))
            FillUp(folder);
        if (disk == QLatin1String("read-only"))
            QVERIFY(Mount({"-o", "remount,ro", folder}));
        const Listing before = List(folder);

        m_engine = std::make_unique<CMediaEngine>();
        m_engine->SetHwnd(static_cast<NativeWindowId>(m_video->winId()));
        if (playing) {
            const std::u16string clip = MediaPath(QStringLiteral("clip.mp4")).toStdU16String();
            m_engine->OpenMedia(clip.c_str());
            m_engine->Play();
            QTRY_VERIFY_WITH_TIMEOUT(m_engine->GetTime() > 500, 20000);
        }
        // What the window hands over: the picture shown, or, with nothing
        // shown, nothing the engine would write.
        const std::string png = playing ? enginetest::PictureAsPng(*m_engine) : std::string();
        QVERIFY(png.empty() != playing);
        m_engine->TakeSnapshot(target.toStdU16String(), png);
        // The engine's release waits for the snapshot, which runs before it.
        m_engine.reset();

        const Listing after = List(folder);
        if (!lands) {
            QCOMPARE(after, before);
        } else {
            QCOMPARE(after.keys(), QStringList({"shot.png"}));
            QImage image;
            QVERIFY(image.loadFromData(after.value("shot.png").first, "PNG"));
            QCOMPARE(image.size(), QSize(640, 480));
            if (existing) // who may read it is kept
                QCOMPARE(after.value("shot.png").second & 0777,
                         before.value("shot.png").second & 0777);
        }
    }
};

CORVANITE_TEST_MAIN(TstEngineSnapshot)
#include "tst_engine_snapshot.moc"
