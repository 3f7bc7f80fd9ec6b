#include "geometry.h"

#include <algorithm>

#include <cmath>

namespace corvanite {

namespace {

// MulDiv(a, b, c): a * b / c rounded half away from zero, in 64 bits.
int MulDiv(int a, int b, int c)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Division truncates toward zero, so half is added with the product's sign: 42 / 4 gives 44 /
    // 4 = 11, and -42 / 4 gives -11.
    const std::int64_t half = c / 2;
    const std::int64_t q = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(q);
}

} // namespace

DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int charHeight)
{
    // A width of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7.
    return DialogBaseUnits{(widthOf52Letters / 26 + 1) / 2, charHeight};
}

int DialogUnitsToPixelsX(int units, DialogBaseUnits base)
{
    return MulDiv(units, base.x, 4);
}
int DialogUnitsToPixelsY(int units, DialogBaseUnits base)
{
    return MulDiv(units, base.y, 8);
}

Rect MapDialogRect(const Rect& r, DialogBaseUnits base)
{
    return Rect{DialogUnitsToPixelsX(r.left, base), DialogUnitsToPixelsY(r.top, base),
                DialogUnitsToPixelsX(r.right, base), DialogUnitsToPixelsY(r.bottom, base)};
}

LayoutPlan PlanLayout(int cx, int cy, Size currentClient, Size lastClient, const Rect& group)
{
    if (cx == 0 && cy == 0) {
        cx = currentClient.width;
        cy = currentClient.height;
    }
    LayoutPlan plan;
    plan.cx = cx;
    plan.cy = cy;
    plan.video =
        Rect{kLayoutMargin, kLayoutMargin, cx - kLayoutMargin, cy - kControlBand - kLayoutMargin};
    // Below 14 x 134 (minimised) the extent is negative: an empty area.
    if (plan.video.right < plan.video.left)
        plan.video.right = plan.video.left;
    if (plan.video.bottom < plan.video.top)
        plan.video.bottom = plan.video.top;
    // Centres the group: with cx 500 and a group from 100 to 300, dx is 150 - 100 = 50.
    plan.dx = (cx - group.Width()) / 2 - group.left;
    plan.dy = cy - lastClient.height;
    return plan;
}

Point BottomRightPlacement(const Rect& workArea, Size window)
{
    return Point{workArea.right - window.width, workArea.bottom - window.height};
}

std::optional<Point> MainWindowPlacement(const Rect& workArea, Size main, Size page, Size margin)
{
    const int w = workArea.Width();
    const int h = workArea.Height();
    // Centred in what is left of the work area, within it where it is larger.
    const auto centre = [](int start, int room, int size) {
        return start + std::max(0, (room - size) / 2);
    };
    if (main.width + page.width + 2 * margin.width <= w)
        return Point{centre(workArea.left, w - page.width, main.width),
                     centre(workArea.top, h, main.height)};
    if (main.height + page.height + 2 * margin.height <= h)
        return Point{centre(workArea.left, w, main.width),
                     centre(workArea.top, h - page.height, main.height)};
    // No room for both (a laptop's 1366x768, 1280x720): the page window is
    // kept in front of this one, but this one's frame is still put on the
    // work area, its title bar most of all, where a window manager would
    // put the window itself at the top and its title bar above the screen.
    const int room = h - main.height;
    if (room >= 0)
        return Point{centre(workArea.left, w, main.width),
                     workArea.top + std::max(0, std::min(margin.height, room - margin.width / 2))};
    return std::nullopt;
}

} // namespace corvanite
