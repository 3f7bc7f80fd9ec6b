// Window geometry as pure arithmetic over rectangles, in pixels.
#pragma once

#include <cstdint>
#include <optional>

namespace corvanite {

// Edges as Windows keeps them: right and bottom are one past the last pixel.
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct Size
{
    int width = 0;
    int height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};

// Dialog base units of a font: the average character width of the 52 Latin
// letters, and the character height, in pixels.
struct DialogBaseUnits
{
    int x = 0;
    int y = 0;
};

// Base units as Windows derives them: the 52-letter width divided by 26, halved
// with rounding; the height as measured.
DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int charHeight);

// Dialog units to pixels: horizontal by base x / 4, vertical by base y / 8,
// each rounded to the nearest pixel as MulDiv does.
Rect MapDialogRect(const Rect& dialogUnits, DialogBaseUnits base);
int DialogUnitsToPixelsX(int units, DialogBaseUnits base);
int DialogUnitsToPixelsY(int units, DialogBaseUnits base);

// One pass of the main window's layout.
struct LayoutPlan
{
    int cx = 0; // client size used by this pass
    int cy = 0;
    Rect video; // the video area, with a negative extent already taken as empty
    int dx = 0; // shift applied to every control of the strip
    int dy = 0;
};

inline constexpr int kLayoutMargin = 7;
inline constexpr int kControlBand = 120;

// cx, cy: the new client size; currentClient: the client size read from the
// window, used when both are 0; lastClient: the size of the previous layout;
// group: the group box in client coordinates before this pass.
LayoutPlan PlanLayout(int cx, int cy, Size currentClient, Size lastClient, const Rect& group);

// Where the page window goes: its bottom-right corner on the work
// area's bottom-right corner, its size unchanged.
struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
Point BottomRightPlacement(const Rect& workArea, Size window);

// Where the main window goes at start, so that the page window at the work
// area's bottom-right corner covers none of it: centred beside the page
// window, or above it, leaving at least margin (its width beside, its
// height above) on each side for frames the window manager has yet to draw.
// Where the work area has no room for both, centred across it with room
// above for its title bar (as much of margin's height as leaves half its
// width below). No value where it is not even as tall as the window: the
// window manager's placement stands.
std::optional<Point> MainWindowPlacement(const Rect& workArea, Size main, Size page, Size margin);

} // namespace corvanite
