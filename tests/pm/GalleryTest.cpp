// The gallery: one dialog with every built-in control in each of its looks
// (checked, undecided, selected, focused, disabled, scrolled), drawn at
// display scale 1 and 2 and saved as tandrel-gallery-x1.png and -x2.png in
// the folder of the tests' pictures, for a person to look at side by side.
#include "PmThread.h"
#include "gpi/Surface.h"
#include "platform/controls.h"
#include "pm/Paint.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{

using pmtest::PmFixture;

constexpr ULONG kGallery = 650;

void Insert(HWND hwnd, PCSZ text)
{
    WinSendMsg(hwnd, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(text));
}

void Select(HWND hwnd, SHORT index)
{
    WinSendMsg(hwnd, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
}

void FillLists(HWND dialog)
{
    const HWND paths = WinWindowFromID(dialog, 673);
    for (PCSZ path : {"+ C:\\", "+ D:\\PROJECTS\\TANDREL\\SOURCES\\PLATFORM", "- E:\\MUSIC",
                      "+ F:\\PHOTOS\\2026", "- G:\\"})
    {
        Insert(paths, path);
    }
    Select(paths, 1);
    Select(paths, 3);
    const HWND disabled = WinWindowFromID(dialog, 674);
    for (PCSZ text : {"Apples", "Pears"})
    {
        Insert(disabled, text);
    }
    Select(disabled, 0);
    for (USHORT id : {680, 683})
    {
        for (PCSZ pattern : {"*.cpp", "*.h", "*.txt|*.md"})
        {
            Insert(WinWindowFromID(dialog, id), pattern);
        }
    }
    Select(WinWindowFromID(dialog, 683), 1);
    for (PCSZ op : {"=", "<", ">", "<=", ">="})
    {
        Insert(WinWindowFromID(dialog, 681), op);
    }
    Select(WinWindowFromID(dialog, 681), 4);
}

void SetSpinButton(HWND dialog, USHORT id, LONG low, LONG high, LONG value)
{
    const HWND spin = WinWindowFromID(dialog, id);
    WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(high), MPFROMLONG(low));
    WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(value), nullptr);
}

void SetStates(HWND dialog)
{
    WinSendDlgItemMsg(dialog, 662, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendDlgItemMsg(dialog, 663, BM_SETCHECK, MPFROMSHORT(2), nullptr);
    WinSendDlgItemMsg(dialog, 664, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendDlgItemMsg(dialog, 665, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinSendDlgItemMsg(dialog, 675, SBM_SETSCROLLBAR, MPFROMSHORT(30), MPFROM2SHORT(0, 100));
    WinSendDlgItemMsg(dialog, 675, SBM_SETTHUMBSIZE, MPFROM2SHORT(20, 100), nullptr);
    WinSendDlgItemMsg(dialog, 676, SBM_SETSCROLLBAR, MPFROMSHORT(0), MPFROM2SHORT(0, 0));
    SetSpinButton(dialog, 684, 0, 9999, 2026);
    SetSpinButton(dialog, 685, 0, 59, 7);
    SetSpinButton(dialog, 686, 0, 23, 9);
    SetSpinButton(dialog, 687, 0, 59, 30);
    WinSendDlgItemMsg(dialog, 686, SPBM_SETMASTER, MPFROMHWND(WinWindowFromID(dialog, 687)),
                      nullptr);
    const HWND path = WinWindowFromID(dialog, 670);
    WinSetFocus(HWND_DESKTOP, path);
    WinSendMsg(path, EM_SETSEL, MPFROM2SHORT(3, 7), nullptr);
}

// The colours of the item's rectangle, every logical pixel.
std::set<ULONG> ColoursOf(HWND dialog, HWND item)
{
    SWP swp{};
    WinQueryWindowPos(item, &swp);
    std::set<ULONG> colours;
    for (LONG y = 0; y < swp.cy; ++y)
    {
        for (LONG x = 0; x < swp.cx; ++x)
        {
            POINTL at{x, y};
            WinMapWindowPoints(item, dialog, &at, 1);
            if (const auto pixel = pm::BackingPixel(dialog, at.x, at.y))
            {
                colours.insert(*pixel & 0xFFFFFF);
            }
        }
    }
    return colours;
}

class GalleryTest : public PmFixture
{
};

// Every control of the gallery is there and draws something of its own: no
// rectangle is left in the dialog's background alone.
TEST_F(GalleryTest, EveryControlDrawsItsLookAtBothScales)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        platform::gpi::SetDisplayScale(scale);
        const HWND dialog =
            WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kGallery, nullptr);
        ASSERT_NE(dialog, 0u);
        FillLists(dialog);
        SetStates(dialog);
        WinShowWindow(dialog, TRUE);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_TRUE(WinUpdateWindow(dialog));

        const ULONG background = pm::BackingPixel(dialog, 0, 0).value_or(0) & 0xFFFFFF;
        int items = 0;
        const HENUM each = WinBeginEnumWindows(dialog);
        for (HWND item = WinGetNextWindow(each); item != 0; item = WinGetNextWindow(each))
        {
            const USHORT id = WinQueryWindowUShort(item, QWS_ID);
            ++items;
            std::set<ULONG> colours = ColoursOf(dialog, item);
            colours.erase(background);
            EXPECT_FALSE(colours.empty()) << "item " << id;
        }
        WinEndEnumWindows(each);
        EXPECT_EQ(items, 33);

        const std::string path =
            testrun::PictureFolder() + "tandrel-gallery-x" + std::to_string(scale) + ".png";
        EXPECT_TRUE(testkit::SavePicture(dialog, path));
        WinDestroyWindow(dialog);
    }
    platform::gpi::SetDisplayScale(displayScale);
}

} // namespace
