// A dialog loaded from its template, shown on the headless driver and saved
// as a picture: the frame, its items at their converted positions, their
// fonts and colours, all drawn on the frame's backing surface.
#include "PmThread.h"
#include "platform/controls.h"
#include "pm/Paint.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

using pmtest::PmFixture;

constexpr ULONG kPictureDialog = 900;
constexpr LONG kInk = 0x202020;
constexpr LONG kField = 0xFFFFFF;

HPS BeginPaint(HWND hwnd, RECTL& own)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    WinQueryWindowRect(hwnd, &own);
    return hps;
}

void DrawText(HPS hps, HWND hwnd, RECTL box, ULONG flags)
{
    char text[64] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    WinDrawText(hps, -1, text, &box, kInk, 0, flags | DT_MNEMONIC);
}

MRESULT LabelProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    RECTL own{};
    const HPS hps = BeginPaint(hwnd, own);
    WinFillRect(hps, &own, SYSCLR_DIALOGBACKGROUND);
    DrawText(hps, hwnd, own, DT_LEFT | DT_VCENTER);
    WinEndPaint(hps);
    return nullptr;
}

MRESULT FieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    RECTL own{};
    const HPS hps = BeginPaint(hwnd, own);
    WinDrawBorder(hps, &own, 1, 1, 0x808080, kField, DB_INTERIOR);
    RECTL inside{own.xLeft + 3, own.yBottom, own.xRight - 3, own.yTop};
    DrawText(hps, hwnd, inside, DT_LEFT | DT_VCENTER);
    WinEndPaint(hps);
    return nullptr;
}

MRESULT GroupProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_HITTEST)
    {
        return MRFROMLONG(HT_TRANSPARENT);
    }
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    RECTL own{};
    const HPS hps = BeginPaint(hwnd, own);
    WinFillRect(hps, &own, SYSCLR_DIALOGBACKGROUND);
    RECTL frame{own.xLeft, own.yBottom, own.xRight, own.yTop - 6};
    WinDrawBorder(hps, &frame, 1, 1, 0x909090, 0, 0);
    RECTL title{own.xLeft + 6, own.yTop - 14, own.xRight, own.yTop};
    char text[64] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    WinDrawText(hps, -1, text, &title, kInk, SYSCLR_DIALOGBACKGROUND,
                DT_LEFT | DT_TOP | DT_ERASERECT);
    WinEndPaint(hps);
    return nullptr;
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == BM_CLICK)
    {
        const auto id = static_cast<USHORT>(WinQueryWindowUShort(hwnd, QWS_ID));
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), WM_COMMAND, MPFROMSHORT(id),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        return nullptr;
    }
    if (msg == WM_QUERYDLGCODE)
    {
        const bool isDefault = (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) != 0;
        return MRFROMLONG(DLGC_BUTTON | (isDefault ? DLGC_DEFAULT : DLGC_PUSHBUTTON));
    }
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    RECTL own{};
    const HPS hps = BeginPaint(hwnd, own);
    const bool isDefault = (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_DEFAULT) != 0;
    WinDrawBorder(hps, &own, isDefault ? 2 : 1, isDefault ? 2 : 1, 0x404040, 0xE4E4E4, DB_INTERIOR);
    DrawText(hps, hwnd, own, DT_CENTER | DT_VCENTER);
    WinEndPaint(hps);
    return nullptr;
}

class FramePictureTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "PicLabel", LabelProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, "PicField", FieldProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, "PicGroup", GroupProc, CS_HITTEST, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, "PicButton", ButtonProc, 0, 0));
    }

    // The rectangle of an item in the frame's coordinates.
    static RECTL ItemRect(HWND frame, ULONG id)
    {
        const HWND item = WinWindowFromID(frame, id);
        RECTL rect{};
        WinQueryWindowRect(item, &rect);
        WinMapWindowPoints(item, frame, reinterpret_cast<PPOINTL>(&rect), 2);
        return rect;
    }

    static bool IsDark(ULONG argb)
    {
        return ((argb >> 16) & 0xFF) < 0x60 && ((argb >> 8) & 0xFF) < 0x60 && (argb & 0xFF) < 0x60;
    }

    // Text drawn somewhere inside the rectangle.
    static bool HasInk(HWND frame, const RECTL& rect)
    {
        for (LONG y = rect.yBottom; y < rect.yTop; ++y)
        {
            for (LONG x = rect.xLeft; x < rect.xRight; ++x)
            {
                if (auto pixel = pm::BackingPixel(frame, x, y); pixel && IsDark(*pixel))
                {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(FramePictureTest, LoadedDialogShowsAndSavesItsPicture)
{
    const HWND frame = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, kPictureDialog, nullptr);
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(WinShowWindow(frame, TRUE));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(testkit::NativeVisible(frame));
    EXPECT_EQ(testkit::NativeTitle(frame), "Picture");

    const std::string path = testrun::PictureFolder() + "tandrel-frame-from-template.png";
    ASSERT_TRUE(testkit::SavePicture(frame, path));

    // The frame's background where no item lies, each item's text inside it,
    // the field's white inside.
    const auto background = pm::BackingPixel(frame, 1, 1);
    ASSERT_TRUE(background);
    EXPECT_EQ(LONG(*background & 0xFFFFFF),
              WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0));
    for (ULONG id : {301u, 302u, 303u, ULONG(DID_OK), ULONG(DID_CANCEL)})
    {
        EXPECT_TRUE(HasInk(frame, ItemRect(frame, id))) << id;
    }
    const RECTL field = ItemRect(frame, 302);
    const auto inside = pm::BackingPixel(frame, field.xRight - 3, field.yBottom + 2);
    ASSERT_TRUE(inside);
    EXPECT_EQ(LONG(*inside & 0xFFFFFF), kField);

    // Enter clicks the default button: the dialog ends with its id.
    testkit::AnswerModal([](HWND, ULONG) { testkit::Key(VK_NEWLINE); });
    EXPECT_EQ(WinProcessDlg(frame), ULONG(DID_OK));
    testkit::ClearAnswers();
    WinDestroyWindow(frame);
}

} // namespace
