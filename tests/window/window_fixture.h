// A shown player window for tests, and small probes into it.
#pragma once

#include "CCorvaniteDlg.h"
#include "CDialogInput.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <memory>

namespace windowtest {

inline std::unique_ptr<CCorvaniteDlg> ShowWindow()
{
    auto dlg = std::make_unique<CCorvaniteDlg>();
    dlg->show();
    // No window manager under Xvfb activates it for us.
    dlg->activateWindow();
    if (!QTest::qWaitForWindowExposed(dlg.get()) || !QTest::qWaitForWindowActive(dlg.get()))
        return nullptr;
    return dlg;
}

template <typename T> T* Child(QWidget* dlg, const char* name)
{
    return dlg->findChild<T*>(QLatin1String(name));
}

inline QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}
inline bool ShowsIcon(const QAbstractButton* button, const char* path)
{
    return IconImage(button->icon()) == IconImage(QIcon(QLatin1String(path)));
}

// The six buttons of the strip: member, tooltip, icon, template text (kept,
// unseen), accessible name.
struct ButtonSpec
{
    const char* member;
    const char* tip;
    const char* icon;
    const char* text;
    const char* name;
};
inline constexpr ButtonSpec kButtons[] = {
    {"m_btnPlay", "Play", ":/icons/play.svg", ">", "Play"},
    {"m_btnPause", "Pause", ":/icons/pause.svg", "||", "Pause"},
    {"m_btnStop", "Stop", ":/icons/stop.svg", "|=|", "Stop"},
    {"m_btnMute", "Mute", ":/icons/sound_on.svg", "M", "Mute"},
    {"m_btnOpen", "Open", ":/icons/open.svg", "...", "Open"},
    {"m_btnCapture", "Capture", ":/icons/capture.svg", "", "Capture"}};

// Answers the next file dialog with path, or cancels it when path is empty;
// one still up timeoutMs later (it did not take the answer) is closed.
inline void AnswerFileDialog(const QString& path, int timeoutMs = 10000)
{
    testsupport::WhenModal<QFileDialog>(
        [path](QFileDialog* dialog) {
            if (path.isEmpty())
                dialog->reject();
            else
                testsupport::AcceptFileDialog(dialog, path);
        },
        timeoutMs);
}

// Answers the next stream dialog with text, by its OK button or by Cancel.
inline void AnswerStreamDialog(const QString& text, bool ok)
{
    testsupport::WhenModal<CDialogInput>([text, ok](CDialogInput* dialog) {
        dialog->m_edit->setText(text);
        if (ok)
            QTest::mouseClick(dialog->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        else
            dialog->reject();
    });
}

// Media menu entry index: 0 Open file, 1 Open DVD, 2 Open live Stream.
inline QAction* MediaAction(QWidget* dlg, int index)
{
    return dlg->findChild<QMenuBar*>()->actions()[0]->menu()->actions()[index];
}

inline QString TimeText(QWidget* dlg)
{
    return Child<QLabel>(dlg, "m_staticTime")->text();
}
// Seconds elapsed shown by the time text, or -1.
inline int ElapsedSeconds(QWidget* dlg)
{
    const QString t = TimeText(dlg);
    return t.size() == 19
               ? t.mid(1, 2).toInt() * 3600 + t.mid(4, 2).toInt() * 60 + t.mid(7, 2).toInt()
               : -1;
}
inline QString GroupTitle(QWidget* dlg)
{
    return Child<QGroupBox>(dlg, "m_groupControls")->title().replace("&&", "&");
}

// Mute as the user (and assistive technology) sees it: pressed while muted.
inline bool MuteShown(QWidget* dlg)
{
    return Child<QPushButton>(dlg, "m_btnMute")->isChecked();
}

} // namespace windowtest
