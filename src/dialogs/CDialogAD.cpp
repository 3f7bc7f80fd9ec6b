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
#include <xcb/xproto.h>
#endif

namespace {

#if defined(CORVANITE_HAVE_X11)
Display* X11Display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr; // null: not on X11
}
#endif

// An owned window has no task-bar button or pager entry of its own: on X11
// that is _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER, set on the window
// before it maps (Qt keeps states it finds there), and asked of the window
// manager once it has.
void KeepOutOfTaskbar(QWidget* window, bool mapped)
{
#if defined(CORVANITE_HAVE_X11)
    Display* display = X11Display();
    if (!display)
        return;
    const Window id = static_cast<Window>(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom skip[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                   XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    if (!mapped) {
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<unsigned char*>(skip), 2);
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = static_cast<long>(skip[0]);
        event.xclient.data.l[2] = static_cast<long>(skip[1]);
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
    // It maps just after the player's window, which keeps the keyboard: the
    // page never takes the focus by appearing (a click gives it).
    setAttribute(Qt::WA_ShowWithoutActivating);
    const std::vector<QWidget*> controls =
        BuildDialog(this, res::kDialogAd, res::kDialogAdControls);
    m_browser = ControlAs<CExplorer1>(controls, res::IDC_EXPLORER);
    // Its title names it to screen readers too; what it is, they read here.
    setAccessibleDescription(QString::fromLatin1(res::kPageWindowName));
    KeepOutOfTaskbar(this, false);
#if defined(CORVANITE_HAVE_X11)
    if (Display* display = X11Display()) {
        m_frameExtentsAtom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        m_desktopGeometryAtom = XInternAtom(display, "_NET_DESKTOP_GEOMETRY", False);
        m_workAreaAtom = XInternAtom(display, "_NET_WORKAREA", False);
        qApp->installNativeEventFilter(this);
    }
#endif
    OnInitDialog();
}

CDialogAD::~CDialogAD()
{
    if (m_frameExtentsAtom != 0)
        qApp->removeNativeEventFilter(this);
}

QMargins CDialogAD::FrameExtents() const
{
#if defined(CORVANITE_HAVE_X11)
    Display* display = X11Display();
    if (!display || m_frameExtentsAtom == 0 || !internalWinId())
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QMargins extents;
    if (XGetWindowProperty(display, static_cast<Window>(internalWinId()), m_frameExtentsAtom, 0, 4,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        // left, right, top, bottom; Xlib hands 32-bit items over as longs.
        const auto* v = reinterpret_cast<const long*>(data);
        extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    if (data)
        XFree(data);
    return extents;
#else
    return {};
#endif
}

QRect CDialogAD::ScreenBounds() const
{
#if defined(CORVANITE_HAVE_X11)
    Display* display = X11Display();
    if (!display)
        return {};
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                      &depth))
        return {};
    return QRect(0, 0, int(width), int(height));
#else
    return {};
#endif
}

// Qt's event thread is the UI thread: this runs there, for every X event.
bool CDialogAD::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#if defined(CORVANITE_HAVE_X11)
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    // After Qt has seen the event: nothing is moved from inside its dispatch.
    if (property->atom == m_frameExtentsAtom && property->window == internalWinId())
        QMetaObject::invokeMethod(this, &CDialogAD::FrameExtentsChanged, Qt::QueuedConnection);
    else if ((property->atom == m_desktopGeometryAtom || property->atom == m_workAreaAtom) &&
             X11Display() && property->window == DefaultRootWindow(X11Display()))
        QMetaObject::invokeMethod(this, &CDialogAD::DesktopChanged, Qt::QueuedConnection);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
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
