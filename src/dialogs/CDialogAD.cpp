#include "CDialogAD.h"

#include "CExplorer1.h"
#include "dialogtemplate.h"
#include "platform.h"
#include "version.h"

#include <QShowEvent>

#if defined(CORVANITE_HAVE_X11)
#include <QGuiApplication>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

// An owned window has no task-bar button of its own: on X11 that is
// _NET_WM_STATE_SKIP_TASKBAR, set on the window before it maps and asked of
// the window manager once it has.
void KeepOutOfTaskbar(QWidget* window, bool mapped)
{
#if defined(CORVANITE_HAVE_X11)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return; // not on X11
    Display* display = x11->display();
    const Window id = static_cast<Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    if (!mapped) {
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<unsigned char*>(&skip), 1);
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = static_cast<long>(skip);
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(display);
#else
    Q_UNUSED(window);
    Q_UNUSED(mapped);
#endif
}

} // namespace

CDialogAD::CDialogAD(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDialogAD"));
    // Closing frees the web engine's renderer at once rather than keeping a
    // hidden page alive for the rest of the run; nothing shows it again.
    setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<QWidget*> controls =
        BuildDialog(this, res::kDialogAd, res::kDialogAdControls);
    m_browser = ControlAs<CExplorer1>(controls, res::IDC_EXPLORER);
    setAccessibleName(QString::fromLatin1(res::kPageWindowName));
    KeepOutOfTaskbar(this, false);
    OnInitDialog();
}

void CDialogAD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        KeepOutOfTaskbar(this, true);
}

QString CDialogAD::PageAddress()
{
    return QString::fromStdString(corvanite::AdPageUrl(
        qEnvironmentVariable("CORVANITE_AD_HOST").toStdString(), CORVANITE_AD_DEFAULT_HOST));
}

void CDialogAD::OnInitDialog()
{
    m_browser->Navigate(PageAddress());
    m_browser->setFocus();
}
