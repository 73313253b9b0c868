// Positions, visibility, enabling and coordinate mapping.
#include "PmThread.h"
#include "platform/gpi.h"
#include "testing/MessageTrace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

// Windows of this class take at most kMaxSide pixels either way.
constexpr LONG kMaxSide = 100;
constexpr PCSZ kClampClass = "PmTestClamp";

struct Seen
{
    std::vector<SWP> adjusted;
    std::vector<std::pair<ULONG, ULONG>> sizes; // WM_SIZE mp1, mp2
    std::vector<std::array<SWP, 2>> changed;    // WM_WINDOWPOSCHANGED new, old
    std::vector<ULONG> shows;
    std::vector<ULONG> enables;
};
Seen gSeen;

MRESULT ClampProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_ADJUSTWINDOWPOS:
    {
        auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
        gSeen.adjusted.push_back(*swp);
        if ((swp->fl & SWP_SIZE) != 0)
        {
            swp->cx = std::min(swp->cx, kMaxSide);
            swp->cy = std::min(swp->cy, kMaxSide);
        }
        return nullptr;
    }
    case WM_SIZE:
        gSeen.sizes.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
        return nullptr;
    case WM_WINDOWPOSCHANGED:
    {
        const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        gSeen.changed.push_back({swp[0], swp[1]});
        return nullptr;
    }
    case WM_SHOW:
        gSeen.shows.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    case WM_ENABLE:
        gSeen.enables.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class PositionTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kClampClass, ClampProc, CS_MOVENOTIFY, 0));
        gSeen = Seen{};
    }
    void TearDown() override
    {
        for (HWND hwnd : made_)
        {
            WinDestroyWindow(hwnd);
        }
        PmFixture::TearDown();
    }

    HWND Make(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE,
              PCSZ cls = kClampClass)
    {
        const HWND hwnd =
            WinCreateWindow(parent, cls, "", style, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        if (parent == HWND_DESKTOP || parent == HWND_OBJECT)
        {
            made_.push_back(hwnd);
        }
        return hwnd;
    }

    std::vector<HWND> made_;
};

TEST_F(PositionTest, SetWindowPosSendsItsMessagesInOrderAfterTheChange)
{
    const HWND hwnd = Make(HWND_DESKTOP, 10, 20, 30, 40, 0);
    tracetest::Recording recording(hwnd);
    ASSERT_TRUE(WinSetWindowPos(hwnd, 0, 50, 60, 70, 80, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, hwnd, WM_ADJUSTWINDOWPOS},
        {Kind::Sent, hwnd, WM_SHOW},
        {Kind::Sent, hwnd, WM_SIZE},
        {Kind::Sent, hwnd, WM_MOVE},
        {Kind::Sent, hwnd, WM_WINDOWPOSCHANGED},
    };
    EXPECT_TRUE(tracetest::Matches(tracetest::Steps(recording.Take()), expected));

    ASSERT_EQ(gSeen.changed.size(), 1u);
    const SWP& now = gSeen.changed[0][0];
    const SWP& before = gSeen.changed[0][1];
    EXPECT_EQ((std::array{now.x, now.y, now.cx, now.cy}), (std::array<LONG, 4>{50, 60, 70, 80}));
    EXPECT_EQ((std::array{before.x, before.y, before.cx, before.cy}),
              (std::array<LONG, 4>{10, 20, 30, 40}));
    EXPECT_NE(now.fl & SWP_SIZE, 0u);
    EXPECT_NE(now.fl & SWP_SHOW, 0u);
    EXPECT_NE(before.fl & SWP_HIDE, 0u);
    EXPECT_EQ(gSeen.shows, std::vector<ULONG>{TRUE});
}

TEST_F(PositionTest, OnlyWhatChangedIsReported)
{
    const HWND hwnd = Make(HWND_DESKTOP, 10, 20, 30, 40);
    tracetest::Recording recording(hwnd);
    // The same size again, and a move of a window already visible.
    ASSERT_TRUE(WinSetWindowPos(hwnd, 0, 11, 20, 30, 40, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    const std::vector<tracetest::Step> expected{
        {Kind::Sent, hwnd, WM_ADJUSTWINDOWPOS},
        {Kind::Sent, hwnd, WM_MOVE},
        {Kind::Sent, hwnd, WM_WINDOWPOSCHANGED},
    };
    EXPECT_TRUE(tracetest::Matches(tracetest::Steps(recording.Take()), expected));
}

TEST_F(PositionTest, NoAdjustSkipsAdjustWindowPos)
{
    const HWND hwnd = Make(HWND_DESKTOP, 0, 0, 10, 10);
    ASSERT_TRUE(WinSetWindowPos(hwnd, 0, 0, 0, 500, 600, SWP_SIZE | SWP_NOADJUST));
    EXPECT_TRUE(gSeen.adjusted.empty());
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(hwnd, &swp));
    EXPECT_EQ(swp.cx, 500);
    EXPECT_EQ(swp.cy, 600);
}

TEST_F(PositionTest, AdjustWindowPosChangesTheSizeAndWmSizeCarriesOldAndNew)
{
    const HWND hwnd = Make(HWND_DESKTOP, 0, 0, 10, 20);
    ASSERT_TRUE(WinSetWindowPos(hwnd, 0, 0, 0, 300, 50, SWP_SIZE));
    ASSERT_EQ(gSeen.adjusted.size(), 1u);
    EXPECT_EQ(gSeen.adjusted[0].cx, 300);
    EXPECT_EQ(gSeen.adjusted[0].hwnd, hwnd);

    RECTL rect{};
    ASSERT_TRUE(WinQueryWindowRect(hwnd, &rect));
    EXPECT_EQ((std::array{rect.xLeft, rect.yBottom, rect.xRight, rect.yTop}),
              (std::array<LONG, 4>{0, 0, kMaxSide, 50}));
    ASSERT_EQ(gSeen.sizes.size(), 1u);
    EXPECT_EQ(gSeen.sizes[0].first, MAKEULONG(10, 20));
    EXPECT_EQ(gSeen.sizes[0].second, MAKEULONG(kMaxSide, 50));
}

TEST_F(PositionTest, VisibleOnlyWhenEveryParentIs)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND middle = Make(top, 0, 0, 50, 50);
    const HWND leaf = Make(middle, 0, 0, 10, 10);
    EXPECT_TRUE(WinIsWindowVisible(leaf));

    ASSERT_TRUE(WinShowWindow(middle, FALSE));
    EXPECT_FALSE(WinIsWindowVisible(leaf));
    EXPECT_FALSE(WinIsWindowVisible(middle));
    EXPECT_TRUE(WinIsWindowVisible(top));
    EXPECT_NE(WinQueryWindowULong(leaf, QWL_STYLE) & WS_VISIBLE, 0u);

    ASSERT_TRUE(WinShowWindow(middle, TRUE));
    EXPECT_TRUE(WinIsWindowVisible(leaf));
    EXPECT_EQ(gSeen.shows, (std::vector<ULONG>{FALSE, TRUE}));

    const HWND object = Make(HWND_OBJECT, 0, 0, 10, 10);
    EXPECT_FALSE(WinIsWindowVisible(object));
    EXPECT_FALSE(WinIsWindowVisible(0xDEAD));
}

TEST_F(PositionTest, ShowingDrawingDisabledWindowIsNotShowing)
{
    const HWND top = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND child = Make(top, 0, 0, 50, 50);
    EXPECT_TRUE(WinIsWindowShowing(child));
    ASSERT_TRUE(WinEnableWindowUpdate(top, FALSE));
    EXPECT_FALSE(WinIsWindowShowing(child));
    EXPECT_TRUE(WinIsWindowVisible(child));
    ASSERT_TRUE(WinEnableWindowUpdate(top, TRUE));
    EXPECT_TRUE(WinIsWindowShowing(child));
}

TEST_F(PositionTest, EnableSendsWmEnableOnlyOnChange)
{
    const HWND hwnd = Make(HWND_DESKTOP, 0, 0, 10, 10);
    EXPECT_TRUE(WinIsWindowEnabled(hwnd));
    ASSERT_TRUE(WinEnableWindow(hwnd, FALSE));
    ASSERT_TRUE(WinEnableWindow(hwnd, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(hwnd));
    ASSERT_TRUE(WinEnableWindow(hwnd, TRUE));
    EXPECT_TRUE(WinIsWindowEnabled(hwnd));
    EXPECT_EQ(gSeen.enables, (std::vector<ULONG>{FALSE, TRUE}));
}

TEST_F(PositionTest, ZOrderMovesAmongSiblings)
{
    const HWND parent = Make(HWND_DESKTOP, 0, 0, 100, 100);
    const HWND a = Make(parent, 0, 0, 1, 1);
    const HWND b = Make(parent, 0, 0, 1, 1);
    const HWND c = Make(parent, 0, 0, 1, 1); // c b a, topmost first
    auto order = [&]
    {
        std::vector<HWND> children;
        for (HWND h = WinQueryWindow(parent, QW_TOP); h != 0; h = WinQueryWindow(h, QW_NEXT))
        {
            children.push_back(h);
        }
        return children;
    };
    ASSERT_EQ(order(), (std::vector<HWND>{c, b, a}));
    ASSERT_TRUE(WinSetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(order(), (std::vector<HWND>{a, c, b}));
    ASSERT_TRUE(WinSetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
    ASSERT_TRUE(WinSetWindowPos(c, b, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(order(), (std::vector<HWND>{b, c, a}));

    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(c, &swp));
    EXPECT_EQ(swp.hwndInsertBehind, b);
    // Behind a window that is no sibling: refused, nothing moves.
    EXPECT_FALSE(WinSetWindowPos(c, parent, 0, 0, 0, 0, SWP_ZORDER));
    EXPECT_EQ(order(), (std::vector<HWND>{b, c, a}));
}

TEST_F(PositionTest, MapWindowPointsBetweenNestedWindows)
{
    const HWND top = Make(HWND_DESKTOP, 100, 200, 500, 500);
    const HWND middle = Make(top, 10, 20, 300, 300);
    const HWND leaf = Make(middle, 1, 2, 50, 50);
    const HWND other = Make(top, 300, 300, 50, 50);

    struct Case
    {
        HWND from;
        HWND to;
        POINTL in;
        POINTL out;
    };
    const Case cases[] = {
        {leaf, HWND_DESKTOP, {0, 0}, {111, 222}},
        {HWND_DESKTOP, leaf, {111, 222}, {0, 0}},
        {0, leaf, {112, 222}, {1, 0}},
        {leaf, top, {5, 5}, {16, 27}},
        {leaf, other, {0, 0}, {-289, -278}},
        {middle, middle, {7, 8}, {7, 8}},
    };
    for (const Case& c : cases)
    {
        POINTL points[2] = {c.in, c.in};
        ASSERT_TRUE(WinMapWindowPoints(c.from, c.to, points, 2));
        EXPECT_EQ(points[0].x, c.out.x) << c.from << " -> " << c.to;
        EXPECT_EQ(points[1].y, c.out.y) << c.from << " -> " << c.to;
    }
    POINTL point{};
    EXPECT_FALSE(WinMapWindowPoints(leaf, 0xDEAD, &point, 1));
    EXPECT_FALSE(WinMapWindowPoints(leaf, top, nullptr, 1));
}

TEST_F(PositionTest, DialogUnitsFollowTheDialogFont)
{
    const HWND hwnd = Make(HWND_DESKTOP, 0, 0, 10, 10);
    const HDC hdc = DevOpenDC(hab_, OD_MEMORY, "*", 0, nullptr, 0);
    ASSERT_NE(hdc, 0u);
    SIZEL size{0, 0};
    const HPS hps = GpiCreatePS(hab_, hdc, &size, PU_PELS | GPIT_MICRO);
    ASSERT_NE(hps, 0u);
    FONTMETRICS metrics{};
    ASSERT_TRUE(GpiSetFontNameSize(hps, "10.System Proportional"));
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof metrics, &metrics));
    GpiDestroyPS(hps);
    DevCloseDC(hdc);
    const LONG width = metrics.lAveCharWidth;
    const LONG height = metrics.lMaxBaselineExt;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    POINTL points[] = {{4, 8}, {40, 80}, {0, 0}};
    ASSERT_TRUE(WinMapDlgPoints(hwnd, points, 3, TRUE));
    EXPECT_EQ(points[0].x, width);
    EXPECT_EQ(points[0].y, height);
    EXPECT_EQ(points[1].x, 10 * width);
    EXPECT_EQ(points[1].y, 10 * height);
    EXPECT_EQ(points[2].x, 0);

    ASSERT_TRUE(WinMapDlgPoints(hwnd, points, 2, FALSE));
    EXPECT_EQ(points[0].x, 4);
    EXPECT_EQ(points[0].y, 8);
    EXPECT_EQ(points[1].x, 40);
    EXPECT_EQ(points[1].y, 80);
}

TEST_F(PositionTest, FrameAndClientRectanglesCoincide)
{
    const HWND hwnd = Make(HWND_DESKTOP, 0, 0, 120, 80);
    RECTL rect{};
    ASSERT_TRUE(WinQueryWindowRect(hwnd, &rect));
    for (BOOL toClient : {TRUE, FALSE})
    {
        RECTL calculated = rect;
        ASSERT_TRUE(WinCalcFrameRect(hwnd, &calculated, toClient));
        EXPECT_EQ(std::memcmp(&calculated, &rect, sizeof rect), 0);
    }
    EXPECT_FALSE(WinCalcFrameRect(hwnd, nullptr, TRUE));
}

TEST_F(PositionTest, DesktopIsTheScreen)
{
    RECTL rect{};
    ASSERT_TRUE(WinQueryWindowRect(HWND_DESKTOP, &rect));
    EXPECT_EQ(rect.xRight, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
    EXPECT_EQ(rect.yTop, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN));
    EXPECT_GT(rect.xRight, 0);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXICON), 32);
    EXPECT_FALSE(WinSetWindowPos(HWND_DESKTOP, 0, 0, 0, 1, 1, SWP_SIZE));
}

TEST_F(PositionTest, StaleAndNullArgumentsFail)
{
    SWP swp{};
    RECTL rect{};
    EXPECT_FALSE(WinSetWindowPos(0xDEAD, 0, 0, 0, 1, 1, SWP_SIZE));
    EXPECT_FALSE(WinQueryWindowPos(0xDEAD, &swp));
    EXPECT_FALSE(WinQueryWindowPos(HWND_DESKTOP, nullptr));
    EXPECT_FALSE(WinQueryWindowRect(0xDEAD, &rect));
    EXPECT_FALSE(WinEnableWindow(0xDEAD, TRUE));
    EXPECT_FALSE(WinShowWindow(0xDEAD, TRUE));
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_HWND);
}

} // namespace

namespace
{

TEST_F(PositionTest, EverySystemColourIndexHasAColour)
{
    for (LONG index = SYSCLR_HELPTEXT; index <= SYSCLR_WINDOW; ++index)
    {
        const LONG rgb = WinQuerySysColor(HWND_DESKTOP, index, 0);
        EXPECT_GE(rgb, 0) << index;
        EXPECT_LE(rgb, 0xFFFFFF) << index;
    }
    EXPECT_NE(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0),
              WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOWTEXT, 0));
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, -9, 0), -1);
    EXPECT_EQ(WinQuerySysColor(HWND_DESKTOP, -51, 0), -1);
}

} // namespace
