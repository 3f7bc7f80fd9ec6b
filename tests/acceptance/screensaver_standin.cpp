// A stand-in for the desktop's screen saver on the session bus given by
// DBUS_SESSION_BUS_ADDRESS: owns org.freedesktop.ScreenSaver and prints each
// call it gets, a line each ("Inhibit COOKIE", "UnInhibit COOKIE"). Prints
// "ready" once it owns the name; ends when stdin closes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = ++m_last;
        std::printf("Inhibit %u %s: %s\n", cookie, qPrintable(application), qPrintable(reason));
        std::fflush(stdout);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        std::printf("UnInhibit %u\n", cookie);
        std::fflush(stdout);
    }

private:
    uint m_last = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenSaver saver;
    // Clients use either path.
    for (const char* path : {"/ScreenSaver", "/org/freedesktop/ScreenSaver"})
        if (!bus.registerObject(QLatin1String(path), &saver, QDBusConnection::ExportAllSlots))
            return 1;
    if (!bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

#include "screensaver_standin.moc"
