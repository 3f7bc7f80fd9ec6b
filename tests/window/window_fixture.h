// A shown player window for tests, and small probes into it.
#pragma once

#include "CCorvaniteDlg.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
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

inline QString TimeText(QWidget* dlg)
{
    return Child<QLabel>(dlg, "m_staticTime")->text();
}
inline QString GroupTitle(QWidget* dlg)
{
    return Child<QGroupBox>(dlg, "m_groupControls")->title().replace("&&", "&");
}

} // namespace windowtest
