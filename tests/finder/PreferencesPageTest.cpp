/*
 * Runs the Preferences page alone on the test's own thread and checks it from both sides: what its
 * controls show for given settings, and what clicks and keys do to the settings. The global
 * Settings, SearchPriorityClass, preferencesPage and searchPage are shared with the page's code,
 * so a test fills in settings first, then calls LoadPage, then drives the controls and reads the
 * globals back. Input is followed by a wait for idle before results are read. The fixture resets
 * the settings before and after each test, so that no test sees the values another one left.
 */
#include "finder/PreferencesPage.h"

#include "finder/SearchCriteria.h"
#include "finder/SearchPage.h"
#include "finder/Settings.h"
#include "framework/FrameworkClasses.h"
#include "framework/FrameworkMessages.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "shell/Application.h"
#include "support/DriveFixture.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The display scale of the drawing (gpi/Surface.h, which needs cairo's
// headers).
namespace platform::gpi
{
// Declared by hand, so the signatures have to be kept in step with the real ones; a changed
// parameter type would show up only when linking.
void SetDisplayScale(int scale);
int DisplayScale();
} // namespace platform::gpi

namespace
{

constexpr USHORT kSearchPageId = 3002;
constexpr USHORT kFirstDateSpin = 3007;
constexpr USHORT kSecondDateSpin = 3009;

// Adds no handling of its own to the framework's default. A Search page loaded with it lets a test
// see what the Preferences page does to the date fields without the real page procedure taking
// part.
MRESULT StandInSearchPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return DefaultFrameworkProc(WinDefDlgProc, hwnd, msg, mp1, mp2);
}

// The page loaded from dialog 3054 on the test's thread, shown, with the
// settings at their defaults unless a test read others first.
class PreferencesPageTest : public DriveFixture
{
protected:
    // The order matters: the message queue needs the anchor block, and both are put into the
    // application object before the framework classes are registered and any page is loaded. The
    // defaults come last, so a test starts from them and may then change single fields or call
    // ReadSettings.
    void SetUp() override
    {
        DriveFixture::SetUp();
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        ASSERT_NE(hmq_, 0u);
        GetApplication()->AnchorBlock = hab_;
        GetApplication()->MessageQueue = hmq_;
        ASSERT_TRUE(RegisterFrameworkClasses(hab_));
        SetSettingsDefaults();
    }
    // Undoes SetUp in reverse. The windows have to go while their message queue still exists, and
    // the wait lets messages left by their destruction run before the queue is destroyed. The
    // checks for 0 let tests through that loaded only one of the pages.
    void TearDown() override
    {
        testkit::ClearAnswers();
        if (preferencesPage.hwnd != 0)
        {
            DestroyLoadedWindow(preferencesPage);
        }
        if (searchPage.hwnd != 0)
        {
            DestroyLoadedWindow(searchPage);
        }
        testkit::WaitIdle();
        SetSettingsDefaults();
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
        DriveFixture::TearDown();
    }

    // Settings meant to be visible must be set before this call, as the tests that start from
    // stored values do. The wait lets the page finish its start-up messages before anything is
    // clicked or read.
    void LoadPage()
    {
        InitWindowDesc(preferencesPage, kPreferencesPageId, kDialogType, PreferencesPageProc, 0);
        ASSERT_EQ(LoadWindow(preferencesPage, NullDesc), 1);
        WinShowWindow(preferencesPage.hwnd, TRUE);
        testkit::WaitIdle();
    }

    // The controls are children of the page's client window, so they are looked up there and not
    // under preferencesPage.hwnd. An id that is not on the page gives 0.
    static HWND Hwnd(USHORT id) { return WinWindowFromID(preferencesPage.client, id); }

    // A window's own rectangle starts at 0,0, so half of its right and top edges is its middle: a
    // box 120 wide and 20 high is clicked at 60,10. The final wait means the setting can be read
    // as soon as this returns.
    static void ClickOn(USHORT id)
    {
        const HWND hwnd = Hwnd(id);
        ASSERT_NE(hwnd, 0u) << id;
        RECTL rect{};
        WinQueryWindowRect(hwnd, &rect);
        ASSERT_TRUE(testkit::Click(hwnd, rect.xRight / 2, rect.yTop / 2)) << id;
        testkit::WaitIdle();
    }

    static bool Checked(USHORT id)
    {
        return SHORT1FROMMR(WinSendMsg(Hwnd(id), BM_QUERYCHECK, nullptr, nullptr)) != 0;
    }
    static bool Enabled(USHORT id) { return WinIsWindowEnabled(Hwnd(id)) != FALSE; }
    // Returns at most 299 characters, since the buffer also holds the closing zero.
    static std::string Text(USHORT id)
    {
        char text[300] = {};
        WinQueryWindowText(Hwnd(id), sizeof text, text);
        return text;
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

TEST_F(PreferencesPageTest, FirstRunShowsTheDefaults)
{
    // Nothing was written to the profile by this test, so reading it has to leave the defaults
    // standing.
    ReadSettings();
    LoadPage();
    EXPECT_EQ(Text(kEditor), "E.EXE");
    EXPECT_EQ(Text(kPrefix), "");
    EXPECT_EQ(Text(kSuffix), "");
    EXPECT_FALSE(Checked(kMultiFile));
    EXPECT_FALSE(Enabled(kPrefixPerFile));
    EXPECT_FALSE(Enabled(kSuffixPerFile));
    EXPECT_TRUE(Checked(kAllDrives));
    EXPECT_FALSE(Checked(kSkipCD));
    EXPECT_TRUE(Checked(kSkipNet));
    EXPECT_EQ(Checked(kIdleTime), false);
    EXPECT_EQ(Checked(kRegular), true);
    EXPECT_EQ(Checked(kTimeCritical), false);
    EXPECT_EQ(Checked(kDayFirst), true);
    EXPECT_EQ(Checked(kMonthFirst), false);
}

// The tilde marks the mnemonic letter and is part of the window text, so it has to be in the
// expected strings too.
TEST_F(PreferencesPageTest, TextsComeFromTheStringTable)
{
    LoadPage();
    const struct
    {
        USHORT id;
        const char* text;
    } texts[] = {
        {3055, "Program Start Parameters"},
        {3056, "~All Drives selected after Start"},
        {3057, "Skip ~CD-ROM Drives"},
        {3058, "Skip ~Network Drives"},
        {3059, "My favourite ~Editor:"},
        {3061, "~Browse..."},
        {3062, "Multiple ~Files"},
        {3063, "Command Line ~Prefix"},
        {3065, "~Prefix per File"},
        {3066, "Command Line ~Suffix"},
        {3068, "~Suffix per File"},
        {3069, "Search Thread Priority:"},
        {3070, "~Idle Time"},
        {3071, "~Regular"},
        {3072, "~Time Critical"},
        {3073, "Date Style:"},
        {3074, "~DD/MM/YY"},
        {3075, "~MM/DD/YY"},
        {3076, "~Help"},
    };
    for (const auto& t : texts)
    {
        EXPECT_EQ(Text(t.id), t.text) << t.id;
    }
}

TEST_F(PreferencesPageTest, StoredSettingsAreShown)
{
    Settings.SkipCDDrvs = 1;
    Settings.AllDrvsOnInit = 0;
    Settings.Editor = "T:\\VI.EXE";
    Settings.EditorPrefix = "-a";
    Settings.EditorSuffix = "-z";
    Settings.EditorMultiFile = 1;
    Settings.EditorSuffixPerFile = 1;
    // The stored numbers choose the radio buttons: date style 1 is month first, and priority 2 is
    // time critical, with 0 for idle time and 1 for regular.
    Settings.DateStyle = 1;
    Settings.ThreadPriority = 2;
    LoadPage();
    EXPECT_FALSE(Checked(kAllDrives));
    EXPECT_TRUE(Checked(kSkipCD));
    EXPECT_EQ(Text(kEditor), "T:\\VI.EXE");
    EXPECT_EQ(Text(kPrefix), "-a");
    EXPECT_EQ(Text(kSuffix), "-z");
    EXPECT_TRUE(Checked(kMultiFile));
    EXPECT_TRUE(Enabled(kPrefixPerFile));
    EXPECT_TRUE(Enabled(kSuffixPerFile));
    EXPECT_FALSE(Checked(kPrefixPerFile));
    EXPECT_TRUE(Checked(kSuffixPerFile));
    EXPECT_TRUE(Checked(kMonthFirst));
    EXPECT_FALSE(Checked(kDayFirst));
    EXPECT_TRUE(Checked(kTimeCritical));
    EXPECT_FALSE(Checked(kRegular));
}

// EditorMultiFile stays off here, which disables the box, yet its stored check must still be
// visible.
TEST_F(PreferencesPageTest, PerFileChecksShowWhileDisabled)
{
    Settings.EditorPrefixPerFile = 1;
    LoadPage();
    EXPECT_FALSE(Enabled(kPrefixPerFile));
    EXPECT_TRUE(Checked(kPrefixPerFile));
}

// A stored number outside 0 to 2 matches none of the three buttons, so all stay unchecked, while
// the search still gets the regular class. The value goes through the profile because ReadSettings
// is part of what is tested.
TEST_F(PreferencesPageTest, ThreadPrioritySevenChecksNoPriorityButton)
{
    const SHORT seven = 7;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "ThreadPriority",
                                    const_cast<SHORT*>(&seven), sizeof seven));
    ReadSettings();
    LoadPage();
    EXPECT_EQ(SearchPriorityClass, PRTYC_REGULAR);
    EXPECT_FALSE(Checked(kIdleTime));
    EXPECT_FALSE(Checked(kRegular));
    EXPECT_FALSE(Checked(kTimeCritical));
}

TEST_F(PreferencesPageTest, CheckBoxesChangeTheirSettingAtOnce)
{
    LoadPage();
    const struct
    {
        USHORT id;
        SHORT* field;
    } boxes[] = {
        {kAllDrives, &Settings.AllDrvsOnInit},
        {kSkipCD, &Settings.SkipCDDrvs},
        {kSkipNet, &Settings.SkipNetDrvs},
    };
    // Each box is clicked twice, so both directions are covered whatever its default: a field at 1
    // must go to 0 and back to 1, a field at 0 the other way round.
    for (const auto& box : boxes)
    {
        SCOPED_TRACE(box.id);
        const SHORT before = *box.field;
        ClickOn(box.id);
        EXPECT_EQ(*box.field, before == 0 ? 1 : 0);
        EXPECT_EQ(Checked(box.id), *box.field != 0);
        ClickOn(box.id);
        EXPECT_EQ(*box.field, before);
    }
}

// How many times a double click toggles a check box is left open; what counts is that setting and
// button agree afterwards. The radio button has only one possible outcome: it ends up checked.
TEST_F(PreferencesPageTest, ADoubleClickKeepsTheSettingWithWhatTheButtonShows)
{
    LoadPage();
    for (USHORT id : {kSkipCD, kMultiFile, kIdleTime})
    {
        SCOPED_TRACE(id);
        RECTL rect{};
        WinQueryWindowRect(Hwnd(id), &rect);
        ASSERT_TRUE(testkit::DoubleClick(Hwnd(id), rect.xRight / 2, rect.yTop / 2));
        testkit::WaitIdle();
    }
    EXPECT_EQ(Settings.SkipCDDrvs, Checked(kSkipCD) ? 1 : 0);
    EXPECT_EQ(Settings.EditorMultiFile, Checked(kMultiFile) ? 1 : 0);
    EXPECT_EQ(Enabled(kPrefixPerFile), Checked(kMultiFile));
    EXPECT_TRUE(Checked(kIdleTime));
    EXPECT_EQ(Settings.ThreadPriority, 0);
    EXPECT_EQ(SearchPriorityClass, PRTYC_IDLETIME);
}

TEST_F(PreferencesPageTest, MultipleFilesEnablesThePerFileBoxesKeepingTheirChecks)
{
    // Set while the per-file boxes are still disabled, to show that enabling them brings out the
    // stored check instead of clearing it.
    Settings.EditorSuffixPerFile = 1;
    LoadPage();
    ClickOn(kMultiFile);
    EXPECT_EQ(Settings.EditorMultiFile, 1);
    EXPECT_TRUE(Enabled(kPrefixPerFile));
    EXPECT_TRUE(Enabled(kSuffixPerFile));
    EXPECT_FALSE(Checked(kPrefixPerFile));
    EXPECT_TRUE(Checked(kSuffixPerFile));

    ClickOn(kPrefixPerFile);
    EXPECT_EQ(Settings.EditorPrefixPerFile, 1);
    ClickOn(kSuffixPerFile);
    EXPECT_EQ(Settings.EditorSuffixPerFile, 0);

    ClickOn(kMultiFile);
    EXPECT_EQ(Settings.EditorMultiFile, 0);
    EXPECT_FALSE(Enabled(kPrefixPerFile));
    EXPECT_FALSE(Enabled(kSuffixPerFile));
    EXPECT_TRUE(Checked(kPrefixPerFile));
    EXPECT_EQ(Settings.EditorPrefixPerFile, 1) << "kept while disabled";

    ClickOn(kPrefixPerFile); // a disabled box takes no clicks
    EXPECT_EQ(Settings.EditorPrefixPerFile, 1);
}

TEST_F(PreferencesPageTest, TypingChangesTheEditorOnEveryKey)
{
    LoadPage();
    ClickOn(kEditor);
    // The click may put the cursor anywhere in the text, so End makes sure that Backspace removes
    // from the end.
    testkit::Key(VK_END);
    std::vector<std::string> seen;
    // The default E.EXE has five characters, so the fifth Backspace empties the field. Waiting
    // after each key catches every step; one wait at the end would show only the last.
    for (int i = 0; i < 5; ++i)
    {
        testkit::Key(VK_BACKSPACE);
        testkit::WaitIdle();
        // A null text would be recorded as "(null)" and fail the comparison, so an emptied field
        // must leave an empty string and not a null pointer.
        seen.push_back(Settings.Editor.Text() != nullptr ? Settings.Editor.Text() : "(null)");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"E.EX", "E.E", "E.", "E", ""}));
    EXPECT_EQ(Settings.Editor.Length(), 0);

    ASSERT_TRUE(testkit::Type("VI.EXE"));
    testkit::WaitIdle();
    EXPECT_STREQ(Settings.Editor.Text(), "VI.EXE");
}

TEST_F(PreferencesPageTest, PrefixAndSuffixFollowTheirFields)
{
    LoadPage();
    ClickOn(kPrefix);
    ASSERT_TRUE(testkit::Type("/r"));
    ClickOn(kSuffix);
    ASSERT_TRUE(testkit::Type("-n"));
    testkit::WaitIdle();
    EXPECT_STREQ(Settings.EditorPrefix.Text(), "/r");
    EXPECT_STREQ(Settings.EditorSuffix.Text(), "-n");
}

TEST_F(PreferencesPageTest, PriorityButtonsSetTheChoiceAndTheClass)
{
    LoadPage();
    const struct
    {
        USHORT id;
        SHORT choice;
        ULONG priorityClass;
    } cases[] = {{kIdleTime, 0, PRTYC_IDLETIME},
                 {kTimeCritical, 2, PRTYC_TIMECRITICAL},
                 {kRegular, 1, PRTYC_REGULAR}};
    // The regular button comes last because it is the one checked at the start; by then time
    // critical is chosen, so its click is a real change.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ClickOn(c.id);
        EXPECT_EQ(Settings.ThreadPriority, c.choice);
        EXPECT_EQ(SearchPriorityClass, c.priorityClass);
        EXPECT_TRUE(Checked(c.id));
    }
}

TEST_F(PreferencesPageTest, BrowseFillsTheEditorWithTheChosenDosPath)
{
    Make("TOOLS/VI.EXE");
    LoadPage();
    // The answer has to be in place before the click, because the dialog is opened and answered
    // while the click is being handled. The native path given here must come back as a path on
    // drive T:.
    testkit::AnswerFileDialog(Native("TOOLS/VI.EXE"));
    ClickOn(kBrowse);
    EXPECT_EQ(Text(kEditor), "T:\\TOOLS\\VI.EXE");
    EXPECT_STREQ(Settings.Editor.Text(), "T:\\TOOLS\\VI.EXE");
}

TEST_F(PreferencesPageTest, CancelledBrowseKeepsTheEditor)
{
    Settings.Editor = "KEPT.EXE";
    LoadPage();
    testkit::AnswerFileDialog(std::nullopt);
    ClickOn(kBrowse);
    EXPECT_STREQ(Settings.Editor.Text(), "KEPT.EXE");
    EXPECT_EQ(Text(kEditor), "KEPT.EXE");
}

TEST_F(PreferencesPageTest, MonthFirstSwapsTheSearchPagesDayAndMonth)
{
    InitWindowDesc(searchPage, kSearchPageId, kDialogType, StandInSearchPageProc, 0);
    ASSERT_EQ(LoadWindow(searchPage, NullDesc), 1);
    // Day 25 cannot be a month, so the two values can't be mistaken for each other, and the limits
    // have to move along with them.
    searchCriteria.dateDay = 25;
    searchCriteria.dateMonth = 12;
    LoadPage();

    auto spin = [](USHORT id, USHORT property)
    {
        WindowDesc control;
        GetControl(searchPage, control, id, "Spin Button");
        return GetProperty(control, property);
    };
    ClickOn(kMonthFirst);
    EXPECT_EQ(Settings.DateStyle, 1);
    // Month first puts 12 with the range 1 to 12 into the first field and 25 with the upper limit
    // 31 into the second. Choosing day first below must swap both values and limits back.
    EXPECT_EQ(spin(kFirstDateSpin, 19), 12);
    EXPECT_EQ(spin(kFirstDateSpin, 16), 1);
    EXPECT_EQ(spin(kFirstDateSpin, 17), 12);
    EXPECT_EQ(spin(kSecondDateSpin, 19), 25);
    EXPECT_EQ(spin(kSecondDateSpin, 17), 31);

    ClickOn(kDayFirst);
    EXPECT_EQ(Settings.DateStyle, 0);
    EXPECT_EQ(spin(kFirstDateSpin, 19), 25);
    EXPECT_EQ(spin(kFirstDateSpin, 17), 31);
    EXPECT_EQ(spin(kSecondDateSpin, 19), 12);
    EXPECT_EQ(spin(kSecondDateSpin, 17), 12);
}

TEST_F(PreferencesPageTest, DateStyleWithoutTheSearchPageOnlyChangesTheSetting)
{
    LoadPage();
    ClickOn(kMonthFirst);
    EXPECT_EQ(Settings.DateStyle, 1);
    EXPECT_TRUE(Checked(kMonthFirst));
}

TEST_F(PreferencesPageTest, ThePageAnswersWithItsDescriptor)
{
    LoadPage();
    WindowDesc reported;
    // The message is sent, not posted, so the page has filled in the local descriptor by the time
    // the call returns.
    WinSendMsg(preferencesPage.hwnd, WM_GUIGETWINDOW, nullptr, MPFROMP(&reported));
    EXPECT_EQ(reported.hwnd, preferencesPage.hwnd);
    EXPECT_EQ(reported.id, kPreferencesPageId);
    EXPECT_EQ(reported.proc, &PreferencesPageProc);
}

TEST_F(PreferencesPageTest, ThePositionIsStoredUnderWNDSettings)
{
    LoadPage();
    // Destroyed here and not left to TearDown, because the profile entry is looked for after the
    // page has closed. Only its presence and a size above 0 are checked, not its contents.
    DestroyLoadedWindow(preferencesPage);
    testkit::WaitIdle();
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "Tandrel", "WNDSettings", &size));
    EXPECT_GT(size, 0u);
}

// The page with some boxes checked and the per-file boxes disabled, at scale
// 1 and 2, for a person to look at.
TEST_F(PreferencesPageTest, PictureOfThePage)
{
    const int savedScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        // The scale is set before loading, and the page is destroyed at the end of each pass, so
        // each picture shows a page built at its own scale.
        platform::gpi::SetDisplayScale(scale);
        Settings.SkipCDDrvs = 1;
        LoadPage();
        WinSetFocus(HWND_DESKTOP, Hwnd(kEditor));
        testkit::WaitIdle();
        const std::string path =
            testrun::PictureFolder() + "tandrel-preferences-x" + std::to_string(scale) + ".png";
        EXPECT_TRUE(testkit::SavePicture(preferencesPage.hwnd, path));
        DestroyLoadedWindow(preferencesPage);
        testkit::WaitIdle();
    }
    // The scale outlives the test, so it is put back for the tests that follow. A picture that
    // can't be saved fails an EXPECT, which does not leave the loop, so this line is still
    // reached.
    platform::gpi::SetDisplayScale(savedScale);
}

} // namespace
