/*
 * Takes a snapshot of a process tree from /proc and raises the nice value of its threads to the
 * caller's. The tree comes from two steps: one pass records parents and CPU times, then a walk
 * from root reads memory for the processes it reaches. Processes may end between steps, so
 * unreadable files yield empty data.
 */
#include "PageProcesses.h"

#include <QDir>
#include <QFile>
#include <QHash>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace pagehelper {

#if defined(Q_OS_LINUX)

namespace {
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

std::vector<corvanite::ProcessSample> SampleProcessTree(long long root)
{
    const long ticks = sysconf(_SC_CLK_TCK);
    // One pass over /proc for every process's parent, then the tree from root.
    QHash<long long, QList<long long>> children;
    QHash<long long, long long> cpu;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& name : pids) {
        bool ok = false;
        const long long pid = name.toLongLong(&ok);
        // /proc also holds folders such as "sys", which are no process.
        if (!ok)
            continue;
        const corvanite::ProcStat stat = corvanite::ParseProcStat(
            Read(QStringLiteral("/proc/%1/stat").arg(pid)).toStdString(), ticks);
        if (stat.cpuMs < 0)
            continue;
        children[stat.ppid].append(pid);
        cpu.insert(pid, stat.cpuMs);
    }
    std::vector<corvanite::ProcessSample> tree;
    QList<long long> todo{root};
    while (!todo.isEmpty()) {
        const long long pid = todo.takeLast();
        // A root that was not sampled gives an empty tree.
        if (!cpu.contains(pid))
            continue;
        const qint64 kib = corvanite::PrivateKiBFromProcStatus(
            Read(QStringLiteral("/proc/%1/status").arg(pid)).toStdString());
        // A negative memory reading counts as 0, which keeps the process in the list with its CPU
        // time.
        tree.push_back({pid, cpu.value(pid), qMax<qint64>(kib, 0)});
        todo += children.value(pid);
    }
    return tree;
}

void KeepAtOurPriority(const std::vector<corvanite::ProcessSample>& processes)
{
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure.
    errno = 0;
    const int ours = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    for (const corvanite::ProcessSample& p : processes) {
        const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(p.pid))
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& task : tasks) {
            const id_t tid = task.toUInt();
            errno = 0;
            // A higher nice value means lower priority: with ours at 10, a thread at 0 goes to 10
            // and one at 15 stays.
            const int nice = getpriority(PRIO_PROCESS, tid);
            // On Linux a thread id names that thread alone here.
            if (errno == 0 && nice < ours)
                setpriority(PRIO_PROCESS, tid, ours);
        }
    }
}

#else

std::vector<corvanite::ProcessSample> SampleProcessTree(long long)
{
    return {};
}

void KeepAtOurPriority(const std::vector<corvanite::ProcessSample>&) {}

#endif

} // namespace pagehelper
