// A stand-in for the desktop's screen saver on the session bus given by
// DBUS_SESSION_BUS_ADDRESS: owns org.freedesktop.ScreenSaver and prints each
// call it gets, a line each ("Inhibit COOKIE", "UnInhibit COOKIE"). As
// GNOME's and KDE's services do, a client that leaves the bus releases what
// it still held ("UnInhibit COOKIE client gone"). Prints "ready" once it
// owns the name; ends when stdin closes.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMultiHash>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

class ScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    ScreenSaver()
    {
        m_clients.setConnection(QDBusConnection::sessionBus());
        m_clients.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&m_clients, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString& client) {
                    for (uint cookie : m_held.values(client)) {
                        std::printf("UnInhibit %u client gone\n", cookie);
                        std::fflush(stdout);
                    }
                    m_held.remove(client);
                    m_clients.removeWatchedService(client);
                });
    }

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        const uint cookie = ++m_last;
        const QString client = message().service();
        m_held.insert(client, cookie);
        m_clients.addWatchedService(client);
        std::printf("Inhibit %u %s: %s\n", cookie, qPrintable(application), qPrintable(reason));
        std::fflush(stdout);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        const QString client = message().service();
        m_held.remove(client, cookie);
        std::printf("UnInhibit %u\n", cookie);
        std::fflush(stdout);
    }

private:
    uint m_last = 0;
    QMultiHash<QString, uint> m_held; // by client's unique name
    QDBusServiceWatcher m_clients;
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
