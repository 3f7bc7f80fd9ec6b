// "The worst UI wait during 10,000 opens": the real window, its player
// playing, is handed ten thousand opens as a media-controls client would send
// them (two clips in turn), the event loop running every hundred. Prints the
// longest single open on the UI thread and the largest gap of a 1 ms UI timer
// over the flood and the second after it (ms).
// usage: open_flood CLIP
#include "CCorvaniteDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
    QApplication app(argc, argv);
    const QString clips[] = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[1]) +
                                                                  QStringLiteral("#other")};
    CCorvaniteDlg dlg;
    dlg.show();
    double worstCall = 0;
    double worstGap = 0;
    QElapsedTimer gap;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (gap.isValid())
            worstGap = std::max(worstGap, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    QTimer::singleShot(1000, [&] {
        dlg.OpenAsDropped(clips[0]);
        tick.start(1);
    });
    QTimer::singleShot(2000, [&] {
        QElapsedTimer call;
        for (int i = 0; i < 10000; ++i) {
            call.start();
            dlg.OpenAsDropped(clips[i % 2]);
            worstCall = std::max(worstCall, call.nsecsElapsed() / 1e6);
            if (i % 100 == 0) {
                QCoreApplication::processEvents();
                gap.restart(); // what the loop waited on was this flood's own work
            }
        }
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    app.exec();
    std::printf("%.1f %.1f\n", worstCall, worstGap);
    return 0;
}
