// Full screen (a double-click on the video, Esc or a double-click to leave),
// the pointer hiding over full-screen video, and files or links dropped on
// the window.
#include "CCorvaniteDlg.h"

#include "CDialogAD.h"
#include "CExplorer1.h"
#include "dropping.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>

void CCorvaniteDlg::SetFullScreen(bool on)
{
    if (on == m_fullScreen.Active())
        return;
    if (on) {
        CDialogAD* ad = findChild<CDialogAD*>();
        const QRect normal = normalGeometry();
        m_fullScreen.Enter({{normal.left(), normal.top(), normal.left() + normal.width(),
                             normal.top() + normal.height()},
                            ad && ad->isVisible()});
        m_focusBeforeFullScreen = focusWidget();
        // Nothing covers the video: the page window, the menu, the strip.
        if (ad)
            ad->hide();
        m_menuBar->hide();
        m_hiddenForFullScreen.clear();
        for (QWidget* child : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != m_staticVideo && child->isVisibleTo(m_client)) {
                m_hiddenForFullScreen << child;
                child->hide();
            }
        }
        m_staticVideo->setFocus();
        showFullScreen();
        ArrangeClient();
        OnPointerMoved();
    } else {
        corvanite::FullScreenState::Memo memo{};
        m_fullScreen.Leave(&memo);
        m_pointerTimer.stop();
        m_staticVideo->unsetCursor();
        showNormal();
        const corvanite::Rect& g = memo.normalGeometry;
        setGeometry(g.left, g.top, g.Width(), g.Height());
        m_menuBar->show();
        for (QWidget* child : std::as_const(m_hiddenForFullScreen))
            if (child)
                child->show();
        ArrangeClient();
        LayoutControls(m_client->width(), m_client->height());
        if (CDialogAD* ad = findChild<CDialogAD*>(); ad && memo.pageWindowShown)
            ad->show();
        if (m_focusBeforeFullScreen)
            m_focusBeforeFullScreen->setFocus();
    }
    m_playback.SetFullScreen(m_fullScreen.Active());
}

void CCorvaniteDlg::OnPointerMoved()
{
    if (!m_fullScreen.Active())
        return;
    m_pointerIdle.Moved(m_pointerClock.elapsed());
    m_staticVideo->unsetCursor();
    m_pointerTimer.start(static_cast<int>(m_pointerIdle.MsUntilHide(m_pointerClock.elapsed())));
}

void CCorvaniteDlg::OnPointerTimer()
{
    const qint64 now = m_pointerClock.elapsed();
    if (!m_fullScreen.Active())
        return;
    if (m_pointerIdle.ShouldHide(now))
        m_staticVideo->setCursor(Qt::BlankCursor);
    else
        m_pointerTimer.start(static_cast<int>(m_pointerIdle.MsUntilHide(now)));
}

// The video area's mouse: libvlc takes none of it (its input is off), so
// clicks and moves over the picture reach this widget.
bool CCorvaniteDlg::VideoMouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            SetFullScreen(!m_fullScreen.Active());
            return true;
        }
        break;
    case QEvent::MouseMove:
        OnPointerMoved();
        break;
    default:
        break;
    }
    return false;
}

// The pointer says "copy" only over what can open. The data stays the same
// for the whole drag: it is looked at once, on entering.
void CCorvaniteDlg::dragEnterEvent(QDragEnterEvent* event)
{
    m_dragOpens = !DroppedMedia(*event->mimeData()).isEmpty() && !DragComesFromPage();
    dragMoveEvent(event);
}

// The page is hostile: a drag its helper started (its page broke out of the
// helper's own refusal) opens nothing, whatever it carries.
bool CCorvaniteDlg::DragComesFromPage() const
{
    const QList<CExplorer1*> pages = findChildren<CExplorer1*>();
    return std::any_of(pages.begin(), pages.end(),
                       [](const CExplorer1* page) { return page->DragComesFromPage(); });
}

void CCorvaniteDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_dragOpens) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// As Media > Open file with the dropped path or address.
void CCorvaniteDlg::dropEvent(QDropEvent* event)
{
    const QString media = DroppedMedia(*event->mimeData());
    if (media.isEmpty() || DragComesFromPage()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    OpenAndPlay(media);
}
