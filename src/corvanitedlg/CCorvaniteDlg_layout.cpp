// Layout on resize: the video area keeps its margins, the control strip keeps
// its distance from the bottom and stays centred on its group box, and the
// window cannot shrink below its start-up size.
#include "CCorvaniteDlg.h"

#include "geometry.h"

#include <QEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QResizeEvent>
#include <QWindow>

void CCorvaniteDlg::ArrangeClient()
{
    // Full screen: no menu bar, the client area is the whole window.
    const int menuHeight = m_fullScreen.Active() ? 0 : m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_client->setGeometry(0, menuHeight, width(), qMax(0, height() - menuHeight));
}

void CCorvaniteDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ArrangeClient();
}

bool CCorvaniteDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_staticVideo && VideoMouseEvent(event))
        return true;
    if (watched == m_staticVideo && event->type() == QEvent::Resize)
        m_videoSizeTimer.start();
    // Exposed: the window is mapped, by the window manager if one runs, which
    // has taken it in. Before its first paint, the page window it owns maps.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !m_ownerManaged &&
        windowHandle()->isExposed()) {
        m_ownerManaged = true;
        ShowAdWindowNow();
    }
    if (watched == m_client && event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        OnSize(size.width(), size.height());
    }
    return QDialog::eventFilter(watched, event);
}

void CCorvaniteDlg::OnSize(int cx, int cy)
{
    LayoutControls(cx, cy);
    m_client->update();
}

void CCorvaniteDlg::LayoutControls(int cx, int cy)
{
    if (!m_bInitialized)
        return;
    if (m_fullScreen.Active()) {
        // The video fills the screen; the strip waits, hidden, where it was.
        m_staticVideo->setGeometry(0, 0, cx, cy);
        return;
    }
    const QRect g = m_groupControls->geometry();
    const corvanite::LayoutPlan plan =
        corvanite::PlanLayout(cx, cy, {m_client->width(), m_client->height()},
                              {m_lastClientSize.width(), m_lastClientSize.height()},
                              {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    const corvanite::Rect& v = plan.video;
    m_staticVideo->setGeometry(v.left, v.top, v.Width(), v.Height());
    for (QWidget* control : std::as_const(m_controlList)) {
        if (!control)
            continue;
        control->move(control->pos() + QPoint(plan.dx, plan.dy));
        control->show();
    }
    m_lastClientSize = QSize(plan.cx, plan.cy);
}

// Qt asks no question before a resize: the start-up size is handed to the
// window system once, as the minimum it lets the user drag to.
void CCorvaniteDlg::OnGetMinMaxInfo()
{
    if (m_bInitialized)
        setMinimumSize(m_minTrackSize);
}
