// Full screen without a screen: the memo, what Esc does, when the pointer hides.
#include "fullscreen.h"

#include <QtTest>

using namespace corvanite;

// Drives FullScreenState and PointerIdle with plain values, so neither a window nor a clock is
// needed. The state tests enter full screen with a memo, ask what Esc does and leave again, and
// the memo must come back unchanged. The pointer test reports a move at one time in milliseconds
// and asks about a later one.
class TstFullScreen : public QObject
{
    Q_OBJECT
private slots:
    void escapeByState()
    {
        FullScreenState s;
        QCOMPARE(s.OnEscape(), EscapeAction::Cancel);
        QVERIFY(s.Enter({{10, 20, 810, 620}, true}));
        QCOMPARE(s.OnEscape(), EscapeAction::LeaveFullScreen);
        // A caller that does not want the memo may pass null; leaving still succeeds and Esc goes
        // back to Cancel.
        QVERIFY(s.Leave(nullptr));
        QCOMPARE(s.OnEscape(), EscapeAction::Cancel);
    }

    void memoComesBackWhole_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("page");
        QTest::newRow("start-up size, page open") << 413 << 198 << 1094 << 684 << true;
        QTest::newRow("page closed") << 0 << 0 << 800 << 600 << false;
        QTest::newRow("off screen to the left") << -300 << 40 << 1200 << 700 << true;
    }
    void memoComesBackWhole()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, page);
        FullScreenState s;
        // Rect stores edges, not sizes: the first row becomes 413, 198, 1507, 882.
        const Rect normal{left, top, left + width, top + height};
        QVERIFY(s.Enter({normal, page}));
        // A second request while in full screen keeps the first memo.
        QVERIFY(!s.Enter({{0, 0, 1920, 1080}, !page}));
        // Starts zeroed, so a Leave that returned true but wrote nothing would fail the geometry
        // check below.
        FullScreenState::Memo memo{};
        QVERIFY(s.Leave(&memo));
        QVERIFY(memo.normalGeometry == normal);
        QCOMPARE(memo.pageWindowShown, page);
        QVERIFY(!s.Leave(&memo)); // not in full screen any more
        QVERIFY(!s.Active());
    }

    void pointerHidesAfterTwoSeconds_data()
    {
        QTest::addColumn<qint64>("lastMove");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<qint64>("left");
        QTest::newRow("just moved") << qint64(1000) << qint64(1000) << false << qint64(2000);
        QTest::newRow("1.999 s") << qint64(1000) << qint64(2999) << false << qint64(1);
        // The limit itself already hides: 3000 - 1000 is exactly 2000, while 1999 in the row
        // before is still too short.
        QTest::newRow("2 s") << qint64(1000) << qint64(3000) << true << qint64(0);
        // After 59 s of rest the time left is 0, not -57000.
        QTest::newRow("long idle") << qint64(1000) << qint64(60000) << true << qint64(0);
    }
    void pointerHidesAfterTwoSeconds()
    {
        QFETCH(qint64, lastMove);
        QFETCH(qint64, now);
        QFETCH(bool, hide);
        QFETCH(qint64, left);
        PointerIdle p;
        p.Moved(lastMove);
        QCOMPARE(p.ShouldHide(now), hide);
        QCOMPARE(p.MsUntilHide(now), left);
        // A move shows it again for another 2 s.
        p.Moved(now);
        // The move at now starts a fresh count even in rows where the pointer was already due to
        // hide, with the same sharp edge between 1999 and 2000.
        QVERIFY(!p.ShouldHide(now + 1999));
        QVERIFY(p.ShouldHide(now + 2000));
    }
};

QTEST_APPLESS_MAIN(TstFullScreen)
#include "tst_fullscreen.moc"
