// "Kill a stuck player and play the next file": the real window opens an
// sftp address whose server takes the connection and never answers, waits
// 2 s (libvlc is stuck in its read), then opens a clip without Stop. Prints
// the time from that Open to the clip's first picture on screen (its first
// time change, ms), and the playback processes left after it.
// usage: dead_server CLIP
#include "CCorvaniteDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
    QApplication app(argc, argv);
    const QString clip = QString::fromLocal8Bit(argv[1]);
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost, 0))
        return 2;
    CCorvaniteDlg dlg;
    dlg.show();
    QElapsedTimer clock;
    qint64 pictureMs = -1;
    QObject::connect(&dlg.Playback(), &CPlaybackState::Changed, [&](corvanite::Changes) {
        if (clock.isValid() && pictureMs < 0 && dlg.Playback().Time() > 0) {
            pictureMs = clock.elapsed();
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        }
    });
    QTimer::singleShot(300, [&] {
        dlg.OpenAsDropped(QStringLiteral("sftp://127.0.0.1:%1/film.mkv").arg(silent.serverPort()));
    });
    QTimer::singleShot(2300, [&] {
        clock.start();
        dlg.OpenAsDropped(clip);
    });
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    // The playback processes below this one now.
    int players = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (children.open(QIODevice::ReadOnly))
            players += children.readAll().split(' ').count() - 1;
    }
    std::printf("%lld %d\n", static_cast<long long>(pictureMs), players);
    return pictureMs >= 0 ? 0 : 1;
}
