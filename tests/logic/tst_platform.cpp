// Start-up decisions: the Qt platform under Wayland, the page address.
#include "platform.h"

#include <QtTest>

using namespace corvanite;

// Checks the start-up decisions as plain functions from strings and flags to an answer. Each _data
// slot fills a table, and Qt Test runs the slot of the same name once per row, fetching columns by
// the names given there. What a session would supply, such as a bus address or a display name, is
// passed in as an argument, so a row needs no particular desktop and sets no environment variable.
// The rows share no state and can run in any order.
class TstPlatform : public QObject
{
    Q_OBJECT
private slots:
    // An empty expected string means that the address is left as it is. Only the row with neither
    // an address nor a user socket gets a replacement.
    void sessionBus_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("userSocket");
        QTest::addColumn<QString>("set");
        QTest::newRow("given address kept") << "unix:path=/run/user/1000/bus" << false << "";
        QTest::newRow("user bus socket found by libdbus") << "" << true << "";
        QTest::newRow("both") << "unix:abstract=/tmp/x" << true << "";
        QTest::newRow("no bus: none, never an autolaunch") << "" << false << "disabled:";
    }
    void sessionBus()
    {
        QFETCH(QString, address);
        QFETCH(bool, userSocket);
        QFETCH(QString, set);
        QCOMPARE(QString::fromStdString(SessionBusOverride(address.toStdString(), userSocket)),
                 set);
    }

    // Three things must hold together before xcb is forced: no platform chosen already, a sign of
    // Wayland, and an X display to go to. Each row that expects an empty answer breaks at least
    // one of them.
    void qpa_data()
    {
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("forced");
        QTest::newRow("plain X11") << ""
                                   << ""
                                   << "x11"
                                   << ":0"
                                   << "";
        QTest::newRow("wayland with XWayland") << ""
                                               << "wayland-0"
                                               << "wayland"
                                               << ":0"
                                               << "xcb";
        QTest::newRow("session type only") << ""
                                           << ""
                                           << "wayland"
                                           << ":1"
                                           << "xcb";
        // Either sign of Wayland is enough by itself: here the session type is empty and the
        // display name decides, while the row above has it the other way round.
        QTest::newRow("wayland display only") << ""
                                              << "wayland-0"
                                              << ""
                                              << ":0"
                                              << "xcb";
        QTest::newRow("user's choice kept") << "wayland"
                                            << "wayland-0"
                                            << "wayland"
                                            << ":0"
                                            << "";
        QTest::newRow("no XWayland") << ""
                                     << "wayland-0"
                                     << "wayland"
                                     << ""
                                     << "";
    }
    void qpa()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, session);
        QFETCH(QString, display);
        QFETCH(QString, forced);
        const std::string got = ForcedQpaPlatform(qpa.toStdString(), wayland.toStdString(),
                                                  session.toStdString(), display.toStdString());
        QCOMPARE(QString::fromStdString(got), forced);
    }

    void missingDisplay_data()
    {
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("missing");
        // What must be stopped: nothing to draw on.
        QTest::newRow("nothing set") << "" << "" << "" << true;
        QTest::newRow("xcb, no DISPLAY") << "xcb" << "" << "" << true;
        QTest::newRow("xcb, only Wayland") << "xcb" << "wayland-0" << "" << true;
        // The platform name may carry options after a colon, so comparing the whole string with
        // "xcb" would let this one through.
        QTest::newRow("xcb with options, no DISPLAY") << "xcb:nograb" << "" << "" << true;
        // What must go through.
        QTest::newRow("X display") << "" << "" << ":0" << false;
        QTest::newRow("Wayland and XWayland") << "xcb" << "wayland-0" << ":1" << false;
        // With no platform named, a Wayland display alone will do; the same display does not help
        // once xcb is asked for, as the third row shows.
        QTest::newRow("Wayland only, Qt's choice") << "" << "wayland-0" << "" << false;
        // Offscreen draws to memory, so it needs neither kind of display.
        QTest::newRow("offscreen, chosen") << "offscreen" << "" << "" << false;
        QTest::newRow("wayland, chosen") << "wayland" << "wayland-0" << "" << false;
    }
    void missingDisplay()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(bool, missing);
        QCOMPARE(MissingDisplay(qpa.toStdString(), wayland.toStdString(), display.toStdString()),
                 missing);
    }

    // The setting replaces host and port together, while scheme and path stay fixed. An empty
    // setting falls back to the host given as the second argument, ads.example here.
    void adUrl_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("url");
        QTest::newRow("default") << ""
                                 << "http://ads.example/sociality/ad_corvanite.htm";
        QTest::newRow("override") << "127.0.0.1:8123"
                                  << "http://127.0.0.1:8123/sociality/ad_corvanite.htm";
    }
    void adUrl()
    {
        QFETCH(QString, setting);
        QFETCH(QString, url);
        QCOMPARE(QString::fromStdString(AdPageUrl(setting.toStdString(), "ads.example")), url);
    }
};

// No application object is created, so these tests run on a machine without a display.
QTEST_APPLESS_MAIN(TstPlatform)
#include "tst_platform.moc"
