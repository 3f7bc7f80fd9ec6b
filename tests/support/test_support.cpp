/*
 * Finds and copies test media, prepares Xlib for threads, times stalls of the event loop and
 * answers Qt's file dialog.
 */
#include "test_support.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QLineEdit>

#if defined(CORVANITE_HAVE_X11)
#include <X11/Xlib.h>
#endif

namespace testsupport {

QString MediaDir()
{
    return QStringLiteral(CORVANITE_TEST_MEDIA_DIR);
}

QString MediaPath(const QString& name)
{
    return QDir(MediaDir()).filePath(name);
}

bool CopyToBytes(const QString& from, const QByteArray& to)
{
    const QByteArray bytes = ReadFile(from);
    // The C library takes the name as raw bytes, where QFile would need a QString.
    FILE* out = std::fopen(to.constData(), "wb");
    if (!out)
        return false;
    const bool written =
        std::fwrite(bytes.constData(), 1, bytes.size(), out) == size_t(bytes.size());
    // fclose comes first so that the file is always closed; it also reports a failed flush. An
    // empty or unreadable source gives false.
    return std::fclose(out) == 0 && written && !bytes.isEmpty();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void InitNativeThreads()
{
#if defined(CORVANITE_HAVE_X11)
    XInitThreads();
#endif
}

UiStallWatch::UiStallWatch()
{
    m_tick.setInterval(10);
    QObject::connect(&m_tick, &QTimer::timeout, [this] {
        const qint64 now = m_clock.elapsed();
        // The first tick only sets the mark. Ticks at 10, 20 and 95 ms give a worst of 75.
        if (m_last >= 0)
            m_worst = qMax(m_worst, now - m_last);
        m_last = now;
    });
}

void UiStallWatch::Start()
{
    m_clock.start();
    m_last = -1;
    m_worst = 0;
    m_tick.start();
}

void AcceptFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(path);
    // accept is protected in QFileDialog but public in QDialog; being virtual, it still runs the
    // file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
}

} // namespace testsupport
