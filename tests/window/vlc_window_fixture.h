// What the window's suites on real libvlc share: the window each test
// function shows, and waits on what it displays and on libvlc's time.
#pragma once

#include "window_fixture.h"

#include <QElapsedTimer>
#include <memory>

namespace windowtest {

// A base of the test class (beside QObject): the window shown by init().
class VlcWindow
{
protected:
    // The time text does not change over ms.
    bool StaysFor(int ms)
    {
        const QString before = TimeText(W());
        QTest::qWait(ms);
        return TimeText(W()) == before;
    }
    // Within timeoutMs, the time text stops changing for ms. (Not a QTRY of
    // StaysFor: the macro evaluates a true expression up to four times.)
    bool SettlesFor(int ms, int timeoutMs)
    {
        QElapsedTimer clock, unchanged;
        clock.start();
        unchanged.start();
        QString last = TimeText(W());
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            const QString now = TimeText(W());
            if (now != last) {
                last = now;
                unchanged.restart();
            } else if (unchanged.elapsed() >= ms) {
                return true;
            }
        }
        return false;
    }
    // Playback goes on: the time libvlc reports moves on within timeoutMs (it
    // reports several times a second; the time text moves once a second).
    bool GoesOn(int timeoutMs = 5000)
    {
        const MediaTime at = m_dlg->Playback().Time();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            if (m_dlg->Playback().Time() > at)
                return true;
        }
        return false;
    }
    std::unique_ptr<CCorvaniteDlg> m_dlg;
    QWidget* W() { return m_dlg.get(); }
    QSlider* Position() { return Child<QSlider>(W(), "m_sliderPosition"); }

    void OpenClip(const QString& path)
    {
        AnswerFileDialog(path);
        QTest::mouseClick(Child<QPushButton>(W(), "m_btnOpen"), Qt::LeftButton);
    }

    void Show() { m_dlg = ShowWindow(); }
};

} // namespace windowtest
