// The framework's control classes: superclasses of the built-in controls
// with the framework's protocol, their type names and class properties,
// images from the owner's module and the dialog background.
#include "FrameworkFixture.h"
#include "framework/Colors.h"
#include "framework/GuiButton.h"
#include "framework/GuiComboBox.h"
#include "framework/GuiEntryField.h"
#include "framework/GuiListBox.h"
#include "framework/GuiStatic.h"
#include "pm/Paint.h"
#include "support/TestRun.h"

#include <deque>
#include <string>

// The display scale of the drawing (gpi/Surface.h, which needs cairo's
// headers).
namespace platform::gpi
{
void SetDisplayScale(int scale);
int DisplayScale();
} // namespace platform::gpi

namespace
{

constexpr USHORT kControlsDialog = 540; // statics and buttons
constexpr USHORT kListsDialog = 541;    // entry field, list box, combination box
constexpr USHORT kColouredDialog = 542; // with a background colour of its own

constexpr USHORT kPicture = 559; // the pointer resource of the image controls

// Dialog 540.
constexpr USHORT kPlainText = 1;
constexpr USHORT kColouredText = 2;
constexpr USHORT kGroup = 3;
constexpr USHORT kIcon = 4;
constexpr USHORT kBitmap = 5;
constexpr USHORT kMissingIcon = 6;
constexpr USHORT kFrame = 7;
constexpr USHORT kSystemIcon = 8;
constexpr USHORT kPush = 10;
constexpr USHORT kDefault = 11;
constexpr USHORT kCheckBox = 12;
constexpr USHORT kAutoCheckBox = 13;
constexpr USHORT kRadio = 14;
constexpr USHORT kAutoRadio = 15;
constexpr USHORT k3State = 16;
constexpr USHORT kAuto3State = 17;
constexpr USHORT kUser = 18;
constexpr USHORT kIconButton = 19;
constexpr USHORT kBitmapButton = 20;
constexpr USHORT kMissingIconButton = 21;

// Dialog 541.
constexpr USHORT kEntryField = 1;
constexpr USHORT kListBox = 2;
constexpr USHORT kComboBox = 3;

// Dialog 542.
constexpr USHORT kInheritingText = 1;

constexpr USHORT kClassValueA = 15;
constexpr USHORT kClassValueB = 16;
constexpr USHORT kClassValueC = 17;

// What a window of this class says its module is, in WM_GUIGETWINDOW.
constexpr PCSZ kModuleOwnerClass = "FwModuleOwner";
HMODULE gReportedModule = 0;

MRESULT ModuleOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const MRESULT result = DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
    if (msg == WM_GUIGETWINDOW)
    {
        static_cast<WindowDesc*>(PVOIDFROMMP(mp2))->module = gReportedModule;
    }
    return result;
}

class GuiControlsTest : public fwtest::FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(RegisterGuiButton(hab_));
        ASSERT_TRUE(RegisterGuiEntryField(hab_));
        ASSERT_TRUE(RegisterGuiListBox(hab_));
        ASSERT_TRUE(RegisterGuiComboBox(hab_));
        ASSERT_TRUE(RegisterGuiStatic(hab_));
        ASSERT_TRUE(WinRegisterClass(hab_, kModuleOwnerClass, ModuleOwnerProc, 0, 0));
    }
    void TearDown() override
    {
        for (WindowDesc& dialog : dialogs_)
        {
            if (dialog.hwnd != 0)
            {
                DestroyLoadedWindow(dialog);
            }
        }
        dialogs_.clear();
        FrameworkFixture::TearDown();
    }

    // The dialog, loaded, with the messages its controls posted themselves
    // handled.
    WindowDesc& Dialog(USHORT id)
    {
        for (WindowDesc& dialog : dialogs_)
        {
            if (dialog.id == id && dialog.hwnd != 0)
            {
                return dialog;
            }
        }
        WindowDesc& dialog = dialogs_.emplace_back();
        InitWindowDesc(dialog, id, "Dialog", fwtest::DialogProc, 0);
        EXPECT_EQ(LoadWindow(dialog, NullDesc), 1);
        testkit::WaitIdle();
        return dialog;
    }

    WindowDesc Control(USHORT dialog, USHORT id, PCSZ typeName = "Unknown")
    {
        WindowDesc control;
        GetControl(Dialog(dialog), control, id, typeName);
        EXPECT_NE(control.hwnd, 0u) << "control " << id << " of dialog " << dialog;
        return control;
    }

    HWND Hwnd(USHORT dialog, USHORT id) { return Control(dialog, id).hwnd; }

    std::deque<WindowDesc> dialogs_;
};

CLASSINFO ClassInfo(PCSZ name)
{
    CLASSINFO info{};
    WinQueryClassInfo(WinQueryAnchorBlock(HWND_DESKTOP), name, &info);
    return info;
}

std::string ReportedType(HWND hwnd)
{
    WindowDesc desc;
    QueryWindowDesc(desc, hwnd);
    return desc.typeName;
}

// ---- classes and type names -------------------------------------------------

struct ClassCase
{
    PCSZ name;
    PCSZ base;
    USHORT dialog;
    USHORT control;
};

class GuiClassTest : public GuiControlsTest, public ::testing::WithParamInterface<ClassCase>
{
};

TEST_P(GuiClassTest, IsTheBaseClassWithTheFrameworkData)
{
    const ClassCase c = GetParam();
    const CLASSINFO base = ClassInfo(c.base);
    const CLASSINFO own = ClassInfo(c.name);
    ASSERT_NE(base.pfnWindowProc, nullptr);
    EXPECT_NE(own.pfnWindowProc, base.pfnWindowProc);
    EXPECT_EQ(own.flClassStyle, base.flClassStyle & ~CS_PUBLIC);
    EXPECT_EQ(own.cbWindowData, base.cbWindowData + kFrameworkDataSize);

    const HWND hwnd = Hwnd(c.dialog, c.control);
    const MRESULT index = WinSendMsg(hwnd, WM_GUIDATAINDEX, nullptr, nullptr);
    EXPECT_EQ(SHORT2FROMMR(index), 1);
    EXPECT_EQ(ULONG(SHORT1FROMMR(index)), base.cbWindowData);
    WindowDesc desc;
    QueryWindowDesc(desc, hwnd);
    EXPECT_EQ(desc.proc, base.pfnWindowProc);
    EXPECT_EQ(desc.hwnd, hwnd);
    EXPECT_EQ(desc.id, c.control);

    // The generic properties work on the framework data behind the base words.
    const WindowDesc control = Control(c.dialog, c.control);
    const GraphicRef wait = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    SetProperty(control, PROP_POINTER, &wait);
    const auto* pointer = static_cast<const GraphicRef*>(GetPointerProperty(control, PROP_POINTER));
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(GraphicHandle(*pointer), GraphicHandle(wait));
    EXPECT_EQ(GetProperty(control, PROP_ID), c.control);
    ReleaseGraphicHandle(GraphicHandle(wait));
}

INSTANTIATE_TEST_SUITE_P(
    Classes, GuiClassTest,
    ::testing::Values(ClassCase{kGuiStaticClass, WC_STATIC, kControlsDialog, kPlainText},
                      ClassCase{kGuiButtonClass, WC_BUTTON, kControlsDialog, kPush},
                      ClassCase{kGuiEntryFieldClass, WC_ENTRYFIELD, kListsDialog, kEntryField},
                      ClassCase{kGuiListBoxClass, WC_LISTBOX, kListsDialog, kListBox},
                      ClassCase{kGuiComboBoxClass, WC_COMBOBOX, kListsDialog, kComboBox}),
    [](const ::testing::TestParamInfo<ClassCase>& param) { return std::string(param.param.name); });

struct TypeCase
{
    USHORT dialog;
    USHORT control;
    PCSZ typeName;
};

class GuiTypeNameTest : public GuiControlsTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(GuiTypeNameTest, FollowsTheStyle)
{
    const TypeCase c = GetParam();
    EXPECT_EQ(ReportedType(Hwnd(c.dialog, c.control)), c.typeName);
}

INSTANTIATE_TEST_SUITE_P(Controls, GuiTypeNameTest,
                         ::testing::Values(TypeCase{kControlsDialog, kPlainText, "Static Text"},
                                           TypeCase{kControlsDialog, kGroup, "Group Box"},
                                           TypeCase{kControlsDialog, kIcon, "Icon"},
                                           TypeCase{kControlsDialog, kBitmap, "Bitmap"},
                                           TypeCase{kControlsDialog, kMissingIcon, "Icon"},
                                           TypeCase{kControlsDialog, kFrame, "Rectangle"},
                                           TypeCase{kControlsDialog, kSystemIcon, "System Icon"},
                                           TypeCase{kControlsDialog, kPush, "Push Button"},
                                           TypeCase{kControlsDialog, kDefault, "Push Button"},
                                           TypeCase{kControlsDialog, kCheckBox, "Checkbox"},
                                           TypeCase{kControlsDialog, kAutoCheckBox, "Checkbox"},
                                           TypeCase{kControlsDialog, kRadio, "Radio Button"},
                                           TypeCase{kControlsDialog, kAutoRadio, "Radio Button"},
                                           TypeCase{kControlsDialog, k3State, "3-State Checkbox"},
                                           TypeCase{kControlsDialog, kAuto3State,
                                                    "3-State Checkbox"},
                                           TypeCase{kControlsDialog, kUser, "User Button"},
                                           TypeCase{kControlsDialog, kIconButton, "Push Button"},
                                           TypeCase{kListsDialog, kEntryField, "Entry Field"},
                                           TypeCase{kListsDialog, kListBox, "Listbox"},
                                           TypeCase{kListsDialog, kComboBox, "Combobox"}));

TEST_F(GuiControlsTest, AStaticOfNoKnownTypeKeepsTheBaseName)
{
    const HWND dialog = Dialog(kControlsDialog).hwnd;
    for (ULONG type : {0x0000u, 0x000Cu, 0x000Fu})
    {
        SCOPED_TRACE(type);
        const HWND hwnd = WinCreateWindow(dialog, kGuiStaticClass, "Odd", WS_VISIBLE | type, 0, 0,
                                          10, 10, dialog, HWND_TOP, 99, nullptr, nullptr);
        ASSERT_NE(hwnd, 0u);
        EXPECT_EQ(ReportedType(hwnd), "Unknown");
        WinDestroyWindow(hwnd);
    }
}

// ---- class properties -------------------------------------------------------

TEST_F(GuiControlsTest, TheDefaultPropertyOfAButtonIsItsDefaultStyle)
{
    const WindowDesc push = Control(kControlsDialog, kPush, "Push Button");
    const WindowDesc byDefault = Control(kControlsDialog, kDefault, "Push Button");
    EXPECT_EQ(GetProperty(byDefault, kClassValueC), 1);
    EXPECT_EQ(GetProperty(push, kClassValueC), 0);
    SetShortProperty(push, kClassValueC, 1);
    EXPECT_EQ(GetProperty(push, kClassValueC), 1);
    EXPECT_NE(WinQueryWindowULong(push.hwnd, QWL_STYLE) & BS_DEFAULT, 0u);
    SetShortProperty(push, kClassValueC, 0);
    EXPECT_EQ(GetProperty(push, kClassValueC), 0);
}

struct CheckCase
{
    USHORT control;
    LONG state;
};

class GuiCheckTest : public GuiControlsTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(GuiCheckTest, TheCheckPropertyIsTheCheckState)
{
    const CheckCase c = GetParam();
    const WindowDesc button = Control(kControlsDialog, c.control, "Checkbox");
    EXPECT_EQ(GetProperty(button, kClassValueA), 0);
    SetShortProperty(button, kClassValueA, c.state);
    EXPECT_EQ(GetProperty(button, kClassValueA), c.state);
    EXPECT_EQ(LONG(SHORT1FROMMR(WinSendMsg(button.hwnd, BM_QUERYCHECK, nullptr, nullptr))),
              c.state);
    SetShortProperty(button, kClassValueA, 0);
    EXPECT_EQ(GetProperty(button, kClassValueA), 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, GuiCheckTest,
                         ::testing::Values(CheckCase{kCheckBox, 1}, CheckCase{kAutoCheckBox, 1},
                                           CheckCase{kRadio, 1}, CheckCase{kAutoRadio, 1},
                                           CheckCase{k3State, 2}, CheckCase{kAuto3State, 2}));

TEST_F(GuiControlsTest, EachSelectionPropertyMovesOneEnd)
{
    const WindowDesc field = Control(kListsDialog, kEntryField, "Entry Field");
    WinSendMsg(field.hwnd, EM_SETSEL, MPFROM2SHORT(2, 5), nullptr);
    EXPECT_EQ(GetProperty(field, kClassValueB), 2);
    EXPECT_EQ(GetProperty(field, kClassValueC), 5);
    SetShortProperty(field, kClassValueB, 1);
    MRESULT selection = WinSendMsg(field.hwnd, EM_QUERYSEL, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(selection), 1);
    EXPECT_EQ(SHORT2FROMMR(selection), 5);
    SetShortProperty(field, kClassValueC, 7);
    selection = WinSendMsg(field.hwnd, EM_QUERYSEL, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(selection), 1);
    EXPECT_EQ(SHORT2FROMMR(selection), 7);
}

TEST_F(GuiControlsTest, TheTextLimitPropertyIsSetOnly)
{
    const WindowDesc field = Control(kListsDialog, kEntryField, "Entry Field");
    SetTextProperty(field, PROP_TEXT, "");
    SetShortProperty(field, kClassValueA, 4);
    EXPECT_EQ(GetProperty(field, kClassValueA), 0);
    FocusWindow(Dialog(kListsDialog));
    WinSetFocus(HWND_DESKTOP, field.hwnd);
    testkit::Type("abcdef");
    testkit::WaitIdle();
    EXPECT_EQ(GetTextProperty(field, PROP_TEXT), String("abcd"));
}

// ---- lists ------------------------------------------------------------------

struct ListCase
{
    USHORT control;
    PCSZ typeName;
};

class GuiListTest : public GuiControlsTest, public ::testing::WithParamInterface<ListCase>
{
protected:
    WindowDesc List() { return Control(kListsDialog, GetParam().control, GetParam().typeName); }
};

TEST_P(GuiListTest, CountSelectionAndTopIndexAreProperties)
{
    const WindowDesc list = List();
    EXPECT_EQ(GetProperty(list, kClassValueA), 0);
    EXPECT_EQ(InsertListItem(list, LIT_SORTASCENDING, "Gamma"), 0);
    EXPECT_EQ(InsertListItem(list, LIT_SORTASCENDING, "Alpha"), 0);
    EXPECT_EQ(InsertListItem(list, LIT_SORTASCENDING, "Beta"), 1);
    EXPECT_EQ(GetProperty(list, kClassValueA), 3);
    EXPECT_EQ(GetShortProperty(list, kClassValueB), LIT_NONE);
    EXPECT_TRUE(SelectListItem(list, 2, TRUE));
    EXPECT_EQ(GetShortProperty(list, kClassValueB), 2);
    // Both are get only.
    SetShortProperty(list, kClassValueA, 9);
    SetShortProperty(list, kClassValueB, 0);
    EXPECT_EQ(GetProperty(list, kClassValueA), 3);
    EXPECT_EQ(GetShortProperty(list, kClassValueB), 2);

    for (int i = 0; i < 30; ++i)
    {
        InsertListItem(list, LIT_END, String::FromInt(i));
    }
    EXPECT_EQ(GetShortProperty(list, kClassValueC),
              SHORT(SHORT1FROMMR(WinSendMsg(list.hwnd, LM_QUERYTOPINDEX, nullptr, nullptr))));
    SetShortProperty(list, kClassValueC, 5);
    EXPECT_EQ(GetShortProperty(list, kClassValueC), 5);
    EXPECT_EQ(LONG(SHORT1FROMMR(WinSendMsg(list.hwnd, LM_QUERYTOPINDEX, nullptr, nullptr))), 5);
}

TEST_P(GuiListTest, ItemOperations)
{
    const WindowDesc list = List();
    EXPECT_EQ(InsertListItem(list, LIT_END, "One"), 0);
    EXPECT_EQ(InsertListItem(list, LIT_END, String()), 1);
    EXPECT_EQ(InsertListItem(list, 1, "Two"), 1);
    EXPECT_EQ(QueryListItemText(list, 0), String("One"));
    EXPECT_EQ(QueryListItemText(list, 1), String("Two"));
    // An item without text, and one that does not exist, have the null text.
    EXPECT_EQ(QueryListItemText(list, 2).Text(), nullptr);
    EXPECT_EQ(QueryListItemText(list, 7).Text(), nullptr);
    EXPECT_EQ(DeleteListItem(list, 0), 2);
    EXPECT_EQ(QueryListItemText(list, 0), String("Two"));
    EXPECT_EQ(DeleteListItem(list, 0), 1);
    EXPECT_EQ(DeleteListItem(list, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, GuiListTest,
                         ::testing::Values(ListCase{kListBox, "Listbox"},
                                           ListCase{kComboBox, "Combobox"}),
                         [](const ::testing::TestParamInfo<ListCase>& param)
                         { return std::string(param.param.typeName); });

TEST_F(GuiControlsTest, TheTextOfAListBoxIsItsFirstSelectedItem)
{
    const WindowDesc list = Control(kListsDialog, kListBox, "Listbox");
    EXPECT_EQ(GetTextProperty(list, PROP_TEXT).Text(), nullptr);
    InsertListItem(list, LIT_END, "Alpha");
    InsertListItem(list, LIT_END, "Beta");
    EXPECT_EQ(GetTextProperty(list, PROP_TEXT).Text(), nullptr);
    SelectListItem(list, 1, TRUE);
    EXPECT_EQ(GetTextProperty(list, PROP_TEXT), String("Beta"));
}

TEST_F(GuiControlsTest, TheTextOfAComboBoxIsItsEntryField)
{
    const WindowDesc combo = Control(kListsDialog, kComboBox, "Combobox");
    InsertListItem(combo, LIT_END, "Alpha");
    SetTextProperty(combo, PROP_TEXT, "typed");
    EXPECT_EQ(GetTextProperty(combo, PROP_TEXT), String("typed"));
    const HWND field = WinWindowFromID(combo.hwnd, CBID_EDIT);
    ASSERT_NE(field, 0u);
    EXPECT_EQ(fwtest::TextOf(field), "typed");
}

// ---- the default background -------------------------------------------------

constexpr LONG kDialogColor = -1;
constexpr LONG kWindowColor = -2;

struct BackgroundCase
{
    USHORT dialog;
    USHORT control;
    bool getsDialogBackground;
    LONG color; // what QueryColor answers; kDialogColor, kWindowColor: the system's
};

class GuiBackgroundTest : public GuiControlsTest,
                          public ::testing::WithParamInterface<BackgroundCase>
{
};

LONG OwnIndex(HWND hwnd)
{
    LONG index = 0;
    return WinQueryPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, 0, nullptr, sizeof(index), &index,
                             QPF_NOINHERIT) != 0
               ? index
               : 0;
}

TEST_P(GuiBackgroundTest, IsTheDialogBackgroundWhenNoneIsGiven)
{
    const BackgroundCase c = GetParam();
    const HWND hwnd = Hwnd(c.dialog, c.control);
    EXPECT_EQ(OwnIndex(hwnd), c.getsDialogBackground ? SYSCLR_DIALOGBACKGROUND : 0);
    const LONG expected =
        c.color == kDialogColor   ? WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0)
        : c.color == kWindowColor ? WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0)
                                  : c.color;
    EXPECT_EQ(QueryColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_WINDOW),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, GuiBackgroundTest,
    ::testing::Values(BackgroundCase{kControlsDialog, kPlainText, true, kDialogColor},
                      BackgroundCase{kControlsDialog, kGroup, true, kDialogColor},
                      BackgroundCase{kControlsDialog, kIcon, true, kDialogColor},
                      BackgroundCase{kControlsDialog, kPush, true, kDialogColor},
                      BackgroundCase{kControlsDialog, kCheckBox, true, kDialogColor},
                      BackgroundCase{kControlsDialog, kColouredText, false, 0xFFF0A0},
                      BackgroundCase{kColouredDialog, kInheritingText, false, 0xC8E6FF},
                      BackgroundCase{kListsDialog, kEntryField, false, kWindowColor}));

TEST_F(GuiControlsTest, TheDefaultBackgroundComesOnceTheQueueRuns)
{
    const HWND dialog = Dialog(kControlsDialog).hwnd;
    const HWND hwnd = WinCreateWindow(dialog, kGuiStaticClass, "Late", SS_TEXT | WS_VISIBLE, 0, 0,
                                      40, 10, dialog, HWND_TOP, 98, nullptr, nullptr);
    EXPECT_EQ(OwnIndex(hwnd), 0);
    testkit::WaitIdle();
    EXPECT_EQ(OwnIndex(hwnd), SYSCLR_DIALOGBACKGROUND);
}

// ---- images -----------------------------------------------------------------

struct ImageCase
{
    USHORT control;
    bool loaded;
    PCSZ text; // the window text afterwards
};

class GuiImageTest : public GuiControlsTest, public ::testing::WithParamInterface<ImageCase>
{
};

TEST_P(GuiImageTest, ComesFromTheOwnersModule)
{
    const ImageCase c = GetParam();
    const HWND hwnd = Hwnd(kControlsDialog, c.control);
    EXPECT_EQ(fwtest::TextOf(hwnd), c.text);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (ReportedType(hwnd).find("Button") == std::string::npos)
    {
        EXPECT_EQ((LONGFROMMR(WinSendMsg(hwnd, SM_QUERYHANDLE, nullptr, nullptr)) != 0), c.loaded);
        EXPECT_TRUE((style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, GuiImageTest,
                         ::testing::Values(ImageCase{kIcon, true, ""}, ImageCase{kBitmap, true, ""},
                                           ImageCase{kMissingIcon, false, "#558"},
                                           ImageCase{kIconButton, true, ""},
                                           ImageCase{kBitmapButton, true, ""},
                                           ImageCase{kMissingIconButton, false, "#558"}));

// The colour of a logical pixel of a control, as the desktop shows it.
ULONG PixelOf(HWND hwnd, LONG x, LONG y)
{
    POINTL point{x, y};
    HWND top = hwnd;
    while (WinQueryWindow(top, QW_PARENT) != WinQueryDesktopWindow(0, 0))
    {
        top = WinQueryWindow(top, QW_PARENT);
    }
    WinMapWindowPoints(hwnd, top, &point, 1);
    return pm::BackingPixel(top, point.x, point.y).value_or(0) & 0xFFFFFF;
}

class GuiPictureTest : public GuiControlsTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        GuiControlsTest::TearDown();
        platform::gpi::SetDisplayScale(displayScale_);
    }
    int displayScale_ = platform::gpi::DisplayScale();
};

TEST_P(GuiPictureTest, ImageControlsShowThePicture)
{
    platform::gpi::SetDisplayScale(GetParam());
    const HWND dialog = Dialog(kControlsDialog).hwnd;
    WinShowWindow(dialog, TRUE);
    testkit::WaitIdle();
    for (USHORT id : {kIcon, kBitmap, kIconButton, kBitmapButton})
    {
        SCOPED_TRACE(id);
        const HWND hwnd = Hwnd(kControlsDialog, id);
        RECTL rect{};
        WinQueryWindowRect(hwnd, &rect);
        const LONG cx = rect.xRight / 2;
        const LONG cy = rect.yTop / 2;
        // The picture: red with a blue cross, 32 pixels square, centred.
        EXPECT_EQ(PixelOf(hwnd, cx, cy), 0x0000FFu);
        EXPECT_EQ(PixelOf(hwnd, cx - 12, cy - 12), 0xFF0000u);
        EXPECT_EQ(PixelOf(hwnd, cx + 12, cy + 12), 0xFF0000u);
        EXPECT_EQ(PixelOf(hwnd, cx - 12, cy + 12), 0xFF0000u);
        EXPECT_EQ(PixelOf(hwnd, cx + 12, cy - 12), 0xFF0000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, GuiPictureTest, ::testing::Values(1, 2));

struct ModuleCase
{
    HMODULE module;
    bool loaded;
};

class GuiModuleTest : public GuiControlsTest, public ::testing::WithParamInterface<ModuleCase>
{
};

TEST_P(GuiModuleTest, TheOwnersDescriptorNamesTheModule)
{
    const ModuleCase c = GetParam();
    gReportedModule = c.module;
    const HWND owner = WinCreateWindow(HWND_OBJECT, kModuleOwnerClass, "", 0, 0, 0, 10, 10, 0,
                                       HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(owner, 0u);
    const HWND image = WinCreateWindow(owner, kGuiStaticClass, "#559", SS_ICON | WS_VISIBLE, 0, 0,
                                       40, 40, owner, HWND_TOP, 1, nullptr, nullptr);
    const HWND button = WinCreateWindow(owner, kGuiButtonClass, "#559", BS_ICON | WS_VISIBLE, 0, 0,
                                        40, 40, owner, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(image, 0u);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(fwtest::TextOf(image), c.loaded ? "" : "#559");
    EXPECT_EQ(fwtest::TextOf(button), c.loaded ? "" : "#559");
    WinDestroyWindow(owner);
    gReportedModule = 0;
}

INSTANTIATE_TEST_SUITE_P(Modules, GuiModuleTest,
                         ::testing::Values(ModuleCase{0, true}, ModuleCase{77, false}));

TEST_F(GuiControlsTest, ALoadedImageGoesWithItsControl)
{
    const HWND icon = Hwnd(kControlsDialog, kIcon);
    const HWND bitmap = Hwnd(kControlsDialog, kBitmap);
    const HPOINTER pointer = LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, nullptr, nullptr));
    const HBITMAP picture = LONGFROMMR(WinSendMsg(bitmap, SM_QUERYHANDLE, nullptr, nullptr));
    ASSERT_NE(pointer, 0u);
    ASSERT_NE(picture, 0u);
    BITMAPINFOHEADER2 info{sizeof(info), 0, 0, 0, 0};
    EXPECT_TRUE(GpiQueryBitmapParameters(picture, &info));
    DestroyLoadedWindow(Dialog(kControlsDialog));
    EXPECT_FALSE(GpiQueryBitmapParameters(picture, &info));
    EXPECT_FALSE(WinDestroyPointer(pointer));
}

// ---- pictures -----------------------------------------------------------------

TEST_F(GuiControlsTest, PictureOfTheControls)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        platform::gpi::SetDisplayScale(scale);
        for (USHORT id : {kControlsDialog, kListsDialog})
        {
            WindowDesc& dialog = Dialog(id);
            if (id == kControlsDialog)
            {
                WinSendMsg(Hwnd(id, kAutoCheckBox), BM_SETCHECK, MPFROMSHORT(1), nullptr);
                WinSendMsg(Hwnd(id, kAutoRadio), BM_SETCHECK, MPFROMSHORT(1), nullptr);
                WinSendMsg(Hwnd(id, kAuto3State), BM_SETCHECK, MPFROMSHORT(2), nullptr);
            }
            else
            {
                const WindowDesc list = Control(id, kListBox, "Listbox");
                for (PCSZ text : {"Alpha", "Beta", "Gamma", "Delta"})
                {
                    InsertListItem(list, LIT_END, text);
                    InsertListItem(Control(id, kComboBox, "Combobox"), LIT_END, text);
                }
                SelectListItem(list, 1, TRUE);
                WinSendMsg(Hwnd(id, kEntryField), EM_SETSEL, MPFROM2SHORT(2, 5), nullptr);
            }
            ActivateWindow(dialog);
            testkit::WaitIdle();
            const std::string path = testrun::PictureFolder() + "tandrel-guicontrols-" +
                                     std::to_string(id) + "-x" + std::to_string(scale) + ".png";
            EXPECT_TRUE(testkit::SavePicture(dialog.hwnd, path));
            DestroyLoadedWindow(dialog);
        }
    }
    platform::gpi::SetDisplayScale(displayScale);
}

} // namespace
