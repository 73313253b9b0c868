// Update areas, WM_PAINT and drawing on the backing surfaces.
#include "pm/Paint.h"

#include "PmThread.h"
#include "testing/MessageTrace.h"

#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

constexpr PCSZ kRedClass = "PmTestPaintRed";
constexpr PCSZ kPlainClass = "PmTestPaintPlain";
constexpr LONG kSide = 100;

int gPaints = 0;
RECTL gPaintRect{};
std::vector<std::pair<HWND, RECTL>> gChanges;

// Fills all it may draw of itself red.
MRESULT RedProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    ++gPaints;
    const HPS hps = WinBeginPaint(hwnd, 0, &gPaintRect);
    if (hps != 0)
    {
        GpiSetColor(hps, CLR_RED);
        const POINTL corner{0, 0};
        const POINTL opposite{kSide * 4, kSide * 4};
        GpiMove(hps, &corner);
        GpiBox(hps, DRO_FILL, &opposite, 0, 0);
        WinEndPaint(hps);
    }
    return nullptr;
}

MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT)
    {
        ++gPaints;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Fills its own rectangle (0, 0, cx, cy) in the colour, as far as it may.
template <LONG Color>
MRESULT FillOwnRectProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    ++gPaints;
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL own{};
    if (hps != 0 && WinQueryWindowRect(hwnd, &own))
    {
        WinFillRect(hps, &own, Color);
    }
    WinEndPaint(hps);
    return nullptr;
}

class PaintTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kRedClass, RedProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kPlainClass, PlainProc, 0, 0));
        gPaints = 0;
        gChanges.clear();
        pm::SetSurfaceChanged([](HWND top, const RECTL& changed)
                              { gChanges.emplace_back(top, changed); });
    }
    void TearDown() override
    {
        pm::SetSurfaceChanged(nullptr);
        for (HWND hwnd : made_)
        {
            WinDestroyWindow(hwnd);
        }
        PmFixture::TearDown();
    }

    HWND Make(HWND parent, PCSZ cls, LONG x, LONG y, LONG cx, LONG cy, ULONG style = WS_VISIBLE)
    {
        const HWND hwnd =
            WinCreateWindow(parent, cls, "", style, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        if (parent == HWND_DESKTOP)
        {
            made_.push_back(hwnd);
        }
        return hwnd;
    }

    // Dispatches what the queue holds now; the number of WM_PAINTs among it.
    int DispatchPending()
    {
        int paints = 0;
        QMSG qmsg{};
        while (WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE))
        {
            paints += qmsg.msg == WM_PAINT ? 1 : 0;
            WinDispatchMsg(hab_, &qmsg);
        }
        return paints;
    }

    std::vector<HWND> made_;
};

TEST_F(PaintTest, TwoInvalidationsInOneFrameGetOnePaint)
{
    const HWND hwnd = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide, 0);
    ASSERT_TRUE(WinShowWindow(hwnd, TRUE));
    const RECTL first{0, 0, 10, 10};
    const RECTL second{50, 50, 60, 70};
    ASSERT_TRUE(WinInvalidateRect(hwnd, &first, FALSE));
    ASSERT_TRUE(WinInvalidateRect(hwnd, &second, FALSE));
    EXPECT_EQ(DispatchPending(), 1);
    EXPECT_EQ(gPaints, 1);
    RECTL update{};
    EXPECT_FALSE(WinQueryUpdateRect(hwnd, &update));
}

TEST_F(PaintTest, PaintComesOnlyAfterPostedMessages)
{
    const HWND hwnd = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide, 0);
    tracetest::Recording recording(hwnd);
    ASSERT_TRUE(WinShowWindow(hwnd, TRUE));
    ASSERT_TRUE(WinPostMsg(hwnd, WM_USER + 10, nullptr, nullptr));
    ASSERT_TRUE(WinPostMsg(hwnd, WM_USER + 11, nullptr, nullptr));
    for (int i = 0; i < 3; ++i)
    {
        QMSG qmsg{};
        ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0));
        WinDispatchMsg(hab_, &qmsg);
    }
    const auto steps = tracetest::Only(recording.Take(), {WM_USER + 10, WM_USER + 11, WM_PAINT});
    const std::vector<tracetest::Step> expected{
        {Kind::Posted, hwnd, WM_USER + 10},     {Kind::Posted, hwnd, WM_USER + 11},
        {Kind::Dispatched, hwnd, WM_USER + 10}, {Kind::Dispatched, hwnd, WM_USER + 11},
        {Kind::Dispatched, hwnd, WM_PAINT},
    };
    EXPECT_TRUE(tracetest::Matches(steps, expected));
}

TEST_F(PaintTest, AWindowInvalidAgainIsPaintedInALaterFrame)
{
    const HWND hwnd = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide);
    ASSERT_EQ(DispatchPending(), 1);
    ASSERT_TRUE(WinInvalidateRect(hwnd, nullptr, FALSE));
    QMSG qmsg{};
    ASSERT_TRUE(WinGetMsg(hab_, &qmsg, 0, 0, 0)); // waits for the next frame
    EXPECT_EQ(qmsg.msg, WM_PAINT);
    EXPECT_EQ(qmsg.hwnd, hwnd);
    WinDispatchMsg(hab_, &qmsg);
    EXPECT_FALSE(WinQueryUpdateRect(hwnd, nullptr));
}

TEST_F(PaintTest, HiddenWindowsHaveNothingToPaint)
{
    const HWND hwnd = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide, 0);
    ASSERT_TRUE(WinInvalidateRect(hwnd, nullptr, FALSE));
    EXPECT_FALSE(WinQueryUpdateRect(hwnd, nullptr));
    EXPECT_EQ(DispatchPending(), 0);
}

// A hidden child, e.g. a closed drop-down list parked inside its box, gets
// no share of its parent's invalidation and draws nothing even when it asks.
TEST_F(PaintTest, AHiddenChildIsNeitherPaintedNorDrawn)
{
    const HWND top = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide);
    const HWND hidden = Make(top, kRedClass, 10, 10, 20, 20, 0);
    DispatchPending();
    gPaints = 0;
    ASSERT_TRUE(WinInvalidateRect(top, nullptr, TRUE));
    EXPECT_FALSE(WinQueryUpdateRect(hidden, nullptr));
    ASSERT_TRUE(WinUpdateWindow(top));
    EXPECT_EQ(gPaints, 1) << "the parent alone";

    const HPS hps = WinGetPS(hidden);
    ASSERT_NE(hps, 0u);
    const RECTL all{0, 0, 20, 20};
    WinFillRect(hps, &all, CLR_RED);
    WinReleasePS(hps);
    EXPECT_EQ(pm::BackingPixel(top, 15, 15), 0u);

    ASSERT_TRUE(WinShowWindow(hidden, TRUE));
    ASSERT_TRUE(WinUpdateWindow(top));
    EXPECT_EQ(pm::BackingPixel(top, 15, 15), 0xFFFF0000u);
}

TEST_F(PaintTest, UpdateAreaIsClippedToTheWindowAndCanBeValidated)
{
    const HWND top = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide);
    const HWND child = Make(top, kPlainClass, 10, 10, 20, 20);
    DispatchPending();
    const RECTL wide{-50, 5, 500, 15};
    ASSERT_TRUE(WinInvalidateRect(top, &wide, TRUE));
    RECTL update{};
    ASSERT_TRUE(WinQueryUpdateRect(top, &update));
    EXPECT_EQ((std::array{update.xLeft, update.yBottom, update.xRight, update.yTop}),
              (std::array<LONG, 4>{0, 5, kSide, 15}));
    ASSERT_TRUE(WinQueryUpdateRect(child, &update));
    EXPECT_EQ((std::array{update.xLeft, update.yBottom, update.xRight, update.yTop}),
              (std::array<LONG, 4>{0, 0, 20, 5}));

    ASSERT_TRUE(WinValidateRect(top, nullptr, TRUE));
    EXPECT_FALSE(WinQueryUpdateRect(top, nullptr));
    EXPECT_FALSE(WinQueryUpdateRect(child, nullptr));
    EXPECT_EQ(DispatchPending(), 0);
}

TEST_F(PaintTest, ParentPaintingLeavesItsChildsPixelsAlone)
{
    const HWND top = Make(HWND_DESKTOP, kRedClass, 0, 0, kSide, kSide);
    const HWND child = Make(top, kPlainClass, 10, 10, 20, 20);
    DispatchPending();
    ASSERT_EQ(gPaints, 2); // the window and its child
    EXPECT_EQ(
        (std::array{gPaintRect.xLeft, gPaintRect.yBottom, gPaintRect.xRight, gPaintRect.yTop}),
        (std::array<LONG, 4>{0, 0, kSide, kSide}));

    constexpr ULONG kRed = 0xFFFF0000;
    EXPECT_EQ(pm::BackingPixel(top, 5, 5), kRed);
    EXPECT_EQ(pm::BackingPixel(top, 50, 50), kRed);
    EXPECT_EQ(pm::BackingPixel(top, 15, 15), 0u);
    EXPECT_EQ(pm::BackingPixel(top, 29, 29), 0u);
    EXPECT_EQ(pm::BackingPixel(top, 30, 30), kRed);
    ASSERT_FALSE(gChanges.empty());
    EXPECT_EQ(gChanges.front().first, top);
    EXPECT_EQ(pm::BackingSurface(child), nullptr);
}

TEST_F(PaintTest, PaintDrawsOnlyTheUpdateArea)
{
    const HWND top = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide);
    DispatchPending(); // a plain paint makes the surface, leaves it clear
    ASSERT_TRUE(WinSetWindowPtr(top, QWP_PFNWP, reinterpret_cast<PVOID>(RedProc)));
    const RECTL strip{0, 40, kSide, 50};
    ASSERT_TRUE(WinInvalidateRect(top, &strip, FALSE));
    ASSERT_TRUE(WinUpdateWindow(top));
    EXPECT_EQ(pm::BackingPixel(top, 20, 45), 0xFFFF0000u);
    EXPECT_EQ(pm::BackingPixel(top, 20, 39), 0u);
    EXPECT_EQ(pm::BackingPixel(top, 20, 50), 0u);
    ASSERT_FALSE(gChanges.empty());
    const RECTL& changed = gChanges.back().second;
    EXPECT_EQ((std::array{changed.xLeft, changed.yBottom, changed.xRight, changed.yTop}),
              (std::array<LONG, 4>{0, 40, kSide, 50}));
}

TEST_F(PaintTest, ClipSiblingsKeepsOutTheSiblingAbove)
{
    const HWND top = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide);
    const HWND below = Make(top, kRedClass, 0, 0, 50, 50, WS_VISIBLE | WS_CLIPSIBLINGS);
    Make(top, kPlainClass, 20, 20, 50, 50); // above it
    DispatchPending();
    EXPECT_EQ(pm::BackingPixel(top, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(pm::BackingPixel(top, 30, 30), 0u);
    EXPECT_NE(below, 0u);
}

constexpr ULONG kBluePixel = 0xFF0000FF;
constexpr ULONG kGreenPixel = 0xFF00FF00;

// Whether exactly the pixels of r (top-level coordinates) have the value,
// looking one pixel beyond each edge.
void ExpectPixelsOnlyIn(HWND top, const RECTL& r, ULONG value)
{
    for (LONG y = r.yBottom - 1; y <= r.yTop; ++y)
    {
        for (LONG x = r.xLeft - 1; x <= r.xRight; ++x)
        {
            const bool inside = x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop;
            EXPECT_EQ(pm::BackingPixel(top, x, y) == value, inside) << x << "," << y;
        }
    }
}

TEST_F(PaintTest, ChildrenPaintInTheirOwnCoordinates)
{
    ASSERT_TRUE(WinRegisterClass(hab_, "PmTestPaintBlue", FillOwnRectProc<CLR_BLUE>, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab_, "PmTestPaintGreen", FillOwnRectProc<CLR_GREEN>, 0, 0));
    const HWND top = Make(HWND_DESKTOP, kPlainClass, 7, 9, kSide, kSide);
    const HWND child = Make(top, "PmTestPaintBlue", 30, 40, 20, 10);
    const HWND grandchild = Make(child, "PmTestPaintGreen", 2, 3, 4, 5);
    DispatchPending();
    ASSERT_EQ(gPaints, 3);
    EXPECT_EQ(pm::BackingPixel(top, 30, 40), kBluePixel);
    EXPECT_EQ(pm::BackingPixel(top, 49, 49), kBluePixel);
    ExpectPixelsOnlyIn(top, {32, 43, 36, 48}, kGreenPixel);
    EXPECT_EQ(pm::BackingPixel(top, 29, 40), 0u);
    EXPECT_EQ(pm::BackingPixel(top, 50, 49), 0u);
    EXPECT_EQ(pm::BackingPixel(top, 30, 39), 0u);
    EXPECT_EQ(pm::BackingPixel(top, 49, 50), 0u);
    EXPECT_NE(grandchild, 0u);
}

TEST_F(PaintTest, ChildsPresentationSpaceHasItsOrigin)
{
    const HWND top = Make(HWND_DESKTOP, kPlainClass, 0, 0, kSide, kSide);
    const HWND child = Make(top, kPlainClass, 30, 40, 20, 10);
    DispatchPending();
    const HPS hps = WinGetPS(child);
    ASSERT_NE(hps, 0u);
    const RECTL own{0, 0, 20, 10};
    EXPECT_TRUE(WinFillRect(hps, &own, CLR_GREEN));
    RECTL box{};
    EXPECT_EQ(GpiQueryClipBox(hps, &box), RGN_RECT);
    EXPECT_EQ((std::array{box.xLeft, box.yBottom, box.xRight, box.yTop}),
              (std::array<LONG, 4>{0, 0, 20, 10}));
    EXPECT_TRUE(WinReleasePS(hps));
    ExpectPixelsOnlyIn(top, {30, 40, 50, 50}, kGreenPixel);
}

TEST_F(PaintTest, StaleHandlesFail)
{
    EXPECT_FALSE(WinInvalidateRect(0xDEAD, nullptr, FALSE));
    EXPECT_FALSE(WinValidateRect(0xDEAD, nullptr, FALSE));
    EXPECT_FALSE(WinQueryUpdateRect(0xDEAD, nullptr));
    EXPECT_EQ(WinBeginPaint(0xDEAD, 0, nullptr), 0u);
    EXPECT_EQ(WinGetPS(0xDEAD), 0u);
    EXPECT_FALSE(WinEndPaint(0));
    EXPECT_FALSE(WinReleasePS(12345));
}

} // namespace
