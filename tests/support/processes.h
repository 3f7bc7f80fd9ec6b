// Processes and X windows as seen from outside, for tests of the page
// helper: what runs below a process, how much CPU it used, what is mapped.
#pragma once

#include <QByteArray>
#include <QList>

namespace testsupport {

// Live (not zombie) processes below pid, at any depth, whose command line
// contains what (all of them when what is empty).
QList<qint64> LiveDescendants(qint64 pid, const QByteArray& what = QByteArray());
// The same among pid's own children only.
QList<qint64> LiveChildren(qint64 pid, const QByteArray& what = QByteArray());
// Live processes on the machine whose command line contains what.
QList<qint64> LiveProcesses(const QByteArray& what);
// CPU time (user + system) the process has used so far, in ms; -1 once gone.
qint64 ProcessCpuMs(qint64 pid);
// Private resident memory (anonymous and shared-memory pages) in KiB; -1 once gone.
qint64 ProcessPrivateKiB(qint64 pid);
// Threads of this process.
int ThreadCount();
// Established TCP connections on the loopback to port, from any process
// (the client's end, in /proc/net/tcp).
int ConnectionsTo(quint16 port);
// The atom names in a window's _NET_WM_STATE, and its WM_TRANSIENT_FOR (0: none).
QList<QByteArray> WindowStates(unsigned long window);
unsigned long TransientFor(unsigned long window);
// Top-level X windows that are mapped now.
QList<unsigned long> MappedTopLevels();
// The names (_NET_WM_NAME, UTF-8) of a window's direct children that have one,
// as any X client reads them.
QList<QByteArray> ChildWindowNames(unsigned long window);

} // namespace testsupport
