// Whatever a careless client sends, in any order: a seeded random run of the
// window's own handlers (where the buttons and the desktop's media controls
// land) over good, broken, endless and missing media, on real libvlc. The
// player must neither crash nor hang, and must still play a clip afterwards.
// Built with AddressSanitizer and ThreadSanitizer too; a failing run prints
// its seed (CORVANITE_RANDOM_SEED=N runs that one alone).
#include "test_support.h"
#include "vlc_window_fixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <limits>

using namespace windowtest;
using testsupport::MediaPath;

// A seed fixes both the noise file's bytes and the sequence of calls, since one generator draws
// them all; how the player's own threads interleave with the calls still varies from run to run.
// The calls themselves check nothing: a crash or hang ends the run by itself, and the clip opened
// at the end shows whether the window still plays.
class TstWindowRandom : public QObject, public VlcWindow
{
    Q_OBJECT

private slots:
    void init() { Show(); }
    void cleanup() { m_dlg.reset(); }

    void randomCallsNeverCrash_data()
    {
        QTest::addColumn<quint32>("seed");
        // The fixed rows are skipped when the variable is set. Text that does not parse as an int,
        // or is too large for one, reads as seed 0.
        if (qEnvironmentVariableIsSet("CORVANITE_RANDOM_SEED")) {
            QTest::newRow("given")
                << quint32(qEnvironmentVariableIntValue("CORVANITE_RANDOM_SEED"));
            return;
        }
        for (quint32 seed : {1u, 2u, 3u, 4u, 5u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomCallsNeverCrash()
    {
        QFETCH(quint32, seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The file object closes on return, so the bytes are flushed to disk before the player can
        // be given the path.
        const auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName()
                                                                                  : QString();
        };
        // The noise is drawn first and the calls after it. One more draw anywhere, or another
        // noise size, changes what every known seed replays.
        QRandomGenerator random(seed);
        QByteArray noise(64 * 1024, '\0');
        for (char& c : noise)
            c = char(random.bounded(256));
        QFile clip(MediaPath("clip.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray clipBytes = clip.readAll();
        // A seed picks from this list by index, so a new, removed or moved entry also changes its
        // run.
        const QStringList media{MediaPath("clip.mp4"),
                                MediaPath("long.mp4"),
                                write("empty.mp4", QByteArray()),
                                write("noise.mp4", noise),
                                write("cut.mp4", clipBytes.left(clipBytes.size() / 3)),
                                dir.path(),
                                dir.filePath("missing.mp4"),
                                QStringLiteral("/dev/zero"),
                                QStringLiteral("http://127.0.0.1:1/refused.mp4"),
                                QStringLiteral("http://[::1]:1/refused.ts")};
        // Besides ordinary positions come a negative one and both ends of the type, where adding
        // to or scaling a time would overflow.
        const MediaTime times[] = {0,
                                   1000,
                                   5000,
                                   -1,
                                   std::numeric_limits<MediaTime>::max(),
                                   std::numeric_limits<MediaTime>::min()};
        const int volumes[] = {0, 50, 100, -5, 1000, std::numeric_limits<int>::min()};
        // Declared outside the loop because the failure message reports it; it is 1000 by then.
        int call = 0;
        for (; call < 1000; ++call) {
            // The bound is exclusive: 0 to 6 are drawn, one for each case below. A new case needs
            // a larger bound too.
            switch (random.bounded(7)) {
            case 0:
                m_dlg->OnPlay();
                break;
            case 1:
                m_dlg->OnPause();
                break;
            case 2:
                m_dlg->OnStop();
                break;
            case 3:
                m_dlg->OpenAsDropped(media[random.bounded(media.size())]);
                break;
            case 4:
                m_dlg->SeekAsUser(times[random.bounded(int(std::size(times)))]);
                break;
            case 5:
                m_dlg->SetVolumeAsUser(volumes[random.bounded(int(std::size(volumes)))]);
                break;
            case 6:
                QTest::qWait(int(random.bounded(30)));
                break;
            }
            // Pending events are handled on calls 0, 10, 20 and so on, so that handlers also run
            // in bursts with events still queued.
            if (call % 10 == 0)
                QCoreApplication::processEvents();
        }
        // Still a player: a clip opened now plays.
        m_dlg->OpenAsDropped(MediaPath("clip.mp4"));
        QVERIFY2(QTest::qWaitFor([&] { return ElapsedSeconds(W()) >= 1; }, 30000),
                 qPrintable(
                     QString("seed %1: the clip did not play after %2 calls").arg(seed).arg(call)));
    }
};

CORVANITE_TEST_MAIN(TstWindowRandom)
#include "tst_window_random.moc"
