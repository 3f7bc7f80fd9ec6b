// Dialog units, the main window's layout pass and the advertisement placement.
#include "geometry.h"

#include <QtTest>

using namespace corvanite;

// Runs the geometry functions over tables of sizes and rectangles and compares exact pixels, with
// no window on screen. A slot with a _data partner runs once per row: the partner declares the
// columns and fills the rows, the slot fetches them by name, so a column's name and type must
// agree in both. The slots share no state. Rect and Size travel through the tables as QVariant
// values and are registered for that here.
Q_DECLARE_METATYPE(corvanite::Rect)
Q_DECLARE_METATYPE(corvanite::Size)

namespace QTest {
// QCOMPARE calls this to print rectangles that differ and frees the result with delete[], so the
// string must come from qstrdup and not from a local buffer.
template <> char* toString(const corvanite::Rect& r)
{
    return qstrdup(QByteArray("Rect(" + QByteArray::number(r.left) + "," +
                              QByteArray::number(r.top) + "," + QByteArray::number(r.right) + "," +
                              QByteArray::number(r.bottom) + ")"));
}
} // namespace QTest

class TstGeometry : public QObject
{
    Q_OBJECT
private slots:
    void baseUnits_data()
    {
        QTest::addColumn<int>("width52");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("baseX");
        QTest::addColumn<int>("baseY");
        // Tahoma 8 pt at 96 dpi: 52 letters are 286 px wide, 13 px high.
        QTest::newRow("tahoma 8") << 286 << 13 << 6 << 13;
        QTest::newRow("rounds half up") << 338 << 16 << 7 << 16; // 13 -> 6.5 -> 7
        QTest::newRow("rounds down") << 311 << 15 << 6 << 15;    // 11.96 -> 11 -> 6
    }
    void baseUnits()
    {
        QFETCH(int, width52);
        QFETCH(int, height);
        QFETCH(int, baseX);
        QFETCH(int, baseY);
        // Two roundings in a row: 286 / 26 is cut to 11, then half of that, 5.5, rounds up to 6.
        const DialogBaseUnits b = BaseUnitsFromFont(width52, height);
        QCOMPARE(b.x, baseX);
        QCOMPARE(b.y, baseY);
    }

    void mapRect_data()
    {
        QTest::addColumn<Rect>("units");
        QTest::addColumn<int>("baseX");
        QTest::addColumn<int>("baseY");
        QTest::addColumn<Rect>("pixels");
        // The main window, 625 x 380 units, at the classic 6 x 13 base.
        QTest::newRow("main window") << Rect{0, 0, 625, 380} << 6 << 13 << Rect{0, 0, 938, 618};
        // A unit is a quarter of the base across and an eighth down, to the nearest pixel with
        // halves up: 7 * 6 / 4 = 10.5 gives 11, 298 * 13 / 8 = 484.25 gives 484.
        QTest::newRow("video area") << Rect{7, 7, 618, 298} << 6 << 13 << Rect{11, 11, 927, 484};
        // Units are mapped afresh, not the old pixels doubled: 7 * 12 / 4 is 21, where twice 11
        // would be 22.
        QTest::newRow("twice the dpi")
            << Rect{7, 7, 618, 298} << 12 << 26 << Rect{21, 23, 1854, 969};
        QTest::newRow("zero") << Rect{} << 6 << 13 << Rect{};
    }
    void mapRect()
    {
        QFETCH(Rect, units);
        QFETCH(int, baseX);
        QFETCH(int, baseY);
        QFETCH(Rect, pixels);
        QCOMPARE(MapDialogRect(units, DialogBaseUnits{baseX, baseY}), pixels);
    }

    // The video keeps 7 px at the left, top and right and 127 px below: 800 x 600 ends at 793,
    // 473. dx takes the group from where it stands to the centre, (800 - 500) / 2 - 100 = 50,
    // while dy is the change of height since the last pass, 600 - 500 = 100.
    void layout_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<Size>("current");
        QTest::addColumn<Size>("last");
        QTest::addColumn<Rect>("group");
        QTest::addColumn<Rect>("video");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        const Rect group{100, 480, 600, 560};
        QTest::newRow("800x600 from 700x500")
            << 800 << 600 << Size{} << Size{700, 500} << group << Rect{7, 7, 793, 473} << 50 << 100;
        // A group already centred at 150 stays put, so repeated passes do not make it creep.
        QTest::newRow("same size twice")
            << 800 << 600 << Size{} << Size{800, 600} << Rect{150, 480, 650, 560}
            << Rect{7, 7, 793, 473} << 0 << 0;
        QTest::newRow("odd remainder right")
            << 801 << 600 << Size{} << Size{800, 600} << group << Rect{7, 7, 794, 473} << 50 << 0;
        // With both sides 0 the current size is used instead: (640 - 500) / 2 - 150 = -80 across,
        // 480 - 600 = -120 down.
        QTest::newRow("0x0 reads client")
            << 0 << 0 << Size{640, 480} << Size{800, 600} << Rect{150, 480, 650, 560}
            << Rect{7, 7, 633, 353} << -80 << -120;
        QTest::newRow("minimised 0x0 is empty")
            << 0 << 0 << Size{0, 0} << Size{800, 600} << Rect{150, 480, 650, 560}
            << Rect{7, 7, 7, 7} << -400 << -600;
        // Undoes the row above: the group returns from -250 to 150, and from -120 to 480 because
        // the last height was 0.
        QTest::newRow("restored after minimise")
            << 800 << 600 << Size{} << Size{0, 0} << Rect{-250, -120, 250, -40}
            << Rect{7, 7, 793, 473} << 400 << 600;
        // One side of 0 is taken as it is, although the current width is 800: (0 - 500) / 2 - 150
        // = -400.
        QTest::newRow("one side 0 kept")
            << 0 << 600 << Size{800, 600} << Size{800, 600} << Rect{150, 480, 650, 560}
            << Rect{7, 7, 7, 473} << -400 << 0;
        // The right edge would be 10 - 7 = 3, left of the left edge, so it is held at 7 and the
        // rectangle is empty, not inverted.
        QTest::newRow("narrow: negative width empty")
            << 10 << 600 << Size{} << Size{800, 600} << Rect{150, 480, 650, 560}
            << Rect{7, 7, 7, 473} << -395 << 0;
        QTest::newRow("short: negative height empty")
            << 800 << 100 << Size{} << Size{800, 600} << Rect{150, 480, 650, 560}
            << Rect{7, 7, 793, 7} << 0 << -500;
        // (0 - 501) / 2 is -250 in C++ division; rounding down would give -251.
        QTest::newRow("odd negative truncates toward 0")
            << 0 << 0 << Size{0, 0} << Size{0, 0} << Rect{0, 0, 501, 10} << Rect{7, 7, 7, 7} << -250
            << 0;
    }
    void layout()
    {
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(Size, current);
        QFETCH(Size, last);
        QFETCH(Rect, group);
        QFETCH(Rect, video);
        QFETCH(int, dx);
        QFETCH(int, dy);
        const LayoutPlan plan = PlanLayout(cx, cy, current, last, group);
        QCOMPARE(plan.video, video);
        QCOMPARE(plan.dx, dx);
        QCOMPARE(plan.dy, dy);
        // The plan reports the size it worked with, which for 0 x 0 is the current one.
        QCOMPARE(plan.cx, cx == 0 && cy == 0 ? current.width : cx);
        QCOMPARE(plan.cy, cx == 0 && cy == 0 ? current.height : cy);
    }

    void placement_data()
    {
        QTest::addColumn<Rect>("work");
        QTest::addColumn<Size>("window");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("taskbar bottom") << Rect{0, 0, 1920, 1040} << Size{700, 400} << 1220 << 640;
        QTest::newRow("taskbar right") << Rect{0, 0, 1860, 1080} << Size{700, 400} << 1160 << 680;
        QTest::newRow("taskbar top") << Rect{0, 40, 1920, 1080} << Size{700, 400} << 1220 << 680;
        QTest::newRow("taskbar left") << Rect{60, 0, 1920, 1080} << Size{700, 400} << 1220 << 680;
        // The origin may go negative, 800 - 1000 = -200: the bottom right corner is kept on the
        // work area, not the top left.
        QTest::newRow("larger than work area")
            << Rect{0, 0, 800, 600} << Size{1000, 700} << -200 << -100;
        QTest::newRow("second screen origin")
            << Rect{1920, 0, 3840, 1080} << Size{669, 375} << 3171 << 705;
    }
    void placement()
    {
        QFETCH(Rect, work);
        QFETCH(Size, window);
        QFETCH(int, x);
        QFETCH(int, y);
        const Point p = BottomRightPlacement(work, window);
        QCOMPARE(p.x, x);
        QCOMPARE(p.y, y);
        QCOMPARE(p.x + window.width, work.right);
        QCOMPARE(p.y + window.height, work.bottom);
    }

    // The main window at start, where the page window at the corner leaves it
    // room: beside it, above it, or (no room for both) where the window
    // manager puts it.
    void mainWindowPlacement_data()
    {
        QTest::addColumn<Rect>("work");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // The player's sizes under Debian's default fonts.
        QTest::newRow("1920x1080: beside") << Rect{0, 0, 1920, 1080} << true << 22 << 198;
        // The page window starts at 1920 - 781 = 1139, so x is (1139 - 1094) / 2 = 22; y is
        // centred in the full height, (1040 - 684) / 2 = 178.
        QTest::newRow("1920x1080 with a bottom panel: beside")
            << Rect{0, 0, 1920, 1040} << true << 22 << 178;
        QTest::newRow("second screen origin: beside")
            << Rect{1920, 0, 3840, 1080} << true << 1942 << 198;
        // Beside needs 1094 + 781 + 24 = 1899 px of width, but above needs only 684 + 403 + 80 =
        // 1167 of the 1200. The page window's top is at 797, so y is (797 - 684) / 2 = 56.
        QTest::newRow("1280x1200: above") << Rect{0, 0, 1280, 1200} << true << 93 << 56;
        // No room for both: on the work area, its title bar too, the page
        // window in front of it.
        QTest::newRow("1280x720: across, the title bar on screen")
            << Rect{0, 0, 1280, 720} << true << 93 << 30;
        QTest::newRow("1366x768: across, the title bar on screen")
            << Rect{0, 0, 1366, 768} << true << 136 << 40;
        QTest::newRow("1600x1000: across") << Rect{0, 0, 1600, 1000} << true << 253 << 40;
        // The 40 px count from the work area's top: 28 + 40 = 68.
        QTest::newRow("1366x768 with a top panel") << Rect{0, 28, 1366, 768} << true << 136 << 68;
        QTest::newRow("shorter than the window: the window manager's")
            << Rect{0, 0, 1024, 600} << false << 0 << 0;
    }
    void mainWindowPlacement()
    {
        QFETCH(Rect, work);
        QFETCH(bool, placed);
        QFETCH(int, x);
        QFETCH(int, y);
        // The x and y in the table are worked out from these three sizes and hold for no others.
        const Size main{1094, 684};
        const Size page{781, 403};
        const Size margin{12, 40};
        const std::optional<Point> p = MainWindowPlacement(work, main, page, margin);
        QCOMPARE(p.has_value(), placed);
        if (!placed)
            return;
        QCOMPARE(p->x, x);
        QCOMPARE(p->y, y);
        // Inside the work area with room for a title bar above, and clear
        // of the page window with the margin wherever there is room for both.
        const Point corner = BottomRightPlacement(work, page);
        QVERIFY(p->x >= work.left && p->y >= work.top + 24);
        QVERIFY(p->x + main.width <= work.right && p->y + main.height <= work.bottom);
        const bool roomForBoth = main.width + page.width + 2 * margin.width <= work.Width() ||
                                 main.height + page.height + 2 * margin.height <= work.Height();
        if (roomForBoth)
            QVERIFY(p->x + main.width + margin.width <= corner.x ||
                    p->y + main.height + margin.height <= corner.y);
    }
};

// No application object is made, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstGeometry)
#include "tst_geometry.moc"
