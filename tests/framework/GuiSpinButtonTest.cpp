// GUISPINBUTTON: registration, type name, the template's presentation
// parameters on the inner field, the background colours passed on, and the
// properties text, text limit, limits, master and value.
#include "framework/GuiSpinButton.h"

#include "FrameworkFixture.h"

#include <string>

namespace
{

using fwtest::FrameworkFixture;

constexpr USHORT kSpinDialogId = 530;
constexpr USHORT kMasterId = 531;
constexpr USHORT kServantId = 532;
constexpr USHORT kPlainId = 533;

class GuiSpinButtonTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(RegisterGuiSpinButton(hab_));
        InitWindowDesc(dialog_, kSpinDialogId, "Dialog", fwtest::DialogProc, 0);
        ASSERT_EQ(LoadWindow(dialog_, NullDesc), 1);
        WinShowWindow(dialog_.hwnd, TRUE);
        GetControl(dialog_, master_, kMasterId, "Spin Button");
        GetControl(dialog_, servant_, kServantId, "Spin Button");
        ASSERT_NE(master_.hwnd, 0u);
        ASSERT_NE(servant_.hwnd, 0u);
    }
    void TearDown() override
    {
        if (dialog_.hwnd != 0)
        {
            DestroyLoadedWindow(dialog_);
        }
        WinSetFocus(HWND_DESKTOP, 0);
        FrameworkFixture::TearDown();
    }

    static HWND Field(const WindowDesc& spin) { return WinWindowFromID(spin.hwnd, spin.id); }
    static std::string Shown(const WindowDesc& spin) { return fwtest::TextOf(Field(spin)); }

    WindowDesc dialog_;
    WindowDesc master_;
    WindowDesc servant_;
};

TEST_F(GuiSpinButtonTest, IsASuperclassWithFrameworkData)
{
    CLASSINFO base{};
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, WC_SPINBUTTON, &base));
    ASSERT_TRUE(WinQueryClassInfo(hab_, kGuiSpinButtonClass, &info));
    EXPECT_EQ(info.cbWindowData, base.cbWindowData + kFrameworkDataSize);
    EXPECT_EQ(info.flClassStyle, base.flClassStyle & ~CS_PUBLIC);
    EXPECT_EQ(GetDataIndex(master_.hwnd), LONG(base.cbWindowData));

    WindowDesc desc;
    QueryWindowDesc(desc, master_.hwnd);
    EXPECT_STREQ(desc.typeName, "Spin Button");
    EXPECT_EQ(desc.id, kMasterId);
    EXPECT_EQ(desc.hwnd, master_.hwnd);
    EXPECT_EQ(desc.client, master_.hwnd);
    EXPECT_EQ(desc.parent, dialog_.client);
}

TEST_F(GuiSpinButtonTest, LowerAndUpperLimit)
{
    ASSERT_TRUE(
        LONGFROMMR(WinSendMsg(master_.hwnd, SPBM_SETLIMITS, MPFROMLONG(59), MPFROMLONG(0))));
    SetProperty(master_, 16, 1);
    EXPECT_EQ(GetProperty(master_, 16), 1);
    EXPECT_EQ(GetProperty(master_, 17), 59);

    SetProperty(master_, 17, 12);
    EXPECT_EQ(GetProperty(master_, 16), 1);
    EXPECT_EQ(GetProperty(master_, 17), 12);
    LONG upper = 0;
    LONG lower = 0;
    WinSendMsg(master_.hwnd, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower));
    EXPECT_EQ(upper, 12);
    EXPECT_EQ(lower, 1);

    // The widest limits of the size field.
    SetProperty(master_, 16, 0);
    SetProperty(master_, 17, 2147483647);
    EXPECT_EQ(GetProperty(master_, 17), 2147483647);
}

TEST_F(GuiSpinButtonTest, Value)
{
    ASSERT_TRUE(
        LONGFROMMR(WinSendMsg(master_.hwnd, SPBM_SETLIMITS, MPFROMLONG(59), MPFROMLONG(0))));
    ASSERT_TRUE(
        LONGFROMMR(WinSendMsg(master_.hwnd, SPBM_SETCURRENTVALUE, MPFROMLONG(12), nullptr)));
    ASSERT_EQ(Shown(master_), "12");
    EXPECT_EQ(GetProperty(master_, 19), 12);
    SetProperty(master_, 19, 7);
    EXPECT_EQ(Shown(master_), "7");
    EXPECT_EQ(GetProperty(master_, 19), 7);

    // A typed value counts without being taken; a text that is no value
    // gives 0.
    ASSERT_TRUE(WinSetWindowText(Field(master_), "33"));
    EXPECT_EQ(GetProperty(master_, 19), 33);
    ASSERT_TRUE(WinSetWindowText(Field(master_), "77"));
    EXPECT_EQ(GetProperty(master_, 19), 0);
    EXPECT_EQ(Shown(master_), "77");
}

TEST_F(GuiSpinButtonTest, TextIsTheValidTextOnly)
{
    SetProperty(master_, 17, 100);
    SetProperty(master_, 19, 42);
    String text = GetTextProperty(master_, 10);
    ASSERT_FALSE((text.Text() == nullptr));
    EXPECT_STREQ(text.Text(), "42");

    ASSERT_TRUE(WinSetWindowText(Field(master_), "abc"));
    text = GetTextProperty(master_, 10);
    ASSERT_FALSE((text.Text() == nullptr)) << "the empty text, not none";
    EXPECT_STREQ(text.Text(), "");

    // Setting the text does nothing.
    ASSERT_TRUE(WinSetWindowText(Field(master_), "5"));
    EXPECT_EQ(SetTextProperty(master_, 10, String("9")), 0);
    EXPECT_EQ(Shown(master_), "5");
}

TEST_F(GuiSpinButtonTest, TextLimit)
{
    WindowDesc plain;
    GetControl(dialog_, plain, kPlainId, "Spin Button");
    SetProperty(plain, 17, 99999);
    SetProperty(plain, 15, 2);
    EXPECT_EQ(GetProperty(plain, 15), 0);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, plain.hwnd));
    WinSendMsg(Field(plain), EM_SETSEL, MPFROM2SHORT(0, 1), nullptr);
    ASSERT_TRUE(testkit::Type("1234"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shown(plain), "12");
}

TEST_F(GuiSpinButtonTest, MasterServesTheServant)
{
    SetProperty(master_, 17, 59);
    SetProperty(servant_, 17, 23);
    SetProperty(servant_, 19, 4);
    SetProperty(servant_, 18, &master_);
    EXPECT_EQ(GetProperty(servant_, 18), 0);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, servant_.hwnd));
    SWP place{};
    WinQueryWindowPos(master_.hwnd, &place);
    ASSERT_TRUE(testkit::Click(master_.hwnd, place.cx - 3, place.cy - 3));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(GetProperty(servant_, 19), 5);
    EXPECT_EQ(GetProperty(master_, 19), 0);
}

TEST_F(GuiSpinButtonTest, TemplatePresentationParametersReachTheField)
{
    char font[64] = {};
    ASSERT_GT(WinQueryPresParam(Field(master_), PP_FONTNAMESIZE, 0, nullptr, sizeof(font), font,
                                QPF_NOINHERIT),
              0u);
    EXPECT_STREQ(font, "8.Helv");
    LONG color = 0;
    ASSERT_EQ(WinQueryPresParam(Field(master_), PP_FOREGROUNDCOLOR, 0, nullptr, sizeof(color),
                                &color, QPF_NOINHERIT),
              sizeof(color));
    EXPECT_EQ(color, 0x010203);

    WindowDesc plain;
    GetControl(dialog_, plain, kPlainId, "Spin Button");
    EXPECT_EQ(WinQueryPresParam(Field(plain), PP_FONTNAMESIZE, 0, nullptr, sizeof(font), font,
                                QPF_NOINHERIT),
              0u);
}

TEST_F(GuiSpinButtonTest, BackgroundColoursReachTheField)
{
    const LONG rgb = 0x204060;
    ASSERT_TRUE(WinSetPresParam(master_.hwnd, PP_BACKGROUNDCOLOR, sizeof(rgb), &rgb));
    LONG color = 0;
    ASSERT_EQ(WinQueryPresParam(Field(master_), PP_BACKGROUNDCOLOR, 0, nullptr, sizeof(color),
                                &color, QPF_NOINHERIT),
              sizeof(color));
    EXPECT_EQ(color, rgb);

    // An index reaches the field as the colour it names.
    const LONG index = CLR_RED;
    ASSERT_TRUE(WinSetPresParam(servant_.hwnd, PP_BACKGROUNDCOLORINDEX, sizeof(index), &index));
    LONG red = 0;
    ASSERT_EQ(WinQueryPresParam(servant_.hwnd, PP_BACKGROUNDCOLORINDEX, 0, nullptr, sizeof(red),
                                &red, QPF_NOINHERIT | QPF_ID1COLORINDEX),
              sizeof(red));
    color = 0;
    ASSERT_EQ(WinQueryPresParam(Field(servant_), PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX,
                                nullptr, sizeof(color), &color, QPF_NOINHERIT | QPF_ID2COLORINDEX),
              sizeof(color));
    EXPECT_EQ(color, red);
    EXPECT_NE(color, index);

    // Other attributes are not copied.
    const LONG blue = 0x0000FF;
    ASSERT_TRUE(WinSetPresParam(master_.hwnd, PP_BORDERCOLOR, sizeof(blue), &blue));
    EXPECT_EQ(WinQueryPresParam(Field(master_), PP_BORDERCOLOR, 0, nullptr, sizeof(color), &color,
                                QPF_NOINHERIT),
              0u);
}

TEST_F(GuiSpinButtonTest, OtherPropertiesGoToTheBaseHandler)
{
    EXPECT_EQ(GetProperty(master_, 1), kMasterId);
    EXPECT_EQ(GetProperty(master_, 11), 1);
    SetProperty(master_, 12, 0);
    EXPECT_FALSE(WinIsWindowEnabled(master_.hwnd));
    EXPECT_EQ(GetProperty(master_, 12), 0);
    EXPECT_EQ(GetProperty(master_, 9), 0);
    EXPECT_EQ(GetProperty(master_, 20), 0);
    EXPECT_EQ(GetProperty(master_, 21), 0);
}

} // namespace
