// The player window at start-up, its keys, About box, layout and trace,
// against the libvlc test double.
#include "CAboutDlg.h"
#include "CDialogAD.h"
#include "fake_libvlc.h"
#include "libvlc_sound.h"
#include "processes.h"
#include "test_support.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMenuBar>
#include <atomic>
#include <thread>

using namespace windowtest;

namespace {
// A Qt message handler is a bare function pointer that carries no object, so what it captures has
// to live at file scope. The trace test clears the list before relying on it.
QStringList g_messages;
// While installed, this replaces the previous handler: lines of the trace category are kept, and
// every other message is dropped, not passed on.
void CaptureMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The category is a C string, so wrapping both sides compares the characters; a bare == would
    // compare pointers.
    if (QLatin1String(context.category) == QLatin1String("corvanite.engine.trace"))
        g_messages << text;
}
} // namespace

// Each test builds its own window, drives it with keys, clicks, accessibility calls or events
// fired by the double, then checks both ends: the widgets, found by object name, and the calls and
// values the double recorded. The double's state is process-wide and outlives a window, so the
// tests depend on init() to start from zero call counts.
class TstWindowStart : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and again before every data row, so the call
    // counts below are exact numbers for one row.
    void init()
    {
        fakevlc::reset();
        // Any value other than 100 will do: it lets controlsTextsAndIcons tell the engine's own
        // starting volume from the one libvlc reports.
        fakevlc::state().volume = 87;
    }

    void controlsTextsAndIcons()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QString("Corvanite"));
        QCOMPARE(GroupTitle(dlg.get()), QString("Media control"));
        QCOMPARE(TimeText(dlg.get()), QString("[00:00:00/00:00:00]"));
        QCOMPARE(Child<QLabel>(dlg.get(), "m_staticVolume")->text(), QString("Volume"));
        // The engine's own sound output starts at 100, whatever libvlc says.
        QCOMPARE(Child<QLabel>(dlg.get(), "m_staticVolumePercent")->text(), QString("100"));
        QCOMPARE(Child<QSlider>(dlg.get(), "m_sliderVolume")->value(), 100);
        for (const char* s : {"m_sliderVolume", "m_sliderPosition"}) {
            QCOMPARE(Child<QSlider>(dlg.get(), s)->minimum(), 0);
            QCOMPARE(Child<QSlider>(dlg.get(), s)->maximum(), 100);
        }
        // One row of kButtons describes one button. The member name is passed as the failure
        // message, because the line number alone would not say which pass of the loop failed.
        for (const ButtonSpec& b : kButtons) {
            auto* button = Child<QPushButton>(dlg.get(), b.member);
            QVERIFY2(button, b.member);
            QCOMPARE(button->toolTip(), QString(b.tip));
            // The buttons show only an icon, so their wording has to be found elsewhere: in the
            // tool tip, the accessible name and the templateText property.
            QVERIFY2(button->text().isEmpty(), b.member);
            QCOMPARE(button->accessibleName(), QString(b.name));
            QCOMPARE(button->property("templateText").toString(), QString(b.text));
            // Enter clicks the focused button itself: none poses as default.
            QVERIFY2(!button->autoDefault() && !button->isDefault(), b.member);
            QCOMPARE(button->iconSize(), QSize(16, 16));
            QVERIFY2(!button->icon().isNull(), b.member);
            QVERIFY2(ShowsIcon(button, b.icon), b.member);
        }
        for (const char* quiet : {"m_sliderPosition", "m_sliderVolume", "m_staticTime",
                                  "m_staticVolume", "m_staticVolumePercent", "m_staticVideo"})
            QVERIFY2(Child<QWidget>(dlg.get(), quiet)->toolTip().isEmpty(), quiet);
        QCOMPARE(QApplication::focusWidget(), Child<QWidget>(dlg.get(), "m_btnPlay"));
        QVERIFY(!dlg->windowIcon().isNull());
    }

    // The rows reach past both ends of the trackbar's 0 to 100 range, where the label and the
    // trackbar are expected to differ.
    void volumeShownAsEngineReportsIt_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("100 without percent") << 100 << "100";
        QTest::newRow("no audio output") << -1 << "-1";
        QTest::newRow("above range") << 150 << "150";
    }
    // Where libvlc plays the sound itself, the engine reports libvlc's volume.
    void volumeShownAsEngineReportsIt()
    {
        QFETCH(int, volume);
        QFETCH(QString, text);
        // The volume has to be set before the window is built: the window is never shown here and
        // no event is fired, so the texts checked are those the constructor leaves.
        fakevlc::state().volume = volume;
        // Held in a local declared before the window, so it is destroyed after it and covers the
        // window's whole life.
        const auto restore = fakevlc::LibvlcSound();
        CCorvaniteDlg dlg;
        QCOMPARE(Child<QLabel>(&dlg, "m_staticVolumePercent")->text(), text);
        // The label gives the raw number while the trackbar is held to its range: 150 reads "150"
        // with the trackbar at 100, and -1 reads "-1" with it at 0.
        QCOMPARE(Child<QSlider>(&dlg, "m_sliderVolume")->value(), qBound(0, volume, 100));
    }

    void initOrderAndBinding()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        // libvlc draws into memory the window paints from, never into the
        // window: its callbacks are set before the first reading.
        QCOMPARE(fakevlc::callCount("libvlc_media_player_set_xwindow"), 0);
        QCOMPARE(fakevlc::state().videoCallbacks, 2);
        QVERIFY(fakevlc::callIndex("libvlc_video_set_format_callbacks") <
                fakevlc::callIndex("libvlc_audio_get_volume"));
        // libvlc's events, and its video output's start (the picture's shape).
        QCOMPARE(fakevlc::listenerCount(), std::size(kEngineEvents) + 1);
        // Destroying the window must take back every listener it attached; one left behind would
        // be called with a window that is gone.
        dlg.reset();
        QCOMPARE(fakevlc::listenerCount(), std::size_t(0));
    }

    void menus()
    {
        CCorvaniteDlg dlg;
        auto* bar = dlg.findChild<QMenuBar*>();
        QVERIFY(bar);
        const QList<QAction*> top = bar->actions();
        // The count is checked before top[0] and top[1] are used, so a missing menu fails here and
        // not by indexing past the end.
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->text(), QString("Media"));
        QStringList items;
        for (QAction* a : top[0]->menu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"Open file", "Open DVD", "Open live Stream"}));
        // The ampersand is part of the action's text: it marks the mnemonic letter and is not
        // drawn.
        QCOMPARE(top[1]->menu()->actions().value(0)->text(), QString("&About Corvanite..."));
    }

    // Follows Qt's focus chain from Play and notes the eight stops a user would reach with Tab.
    void tabOrder()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QStringList order;
        QWidget* w = Child<QWidget>(dlg.get(), "m_btnPlay");
        for (int i = 0; i < 8; ++i) {
            order << w->objectName();
            w = w->nextInFocusChain();
            // The chain links every widget of the window, including labels and containers, so
            // those that take no focus or are not visible are stepped over.
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible())
                w = w->nextInFocusChain();
        }
        QCOMPARE(order,
                 (QStringList{"m_btnPlay", "m_btnPause", "m_btnStop", "m_btnMute", "m_btnOpen",
                              "m_sliderPosition", "m_sliderVolume", "m_btnCapture"}));
    }

    // The stop is counted while the window object still exists, hidden, so it comes from the
    // closing itself and not from the destructor.
    void escStopsAndCloses()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QVERIFY(!dlg->isVisible());
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 1);
    }

    void closeBoxStopsAndCloses()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        // Qt's close is turned into Cancel, as Esc: the window hides and
        // keeps its native windows until it is destroyed (close() says false).
        dlg->close();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 1);
    }

    void enter_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("closes");
        QTest::newRow("position trackbar") << "m_sliderPosition" << true;
        QTest::newRow("volume trackbar") << "m_sliderVolume" << true;
        QTest::newRow("play button clicks play") << "m_btnPlay" << false;
    }
    // The same key has two outcomes, depending on the focus: on a trackbar it ends the dialog as
    // accepted, while on Play it clicks the button and the window stays.
    void enter()
    {
        QFETCH(QString, focus);
        QFETCH(bool, closes);
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QWidget* target = Child<QWidget>(dlg.get(), focus.toLatin1().constData());
        target->setFocus();
        // Focus can arrive a little after setFocus(), so it is waited for; a key sent too early
        // would test the wrong control.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(!dlg->isVisible(), closes);
        if (closes)
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Enter never stops playback; on Play it plays.
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 0);
        QCOMPARE(fakevlc::callCount("libvlc_media_player_play"), closes ? 0 : 1);
    }

    // Enter on a trackbar ends the window without stopping playback; then the
    // window dies while a libvlc thread still raises events. Run under
    // AddressSanitizer too: no refresh may reach the destroyed window.
    void enterThenDestroyWhileEventsFlow()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        // Length and time are set before the thread starts, since its first event may make the
        // window read them.
        fakevlc::state().length = 60000;
        fakevlc::state().time = 1000;
        std::atomic<bool> stop{false};
        std::atomic<int> fired{0};
        std::thread libvlc([&] {
            while (!stop) {
                fakevlc::fireTimeChanged(1000);
                ++fired;
            }
        });
        // Waiting for this text proves that events from the other thread already reach the window,
        // so the destruction below happens in the middle of live traffic.
        QTRY_COMPARE(TimeText(dlg.get()), QString("[00:00:01/00:01:00]"));
        auto* position = Child<QSlider>(dlg.get(), "m_sliderPosition");
        position->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(position));
        QTest::keyClick(position, Qt::Key_Enter);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 0);
        dlg.reset();
        QCOMPARE(fakevlc::listenerCount(), std::size_t(0));
        // The count is taken after the window is gone, so the further hundred events were raised
        // with no window to receive them.
        const int before = fired;
        QTRY_VERIFY(fired > before + 100); // events go on, reaching no listener
        QCoreApplication::processEvents(); // nothing posted for the dead window runs
        // The flag comes first, since join() would otherwise wait for a loop that never ends. The
        // thread uses both atomics by reference, so it has to finish before they leave scope.
        stop = true;
        libvlc.join();
    }

    void aboutBox_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("OK button") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Esc") << 2;
    }
    void aboutBox()
    {
        QFETCH(int, how);
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        QStringList texts;
        bool closed = false;
        // Set up before the menu action is triggered, because the box is modal and has to be
        // answered while it is open. A failed check in here returns from the lambda only; closed
        // then stays false and fails the test below.
        testsupport::WhenModal<CAboutDlg>([&](CAboutDlg* about) {
            QCOMPARE(about->windowTitle(), QString("About Corvanite"));
            for (QLabel* l : about->findChildren<QLabel*>())
                texts << l->text();
            auto* ok = about->findChild<QPushButton*>("IDOK");
            if (how == 0)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                QTest::keyClick(about, how == 1 ? Qt::Key_Return : Qt::Key_Escape);
            closed = !about->isVisible();
        });
        auto* bar = dlg->findChild<QMenuBar*>();
        bar->actions()[1]->menu()->actions()[0]->trigger();
        QVERIFY(closed);
        QVERIFY(texts.contains("Corvanite, Version 1.0"));
        QVERIFY(texts.filter("Copyright").size() == 1);
        // The Enter or Esc that ended the box must not carry on to the main window, where either
        // key could close it and Esc would also stop playback.
        QVERIFY(dlg->isVisible());
        QCOMPARE(fakevlc::callCount("libvlc_media_player_stop"), 0);
    }

    // The rows are amounts added to the starting size. The odd ones make the centring below meet a
    // remainder, and the row of zeros checks that the layout already holds before any resize.
    void layoutFollowsResize_data()
    {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::newRow("bigger") << 301 << 157;
        QTest::newRow("same") << 0 << 0;
        QTest::newRow("wider only") << 120 << 0;
    }
    void layoutFollowsResize()
    {
        QFETCH(int, dw);
        QFETCH(int, dh);
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        auto* client = Child<QWidget>(dlg.get(), "client");
        auto* group = Child<QWidget>(dlg.get(), "m_groupControls");
        const char* strip[] = {"m_sliderPosition", "m_staticTime",
                               "m_btnPlay",        "m_btnPause",
                               "m_btnStop",        "m_btnMute",
                               "m_btnOpen",        "m_staticVolume",
                               "m_sliderVolume",   "m_staticVolumePercent",
                               "m_btnCapture"};
        // Offsets are taken from the group box and not from the window, so the later comparison
        // shows that the strip moves as one block, with no control drifting.
        QHash<QString, QPoint> offset;
        for (const char* name : strip)
            offset[name] = Child<QWidget>(dlg.get(), name)->pos() - group->pos();
        const int bottomGap = client->height() - group->y();
        const QSize start = dlg->size();
        dlg->resize(start.width() + dw, start.height() + dh);
        // The client's size is read only once the new window size is in place; the expected
        // positions are all worked out from it.
        QTRY_COMPARE(dlg->size(), QSize(start.width() + dw, start.height() + dh));
        const int cx = client->width();
        const int cy = client->height();
        // The video keeps 7 pixels at the left, top and right, and 127 below it for the controls.
        // A client of 600 by 500 gives a video of 586 by 366, which ends at 373.
        QCOMPARE(Child<QWidget>(dlg.get(), "m_staticVideo")->geometry(),
                 QRect(7, 7, cx - 14, cy - 134));
        QCOMPARE(group->x(), (cx - group->width()) / 2);
        QCOMPARE(client->height() - group->y(), bottomGap);
        for (const char* name : strip)
            QCOMPARE(Child<QWidget>(dlg.get(), name)->pos() - group->pos(), offset[name]);
    }

    void refusesToShrink()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        const QSize start = dlg->size();
        QCOMPARE(dlg->minimumSize(), start);
        dlg->resize(start.width() - 200, start.height() - 150);
        QCoreApplication::processEvents();
        QCOMPARE(dlg->size(), start);
        // Width and height are held separately: the width may grow by 40 while a height just one
        // pixel too small is put back to the minimum.
        dlg->resize(start.width() + 40, start.height() - 1);
        QCOMPARE(dlg->size(), QSize(start.width() + 40, start.height()));
    }

    void traceOffByDefaultAndExactWhenOn()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
        g_messages.clear();
        // Each event has reached the window once the time text shows it.
        fakevlc::state().length = 60000;
        // The time goes into both the double's state and the event. The text drops the fraction of
        // a second: 1234 ms of 60000 reads 00:00:01 of 00:01:00.
        fakevlc::state().time = 1234;
        fakevlc::fireTimeChanged(1234);
        QTRY_COMPARE(TimeText(dlg.get()), QString("[00:00:01/00:01:00]"));
        QCOMPARE(g_messages.size(), 0);
        QLoggingCategory::setFilterRules("corvanite.engine.trace.debug=true");
        fakevlc::state().time = 2345;
        fakevlc::fireTimeChanged(2345);
        QTRY_COMPARE(TimeText(dlg.get()), QString("[00:00:02/00:01:00]"));
        // The filter rules and the handler are process-wide, so both are put back before the last
        // check; if that fails, its early return leaves nothing behind for later tests.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
        // Exactly one line is expected: the event fired before the rule was set must not turn up
        // late. The trace gives the full 2345 ms where the window shows only 2 seconds.
        QCOMPARE(g_messages, QStringList{"VLC_EVT_TIME_CHANGED: new_time 2345[ms]"});
    }

    // What assistive technology reads and does: names, the label of the
    // volume trackbar, Mute's state, and a value set on a trackbar acting as
    // the user's move.
    void accessibleControls()
    {
        // The volume set through the trackbar is read at libvlc's double.
        const auto restore = fakevlc::LibvlcSound();
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        const struct
        {
            const char* member;
            const char* name;
            QAccessible::Role role;
        } table[] = {{"m_sliderPosition", "Position", QAccessible::Slider},
                     {"m_sliderVolume", "Volume", QAccessible::Slider},
                     {"m_staticVideo", "Video", QAccessible::Client},
                     {"m_btnMute", "Mute", QAccessible::CheckBox}}; // a toggle: checked while muted
        for (const auto& row : table) {
            QAccessibleInterface* a =
                QAccessible::queryAccessibleInterface(Child<QWidget>(dlg.get(), row.member));
            QVERIFY2(a, row.member);
            QCOMPARE(a->text(QAccessible::Name), QString(row.name));
            // A row with the Client role has only its name checked; for the others the role must
            // match as well.
            if (row.role != QAccessible::Client)
                QCOMPARE(a->role(), row.role);
        }
        QCOMPARE(Child<QLabel>(dlg.get(), "m_staticVolume")->buddy(),
                 Child<QWidget>(dlg.get(), "m_sliderVolume"));
        auto* mute = Child<QPushButton>(dlg.get(), "m_btnMute");
        QAccessibleInterface* muteA = QAccessible::queryAccessibleInterface(mute);
        QVERIFY(muteA->state().checkable && !muteA->state().checked);
        // The double does not change its mute state on this click, so the test sets it by hand
        // before the second click, which must then unmute.
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(muteA->state().checked);
        fakevlc::state().mute = 1; // as libvlc then says
        QTest::mouseClick(mute, Qt::LeftButton);
        QVERIFY(!muteA->state().checked);

        auto* volume = Child<QSlider>(dlg.get(), "m_sliderVolume");
        QAccessibleValueInterface* value =
            QAccessible::queryAccessibleInterface(volume)->valueInterface();
        QVERIFY(value);
        value->setCurrentValue(40);
        QCOMPARE(Child<QLabel>(dlg.get(), "m_staticVolumePercent")->text(), QString("40"));
        // The label alone would not prove that the value was acted on, so the last volume the
        // double received is checked too.
        QCOMPARE(fakevlc::state().setVolume.back(), 40);
        // What AT-SPI may send (a double): held to the range as a drag would
        // be; what is not a number moves nothing.
        const struct
        {
            double sent;
            int shown;
        } values[] = {{2147483648.0, 100}, {30.4, 30},    {1e300, 100}, {-2147483647.0, 0},
                      {60.6, 61},          {qInf(), 100}, {-qInf(), 0}, {qQNaN(), 0}};
        for (const auto& v : values) {
            value->setCurrentValue(v.sent);
            QCOMPARE(Child<QLabel>(dlg.get(), "m_staticVolumePercent")->text(),
                     QString::number(v.shown));
            QCOMPARE(fakevlc::state().setVolume.back(), v.shown);
        }
        value->setCurrentValue(40);
        fakevlc::state().length = 20000;
        fakevlc::state().time = 0;
        fakevlc::fireTimeChanged(0);
        QTRY_COMPARE(TimeText(dlg.get()), QString("[00:00:00/00:00:20]"));
        QAccessible::queryAccessibleInterface(Child<QSlider>(dlg.get(), "m_sliderPosition"))
            ->valueInterface()
            ->setCurrentValue(80);
        // The trackbar runs from 0 to 100, so 80 stands for 80 percent of the 20000 ms length,
        // which is 16000 ms.
        QCOMPARE(fakevlc::state().setTime.back(), std::int64_t(16000));
        // The program's own positions still seek nothing.
        const std::size_t seeks = fakevlc::state().setTime.size();
        fakevlc::state().time = 5000;
        fakevlc::fireTimeChanged(5000);
        // 5000 of 20000 ms puts the trackbar at 25. Waiting for that move gives the next check its
        // meaning: the trackbar has changed, yet no seek was added to the count.
        QTRY_COMPARE(Child<QSlider>(dlg.get(), "m_sliderPosition")->value(), 25);
        QCOMPARE(fakevlc::state().setTime.size(), seeks);
    }

    void adWindowOwnedByMainWindow()
    {
        auto dlg = ShowWindow();
        QVERIFY(dlg);
        // QPointer turns null when its object is deleted, which lets the last line of this test
        // see the child window's end without touching freed memory.
        QPointer<CDialogAD> ad = dlg->findChild<CDialogAD*>();
        QVERIFY(ad);
        // It is a child in Qt's object tree, which is how findChild() reaches it, and still a
        // top-level window of its own.
        QVERIFY(ad->isWindow());
        QCOMPARE(ad->windowTitle(), QString("Dialog"));
        // No task-bar button of its own, and kept above its owner.
        QVERIFY(testsupport::WindowStates(ad->winId()).contains("_NET_WM_STATE_SKIP_TASKBAR"));
        QCOMPARE(testsupport::TransientFor(ad->winId()), (unsigned long)dlg->winId());
        // Deleting the main window deletes its children, so the second window must go with it.
        dlg.reset();
        QVERIFY(!ad);
    }
};

CORVANITE_TEST_MAIN(TstWindowStart)
#include "tst_window_start.moc"
