// The playback process's private folder: the user's alone, and those of a
// program that died without removing them are removed by the next.
#include "private_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Makes and removes private folders under a temporary directory that takes the place of the user's
// runtime directory. QtTest calls initTestCase once before the other slots, and it points
// XDG_RUNTIME_DIR at m_runtime, on which they rely. The directory goes with the test object.
class TstPrivateFolder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_runtime;

    // Gives the id of a process that has ended. The waitpid call matters: until the child is
    // reaped it stays a zombie and its id still counts as existing. _exit ends the child without
    // running the exit handlers it inherited from the test.
    static pid_t DeadPid()
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    void madeForThisUserAlone()
    {
        const QString folder = QString::fromStdString(corvanite::MakePrivateFolder());
        QVERIFY(folder.startsWith(m_runtime.path() + "/corvanite-play-" +
                                  QString::number(getpid()) + '-'));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0700u);
        // With a file inside, RemovePrivateFolder has to delete a folder that is not empty.
        QVERIFY(QFile(folder + "/snapshot-1.png").open(QIODevice::WriteOnly));
        corvanite::RemovePrivateFolder(folder.toStdString());
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Only a folder of ours named after a process that no longer runs goes.
    void staleFoldersGo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a dead program's")
            << QString("corvanite-play-%1-abcdef").arg(DeadPid()) << true;
        QTest::newRow("this program's")
            << QString("corvanite-play-%1-abcdef").arg(getpid()) << false;
        // The parent is a live process other than the one making the call.
        QTest::newRow("a running program's")
            << QString("corvanite-play-%1-abcdef").arg(getppid()) << false;
        QTest::newRow("not ours") << QString("corvanite-page-%1-abcdef").arg(DeadPid()) << false;
        QTest::newRow("no pid") << QString("corvanite-play-abcdef") << false;
    }
    void staleFoldersGo()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        const QString folder = m_runtime.filePath(name);
        QVERIFY(QDir().mkpath(folder + "/inside"));
        corvanite::RemoveStalePrivateFolders();
        QCOMPARE(!QFileInfo::exists(folder), removed);
        // Folders expected to stay are cleared here, so the next row starts without them.
        QDir(folder).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TstPrivateFolder)
#include "tst_private_folder.moc"
