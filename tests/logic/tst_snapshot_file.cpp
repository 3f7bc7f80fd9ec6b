// Putting a snapshot in place: the file beside the target is never readable
// by anyone the target does not let read it, from the moment it exists; the
// target ends whole or as it was.
#include "snapshot_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A whole PNG as IsWholePng reads one: the signature, bytes, the IEND chunk.
QByteArray Png(int size)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += QByteArray(size, 'p');
    png += QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

bool Put(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every file made in folder while it runs, with its mode as soon as it is
// seen (inotify's IN_CREATE).
class Watch
{
public:
    explicit Watch(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        m_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(m_fd, m_folder.constData(), IN_CREATE);
        m_thread = std::thread([this] { Run(); });
    }
    ~Watch()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    QList<QPair<QByteArray, mode_t>> Seen()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seen;
    }
    bool Missed() const { return m_missed; }

private:
    void Run()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const bool last = m_stop; // what was made before the stop is read
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) {
                if (last)
                    return;
                std::this_thread::yield();
                continue;
            }
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0) {
                    const QByteArray name(event->name);
                    struct stat info = {};
                    const QByteArray path = m_folder + '/' + name;
                    // Gone already (renamed): seen too late to tell.
                    if (::stat(path.constData(), &info) == 0)
                        m_seen.append({name, mode_t(info.st_mode & 07777)});
                    else
                        m_missed = true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
    const QByteArray m_folder;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    bool m_missed = false;
    QList<QPair<QByteArray, mode_t>> m_seen;
    std::thread m_thread;
};

} // namespace

class TstSnapshotFile : public QObject
{
    Q_OBJECT

private slots:
    void placedWithTheTargetsMode_data()
    {
        QTest::addColumn<int>("existing"); // the target's mode, or -1: none
        QTest::addColumn<int>("expected"); // the placed picture's
        QTest::newRow("new target") << -1 << 0600;
        QTest::newRow("0600 target") << 0600 << 0600;
        QTest::newRow("0640 target") << 0640 << 0640;
        QTest::newRow("0644 target") << 0644 << 0644;
        QTest::newRow("0400 target") << 0400 << 0400;
    }
    void placedWithTheTargetsMode()
    {
        QFETCH(int, existing);
        QFETCH(int, expected);
        QTemporaryDir pictures;
        const QString target = pictures.filePath("shot.png");
        const QByteArray png = Png(32 << 20);
        bool placed = false;
        QList<QPair<QByteArray, mode_t>> seen;
        // Again if the watch looked only after the rename (a loaded machine).
        for (int attempt = 0; attempt < 5; ++attempt) {
            QFile::remove(target);
            if (existing >= 0)
                QVERIFY(Put(target, "the old picture", mode_t(existing)));
            Watch watch(pictures.path());
            placed =
                corvanite::PlacePicture(png.toStdString(), QFile::encodeName(target).toStdString());
            seen = watch.Seen();
            if (!watch.Missed())
                break;
        }
        QVERIFY(placed);
        // The file beside the target, as soon as it existed.
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].first.startsWith(".shot.png.") && seen[0].first.endsWith(".part"));
        QVERIFY2((seen[0].second & ~mode_t(expected)) == 0,
                 qPrintable(QString::number(seen[0].second, 8)));
        QCOMPARE(ModeOf(target), mode_t(expected));
        QFile placedFile(target);
        QVERIFY(placedFile.open(QIODevice::ReadOnly));
        QCOMPARE(placedFile.readAll(), png);
        QCOMPARE(QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"shot.png"});
    }

    // What is not put in place leaves the target as it was, and nothing
    // beside it.
    void notPlaced_data()
    {
        QTest::addColumn<QByteArray>("picture"); // empty: none
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("no picture") << QByteArray() << false;
        QTest::newRow("a picture cut short") << Png(1000).chopped(5) << false;
        QTest::newRow("not a PNG") << QByteArray(2000, 'x') << false;
        QTest::newRow("a read-only folder") << Png(1000) << true;
    }
    void notPlaced()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, readOnly);
        if (readOnly && ::geteuid() == 0)
            QSKIP("root writes in a read-only folder (the engine's tests mount a read-only disk)");
        QTemporaryDir pictures;
        const QString target = pictures.filePath("shot.png");
        QVERIFY(Put(target, "the old picture", 0644));
        if (readOnly)
            QVERIFY(::chmod(QFile::encodeName(pictures.path()).constData(), 0500) == 0);
        QVERIFY(!corvanite::PlacePicture(picture.toStdString(),
                                         QFile::encodeName(target).toStdString()));
        ::chmod(QFile::encodeName(pictures.path()).constData(), 0700);
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the old picture"));
        QCOMPARE(QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"shot.png"});
    }

    // The target the user was asked about, swapped before the picture is
    // placed: what is no plain file is refused and stays as it is (a link
    // stays a link), and nothing is left beside it...
    void swappedTargetRefused_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::newRow("a link to the null device") << "link:/dev/null";
        QTest::newRow("a link to a plain file") << "link:$DIR/other.png";
        QTest::newRow("a dangling link") << "link:$DIR/nowhere.png";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to a FIFO") << "link:$DIR/fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a folder") << "link:$DIR";
    }
    void swappedTargetRefused()
    {
        QFETCH(QString, swap);
        QTemporaryDir pictures;
        QVERIFY(Put(pictures.filePath("other.png"), "another file", 0644));
        QVERIFY(::mkfifo(QFile::encodeName(pictures.filePath("fifo")).constData(), 0600) == 0);
        const QString target = pictures.filePath("shot.png");
        if (swap.startsWith("link:"))
            QVERIFY(QFile::link(swap.mid(5).replace("$DIR", pictures.path()), target));
        else if (swap == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkdir(target));
        const QFileInfo before(target);
        const QString linkedTo = before.symLinkTarget();
        QVERIFY(!corvanite::PlacePicture(Png(1000).toStdString(),
                                         QFile::encodeName(target).toStdString()));
        const QFileInfo after(target);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.symLinkTarget(), linkedTo);
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(Read(pictures.filePath("other.png")), QByteArray("another file"));
        QVERIFY(QDir(pictures.path())
                    .entryList(QDir::Hidden | QDir::Files | QDir::System)
                    .filter(".part")
                    .isEmpty());
    }
    // ...while a plain file or a missing name takes the picture.
    void plainOrMissingTargetTaken_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("a plain file") << true;
        QTest::newRow("a missing name") << false;
    }
    void plainOrMissingTargetTaken()
    {
        QFETCH(bool, existing);
        QTemporaryDir pictures;
        const QByteArray png = Png(1000);
        const QString target = pictures.filePath("shot.png");
        if (existing)
            QVERIFY(Put(target, "the old picture", 0644));
        QVERIFY(
            corvanite::PlacePicture(png.toStdString(), QFile::encodeName(target).toStdString()));
        QCOMPARE(Read(target), png);
        QCOMPARE(QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"shot.png"});
    }
};

QTEST_GUILESS_MAIN(TstSnapshotFile)
#include "tst_snapshot_file.moc"
