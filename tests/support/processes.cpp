/*
 * Answers each question from fresh state: processes and connections from the text files in /proc,
 * windows over an X connection opened and closed within the call. The process searches filter one
 * snapshot made by Table, so a process that starts or ends meanwhile may be missed or still
 * listed. Without X11 support or a reachable display, the window functions return an empty list or
 * 0, which looks the same as finding nothing.
 */
#include "processes.h"

#include "page_meter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <unistd.h>
#include <vector>

#if defined(CORVANITE_HAVE_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace testsupport {

namespace {

// One row of the snapshot, which Table keys by pid.
struct Proc
{
    qint64 ppid = 0;
    char state = '?';
    QByteArray cmdline;
};

// A process can end between being listed and being read, so a file that does not open gives empty
// bytes rather than an error.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fields after the command name of /proc/PID/stat (state is the first).
QList<QByteArray> StatFields(qint64 pid)
{
    const QByteArray line = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    if (line.isEmpty())
        return {};
    // The command name stands in parentheses and may itself hold spaces or ')', so the split
    // starts after the last ')'. "12 (a) b) S 1 4" gives "S", "1", "4".
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

QHash<qint64, Proc> Table()
{
    QHash<qint64, Proc> table;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries such as "self" or "net" are not processes.
        if (!ok)
            continue;
        const QList<QByteArray> fields = StatFields(pid);
        // The process ended after the listing, or its line could not be read.
        if (fields.size() < 2)
            continue;
        Proc p;
        p.state = fields[0].isEmpty() ? '?' : fields[0][0];
        p.ppid = fields[1].toLongLong();
        // Arguments end in a zero byte, the last one too. As spaces they let a caller search for
        // an option and its value with a space after it, so that 12 does not match 123.
        p.cmdline = ReadAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' ');
        table.insert(pid, p);
    }
    return table;
}

#if defined(CORVANITE_HAVE_X11)
// A window's property of format 32 (atoms, windows, cardinals); empty when it has none.
std::vector<long> Property32(Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    // Reads at most 64 items, ample for the short lists asked for here.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits.
        const auto* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

// A window's text property of type UTF8_STRING; null when it has none.
QByteArray Utf8Property(Display* display, Window window, const char* name)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long length = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray text;
    // The length is in units of 4 bytes, so at most 4096 bytes of text are read.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, utf8,
                           &type, &format, &length, &after, &data) == Success &&
        data && type == utf8 && format == 8)
        text = QByteArray(reinterpret_cast<const char*>(data), int(length));
    if (data)
        XFree(data);
    // A property that exists but is empty gives an empty, non-null array; ChildWindowNames relies
    // on that difference.
    return text;
}
#endif

} // namespace

QList<qint64> LiveDescendants(qint64 pid, const QByteArray& what)
{
    const QHash<qint64, Proc> table = Table();
    // The walk goes level by level from pid, which is not itself in the result.
    QList<qint64> found, frontier{pid};
    while (!frontier.isEmpty()) {
        const qint64 parent = frontier.takeFirst();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->ppid != parent)
                continue;
            // Queued before the filter, so that a match below a process that does not match is
            // still found.
            frontier << it.key();
            if (it->state != 'Z' && it->cmdline.contains(what))
                found << it.key();
        }
    }
    return found;
}

QList<qint64> LiveChildren(qint64 pid, const QByteArray& what)
{
    QList<qint64> found;
    const QHash<qint64, Proc> table = Table();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->ppid == pid && it->state != 'Z' && it->cmdline.contains(what))
            found << it.key();
    return found;
}

// The calling process is listed too when its own command line contains what.
QList<qint64> LiveProcesses(const QByteArray& what)
{
    QList<qint64> found;
    const QHash<qint64, Proc> table = Table();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->state != 'Z' && it->cmdline.contains(what))
            found << it.key();
    return found;
}

qint64 ProcessCpuMs(qint64 pid)
{
    const QByteArray line = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    if (line.mid(line.lastIndexOf(')') + 2, 1) == "Z") // a zombie counts as gone
        return -1;
    // The stat line counts in clock ticks; sysconf tells how many make a second.
    return corvanite::CpuMsFromProcStat(line.toStdString(), sysconf(_SC_CLK_TCK));
}

qint64 ProcessPrivateKiB(qint64 pid)
{
    return corvanite::PrivateKiBFromProcStatus(
        ReadAll(QStringLiteral("/proc/%1/status").arg(pid)).toStdString());
}

QList<QByteArray> WindowStates(unsigned long window)
{
    QList<QByteArray> names;
#if defined(CORVANITE_HAVE_X11)
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return names;
    const std::vector<long> atoms = Property32(display, window, "_NET_WM_STATE");
    for (long atom : atoms) {
        // Xlib allocates the name, so it is copied before being freed.
        char* name = XGetAtomName(display, static_cast<Atom>(atom));
        names << QByteArray(name);
        XFree(name);
    }
    XCloseDisplay(display);
#else
    Q_UNUSED(window);
#endif
    return names;
}

unsigned long TransientFor(unsigned long window)
{
    unsigned long owner = 0;
#if defined(CORVANITE_HAVE_X11)
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    Window found = 0;
    // Without the hint the call returns 0 and owner stays 0.
    if (XGetTransientForHint(display, window, &found))
        owner = found;
    XCloseDisplay(display);
#else
    Q_UNUSED(window);
#endif
    return owner;
}

QList<unsigned long> MappedTopLevels()
{
    QList<unsigned long> mapped;
#if defined(CORVANITE_HAVE_X11)
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return mapped;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // The root's direct children; a window manager that puts frames around windows makes these its
    // frames, not the programs' own windows.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // IsViewable also requires every ancestor to be mapped.
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                mapped << children[i];
        }
        XFree(children);
    }
    XCloseDisplay(display);
#endif
    return mapped;
}

QList<QByteArray> ChildWindowNames(unsigned long window)
{
    QList<QByteArray> names;
#if defined(CORVANITE_HAVE_X11)
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return names;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (const QByteArray name = Utf8Property(display, children[i], "_NET_WM_NAME");
                !name.isNull())
                names << name;
        XFree(children);
    }
    XCloseDisplay(display);
#else
    Q_UNUSED(window);
#endif
    return names;
}

} // namespace testsupport

namespace testsupport {

int ThreadCount()
{
    // The kernel keeps one folder per thread here; counting "." and ".." would add two.
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

int ConnectionsTo(quint16 port)
{
    // This table holds IPv4 only. A result of -1 means it could not be read, as opposed to 0
    // connections.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    table.readLine(); // the heading
    while (!table.atEnd()) {
        // sl local_address rem_address st ...: addresses as HEXIP:HEXPORT.
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() < 4)
            continue;
        // Only the port is compared, not the address: "0100007F:1F90" is port 8080.
        const QByteArray remote = fields[2];
        bool ok = false;
        const uint remotePort = remote.mid(remote.indexOf(':') + 1).toUInt(&ok, 16);
        // State 01 is an established connection. The server's own end has the port in the local
        // column and so is not counted twice.
        if (ok && remotePort == port && fields[3] == "01")
            ++count;
    }
    return count;
}

} // namespace testsupport
