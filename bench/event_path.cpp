// The event path inside the real window on real libvlc: the UI-thread cost of
// one position refresh, and the largest gap the UI event loop shows while a
// clip plays. usage: event_path CLIP
#include "CCorvaniteDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Times every queued call the window runs: the position refreshes that the
// engine's events hand to the UI thread.
class TimingApp : public QApplication
{
public:
    using QApplication::QApplication;
    QObject* window = nullptr;
    std::vector<qint64> refreshNs;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (receiver != window || event->type() != QEvent::MetaCall)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool result = QApplication::notify(receiver, event);
        refreshNs.push_back(t.nsecsElapsed());
        return result;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CMediaEngine::SetPlayerProgram(CORVANITE_PLAYER_PROGRAM);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TimingApp app(argc, argv);
    const QString clip = QString::fromLocal8Bit(argv[1]);
    CCorvaniteDlg dlg;
    app.window = &dlg;
    dlg.show();

    // Answer the file dialog that the Open button shows.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            answer.stop();
            d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(clip);
            static_cast<QDialog*>(d)->accept();
        }
    });
    answer.start(10);
    QTimer::singleShot(200, [&] { dlg.findChild<QPushButton*>("m_btnOpen")->click(); });

    auto* timeText = dlg.findChild<QLabel*>("m_staticTime");
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 maxGapNs = 0;
    int ticks = 0;
    bool playing = false;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (!playing && dlg.Playback().Length() > 0)
            playing = true;
        if (playing && last >= 0)
            maxGapNs = std::max(maxGapNs, now - last);
        last = now;
        ++ticks;
        // Stop a little before the end, while the clip still plays.
        if (playing && timeText->text().mid(7, 2).toInt() >= 8) {
            probe.stop();
            app.quit();
        }
    });
    clock.start();
    probe.start(1);
    app.exec();

    std::vector<qint64>& samples = app.refreshNs;
    if (samples.empty())
        return 1;
    std::sort(samples.begin(), samples.end());
    // Median UI time per refresh (us), largest loop gap (ms), refreshes run.
    std::printf("%.1f %.2f %zu\n", samples[samples.size() / 2] / 1000.0, maxGapNs / 1e6,
                samples.size());
    dlg.OnStop();
    return 0;
}
