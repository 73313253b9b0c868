// An owner window on the desktop for the control tests, and what it is told.
#pragma once

#include "PmThread.h"
#include "gpi/Surface.h"
#include "platform/win.h"
#include "pm/Paint.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pmtest
{

// A message to the owner as it came.
struct OwnerNote
{
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

inline void PaintDialogBackground(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL own{};
    WinQueryWindowRect(hwnd, &own);
    WinFillRect(hps, &own, SYSCLR_DIALOGBACKGROUND);
    WinEndPaint(hps);
}

// The rest of an owner's procedure: the dialog background, else the default.
inline MRESULT DefOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_PAINT)
    {
        PaintDialogBackground(hwnd);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The class and place of the owner window.
struct OwnerWindow
{
    PCSZ cls;
    PFNWP proc;
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
};

// The owner's procedure records into notes_ (one vector per Note type).
template <typename Note = OwnerNote>
class ControlFixture : public PmFixture
{
public:
    static inline std::vector<Note> notes_;

protected:
    explicit ControlFixture(OwnerWindow owner) : ownerWindow_(owner) {}

    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, ownerWindow_.cls, ownerWindow_.proc, 0, 0));
        owner_ = WinCreateWindow(HWND_DESKTOP, ownerWindow_.cls, "", WS_VISIBLE, ownerWindow_.x,
                                 ownerWindow_.y, ownerWindow_.cx, ownerWindow_.cy, 0, HWND_TOP, 0,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, 0u);
        notes_.clear();
    }
    void TearDown() override
    {
        DestroyOwner();
        PmFixture::TearDown();
    }

    void DestroyOwner()
    {
        WinDestroyWindow(owner_);
        WinSetFocus(HWND_DESKTOP, 0);
    }

    // The notes the owner got once everything has settled.
    std::vector<Note> Settled()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        return notes_;
    }

    static std::string Text(HWND hwnd)
    {
        std::string text(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
        text.resize(std::size_t(WinQueryWindowText(hwnd, LONG(text.size()), text.data())));
        return text;
    }

    // A logical pixel of a window of the owner, RGB; -1 off the owner.
    LONG Pixel(HWND hwnd, LONG x, LONG y)
    {
        EXPECT_TRUE(WinUpdateWindow(owner_));
        return DrawnPixel(hwnd, x, y);
    }

    // A pixel as it is now, without bringing the drawing up to date first.
    LONG DrawnPixel(HWND hwnd, LONG x, LONG y)
    {
        POINTL at{x, y};
        WinMapWindowPoints(hwnd, owner_, &at, 1);
        const auto pixel = pm::BackingPixel(owner_, at.x, at.y);
        return pixel ? LONG(*pixel & 0xFFFFFF) : -1;
    }

    // Every logical pixel of a window, row by row, once the drawing is up to date.
    std::vector<LONG> Pixels(HWND hwnd)
    {
        EXPECT_TRUE(testkit::WaitIdle());
        EXPECT_TRUE(WinUpdateWindow(owner_));
        RECTL rect{};
        WinQueryWindowRect(hwnd, &rect);
        std::vector<LONG> pixels;
        for (LONG y = rect.yBottom; y < rect.yTop; ++y)
        {
            for (LONG x = rect.xLeft; x < rect.xRight; ++x)
            {
                pixels.push_back(DrawnPixel(hwnd, x, y));
            }
        }
        return pixels;
    }

    // Shows each of the names a Linux disk may hold with show, and checks that
    // hwnd then looks as it does with the name's readable form (where there
    // is one in plain characters), and unlike the names it could pass for.
    void ExpectNamesDrawnAsTheyRead(HWND hwnd, const std::function<void(const std::string&)>& show)
    {
        struct Case
        {
            std::string name;
            std::string readable;
            std::vector<std::string> imitated;
        };
        const Case cases[] = {
            {"meeting 10\uF03A30.txt", "meeting 10:30.txt", {"meeting 1030.txt"}},
            {"new\nline.txt", "new\u240Aline.txt", {"new", "newline.txt"}},
            {"report\u202Efdp.exe", "", {"reportexe.pdf", "reportfdp.exe"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            show(c.name);
            const std::vector<LONG> drawn = Pixels(hwnd);
            if (!c.readable.empty())
            {
                show(c.readable);
                EXPECT_EQ(drawn, Pixels(hwnd));
            }
            for (const std::string& imitated : c.imitated)
            {
                show(imitated);
                EXPECT_NE(drawn, Pixels(hwnd)) << imitated;
            }
        }
    }

    // Runs body at display scale 1 and then 2, and puts the scale back.
    static void AtScales1And2(const std::function<void(int scale)>& body)
    {
        const int displayScale = platform::gpi::DisplayScale();
        for (int scale : {1, 2})
        {
            platform::gpi::SetDisplayScale(scale);
            body(scale);
            if (::testing::Test::HasFatalFailure())
            {
                break;
            }
        }
        platform::gpi::SetDisplayScale(displayScale);
    }

    // The file of a picture of the tests: tandrel-<name>-x<scale>.png.
    static std::string PicturePath(const std::string& name, int scale)
    {
        return testrun::PictureFolder() + "tandrel-" + name + "-x" + std::to_string(scale) + ".png";
    }

    HWND owner_ = 0;

private:
    OwnerWindow ownerWindow_;
};

} // namespace pmtest
