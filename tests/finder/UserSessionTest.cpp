// The whole program as a user drives it: keys, clicks and drops on the real
// windows of a running program, and what the next run finds in the profile.
#include "ProgramFixture.h"
#include "StoredSettings.h"
#include "finder/PreferencesPage.h"
#include "finder/SearchPage.h"
#include "finder/Settings.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "testing/TestKit.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr char kApp[] = "Tandrel";
constexpr const char* kAlreadyListed = "Path already in List of search paths!";

// Search page controls.
constexpr USHORT kName = 3003;
constexpr USHORT kDate = 3005;
constexpr USHORT kFirstDateSpin = 3007;
constexpr USHORT kSecondDateSpin = 3009;
constexpr USHORT kStartPaths = 3028;
constexpr USHORT kEntry = 3029;
constexpr USHORT kDelete = 3031;
constexpr USHORT kAllNone = 3032;
constexpr USHORT kAllDrivesButton = 3033;
constexpr USHORT kGo = 3034;
constexpr USHORT kStop = 3035;

HWND OnSearchPage(USHORT id)
{
    return WinWindowFromID(searchPage.hwnd, id);
}

HWND OnPreferencesPage(USHORT id)
{
    return WinWindowFromID(preferencesPage.client, id);
}

void ClickOn(HWND hwnd)
{
    ASSERT_NE(hwnd, 0u);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    ASSERT_TRUE(testkit::Click(hwnd, rect.xRight / 2, rect.yTop / 2));
    ASSERT_TRUE(testkit::WaitIdle());
}

bool Checked(HWND button)
{
    return SHORT1FROMMR(WinSendMsg(button, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

// Clicks a check box until it shows the state.
void SetCheck(USHORT id, bool checked)
{
    if (Checked(OnPreferencesPage(id)) != checked)
    {
        ClickOn(OnPreferencesPage(id));
    }
    ASSERT_EQ(Checked(OnPreferencesPage(id)), checked) << id;
}

std::string TextOf(HWND hwnd)
{
    char text[300] = "";
    WinQueryWindowText(hwnd, sizeof text, text);
    return text;
}

SWP PlaceOf(USHORT id)
{
    SWP swp{};
    WinQueryWindowPos(OnSearchPage(id), &swp);
    return swp;
}

LONG SpinValue(USHORT id)
{
    LONG value = 0;
    WinSendMsg(OnSearchPage(id), SPBM_QUERYVALUE, MPFROMP(&value),
               MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return value;
}

// Clicks into the spin button's field and spins it to the value with the
// arrow keys.
void SpinTo(USHORT id, LONG value)
{
    const HWND spin = OnSearchPage(id);
    RECTL rect{};
    WinQueryWindowRect(spin, &rect);
    ASSERT_TRUE(testkit::Click(spin, 3, rect.yTop / 2));
    for (LONG now = SpinValue(id); now != value; now += now < value ? 1 : -1)
    {
        testkit::Key(now < value ? VK_UP : VK_DOWN);
    }
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(SpinValue(id), value) << id;
}

std::vector<std::string> StartPaths()
{
    const HWND list = OnSearchPage(kStartPaths);
    std::vector<std::string> items;
    const SHORT count = SHORT(SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, MPVOID, MPVOID)));
    for (SHORT index = 0; index < count; ++index)
    {
        char text[300] = "";
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
        items.push_back(text);
    }
    return items;
}

class UserSessionTest : public ProgramFixture
{
protected:
    // C: is the tree, U: the test program's folder with the message file, then the others.
    void MapDrives(const std::string& others)
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        WriteDriveFile("C: " + Native("") + "\nU: " + self + "\n" + others);
    }

    void SetUp() override
    {
        ProgramFixture::SetUp();
        MapDrives("");
    }

    static void Store(const char* key, SHORT value)
    {
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, key, &value, sizeof value));
    }

    static Bytes Stored(const char* key) { return StoredSetting(key); }

    void TurnTo(int index)
    {
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[index]), MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(TopPage(), notebookPageIds[index]);
    }

    std::string Status()
    {
        char text[300] = "";
        BOOKTEXT book{text, sizeof text};
        WinSendMsg(notebook_, BKM_QUERYSTATUSLINETEXT,
                   MPFROMLONG(notebookPageIds[kSearchPageIndex]), MPFROMP(&book));
        return text;
    }

    // Clicks into the entry field, replaces its text by typing and presses Enter.
    void EnterPath(const char* path)
    {
        const HWND entry = OnSearchPage(kEntry);
        ClickOn(entry);
        testkit::Key(VK_END);
        for (std::size_t left = TextOf(entry).size(); left > 0; --left)
        {
            testkit::Key(VK_BACKSPACE);
        }
        testkit::Type(path);
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // The same on a Preferences page entry field.
    void Retype(USHORT id, const char* text)
    {
        const HWND entry = OnPreferencesPage(id);
        ClickOn(entry);
        testkit::Key(VK_END);
        for (std::size_t left = TextOf(entry).size(); left > 0; --left)
        {
            testkit::Key(VK_BACKSPACE);
        }
        testkit::Type(text);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(TextOf(entry), text);
    }

    // All selects every start path (None first when the button offers it), Delete removes them.
    void ClearStartPaths()
    {
        if (TextOf(OnSearchPage(kAllNone)) == "~None")
        {
            ClickOn(OnSearchPage(kAllNone));
        }
        ClickOn(OnSearchPage(kAllNone));
        ClickOn(OnSearchPage(kDelete));
        ASSERT_TRUE(StartPaths().empty());
    }

    std::vector<std::string> Boxes()
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
};

TEST_F(UserSessionTest, TypedPathsAreAddedWithTheAnsweredPrefixAndOnlyOnce)
{
    Make("temp/");
    Make("work/");
    Store("AllDrvsOnInit", 0);
    Start();
    answer_ = MBID_YES;
    EnterPath("c:\\temp");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("Search the subfolders of this path too?", 0), 0u);
    EXPECT_EQ(StartPaths(), std::vector<std::string>{"+ C:\\TEMP"});
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), OnSearchPage(kEntry));

    answer_ = MBID_NO;
    EnterPath("c:\\work");
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\TEMP", "- C:\\WORK"}));

    EnterPath("C:\\TEMP");
    EXPECT_EQ(Boxes().size(), 2u) << "no question for a listed path";
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\TEMP", "- C:\\WORK"}));
    EXPECT_EQ(Status(), kAlreadyListed);

    EXPECT_TRUE(testkit::SavePicture(frame_, ::testing::TempDir() + "tandrel-session-x1.png"));
    EXPECT_EQ(Close(), 0);
}

// A: and B: cannot be mapped at all (the drive file's letters run from C to
// Z), so All Drives can never meet them.
TEST_F(UserSessionTest, AllDrivesSkipsTheKindsThePreferencesSay)
{
    Make("disc/");
    Make("share/");
    Make("disk/");
    MapDrives("E: cd " + Native("disc") + "\nN: network " + Native("share") +
              "\nF: " + Native("disk") + "\n");
    Start();
    // The first run's defaults: all drives at start, network drives skipped.
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\", "+ E:\\", "+ F:\\", "+ U:\\"}));

    struct Case
    {
        bool skipCD, skipNet;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {true, true, {"+ C:\\", "+ F:\\", "+ U:\\"}},
        {false, false, {"+ C:\\", "+ E:\\", "+ F:\\", "+ N:\\", "+ U:\\"}},
        {true, false, {"+ C:\\", "+ F:\\", "+ N:\\", "+ U:\\"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skip CD " << c.skipCD << ", network " << c.skipNet);
        TurnTo(kPreferencesPageIndex);
        SetCheck(kSkipCD, c.skipCD);
        SetCheck(kSkipNet, c.skipNet);
        TurnTo(kSearchPageIndex);
        ClearStartPaths();
        ClickOn(OnSearchPage(kAllDrivesButton));
        EXPECT_EQ(StartPaths(), c.paths);
    }

    // A drive listed without its subfolders is added again with them.
    ClearStartPaths();
    answer_ = MBID_NO;
    EnterPath("f:\\");
    ASSERT_EQ(StartPaths(), std::vector<std::string>{"- F:\\"});
    ClickOn(OnSearchPage(kAllDrivesButton));
    EXPECT_EQ(StartPaths(),
              (std::vector<std::string>{"+ C:\\", "+ F:\\", "+ N:\\", "+ U:\\", "- F:\\"}));
    EXPECT_EQ(Close(), 0);
}

TEST_F(UserSessionTest, DroppedFileAndFolderListTheirFolders)
{
    const std::string file = Make("data/file.txt");
    const std::string folder = Make("data/sub/");
    Store("AllDrvsOnInit", 0);
    Start();
    answer_ = MBID_YES;
    for (const std::string& dropped : {file, folder})
    {
        EXPECT_EQ(testkit::DropFiles(searchPage.hwnd, 5, 5, {dropped}), testkit::DragOp::Move)
            << dropped;
        ASSERT_TRUE(testkit::WaitIdle());
    }
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\DATA", "+ C:\\DATA\\SUB"}));
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Close(), 0);
}

TEST_F(UserSessionTest, TheSearchPageFollowsTheFramesSize)
{
    Start();
    const SWP entry = PlaceOf(kEntry);
    const SWP go = PlaceOf(kGo);
    const SWP name = PlaceOf(kName);
    SWP frame{};
    WinQueryWindowPos(frame_, &frame);

    WinSetWindowPos(frame_, 0, 0, 0, frame.cx + 300, frame.cy + 200, SWP_SIZE);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_GT(PlaceOf(kEntry).cx, entry.cx);
    EXPECT_EQ(PlaceOf(kStartPaths).cx, PlaceOf(kEntry).cx);
    EXPECT_GT(PlaceOf(kGo).x, go.x);
    EXPECT_EQ(PlaceOf(kStop).x, PlaceOf(kGo).x);
    EXPECT_EQ(PlaceOf(kName).y, name.y + 200);
    EXPECT_EQ(PlaceOf(kEntry).y, entry.y) << "the entry field keeps its place";

    WinSetWindowPos(frame_, 0, 0, 0, 200, 120, SWP_SIZE);
    ASSERT_TRUE(testkit::WaitIdle());
    SWP page{};
    WinQueryWindowPos(searchPage.hwnd, &page);
    const SIZEL minimum = SearchPageMinimumSize(searchPage.hwnd);
    ASSERT_LT(page.cy, minimum.cy);
    ASSERT_LT(page.cx, minimum.cx);
    EXPECT_EQ(PlaceOf(kName).y, minimum.cy - 10 - name.cy);
    EXPECT_EQ(PlaceOf(kDate).y, minimum.cy - 2 * (10 + name.cy));
    // The button column stands just inside the minimum width.
    EXPECT_EQ(PlaceOf(kGo).x + go.cx + 10, minimum.cx);
    EXPECT_LT(PlaceOf(kEntry).x + PlaceOf(kEntry).cx, PlaceOf(kGo).x);
    EXPECT_EQ(Close(), 0);
}

TEST_F(UserSessionTest, SwitchingTheDateStyleKeepsTheSpunDayAndMonth)
{
    Start();
    ClickOn(OnSearchPage(kDate));
    SpinTo(kFirstDateSpin, 25);
    SpinTo(kSecondDateSpin, 12);
    struct Case
    {
        USHORT style;
        LONG first, second;
    };
    for (const Case& c : {Case{kMonthFirst, 12, 25}, Case{kDayFirst, 25, 12}})
    {
        SCOPED_TRACE(c.style);
        TurnTo(kPreferencesPageIndex);
        ClickOn(OnPreferencesPage(c.style));
        TurnTo(kSearchPageIndex);
        EXPECT_EQ(SpinValue(kFirstDateSpin), c.first);
        EXPECT_EQ(SpinValue(kSecondDateSpin), c.second);
    }
    EXPECT_EQ(Close(), 0);
}

TEST_F(UserSessionTest, EveryPreferenceIsStoredAtTheEndAndShownInTheNextRun)
{
    Start();
    TurnTo(kPreferencesPageIndex);
    SetCheck(kAllDrives, false);
    SetCheck(kSkipCD, true);
    SetCheck(kSkipNet, false);
    Retype(kEditor, "C:\\TOOLS\\VI.EXE");
    SetCheck(kMultiFile, true);
    SetCheck(kPrefixPerFile, true);
    SetCheck(kSuffixPerFile, true);
    Retype(kPrefix, "/r");
    Retype(kSuffix, "-x");
    ClickOn(OnPreferencesPage(kTimeCritical));
    ClickOn(OnPreferencesPage(kMonthFirst));
    EXPECT_EQ(Close(), 0);

    const std::vector<StoredKey> expected = ChangedSettings({2, 0});
    for (const auto& key : expected)
    {
        EXPECT_EQ(Stored(key.key), key.bytes) << key.key;
    }

    Start();
    TurnTo(kPreferencesPageIndex);
    EXPECT_FALSE(Checked(OnPreferencesPage(kAllDrives)));
    EXPECT_TRUE(Checked(OnPreferencesPage(kSkipCD)));
    EXPECT_FALSE(Checked(OnPreferencesPage(kSkipNet)));
    EXPECT_EQ(TextOf(OnPreferencesPage(kEditor)), "C:\\TOOLS\\VI.EXE");
    EXPECT_EQ(TextOf(OnPreferencesPage(kPrefix)), "/r");
    EXPECT_EQ(TextOf(OnPreferencesPage(kSuffix)), "-x");
    for (USHORT id : {kMultiFile, kPrefixPerFile, kSuffixPerFile, kTimeCritical, kMonthFirst})
    {
        EXPECT_TRUE(Checked(OnPreferencesPage(id))) << id;
    }
    EXPECT_TRUE(WinIsWindowEnabled(OnPreferencesPage(kPrefixPerFile)));
    for (USHORT id : {kIdleTime, kRegular, kDayFirst})
    {
        EXPECT_FALSE(Checked(OnPreferencesPage(id))) << id;
    }
    // Without All Drives at start the list stays empty.
    EXPECT_TRUE(StartPaths().empty());
    EXPECT_EQ(Close(), 0);
}

TEST_F(UserSessionTest, TheStartShowsWhatTheProfileHolds)
{
    struct Case
    {
        std::optional<SHORT> threadPriority; // none: an empty profile
        std::optional<USHORT> priorityButton;
    };
    for (const Case& c : {Case{std::nullopt, kRegular}, Case{7, std::nullopt}})
    {
        SCOPED_TRACE(c.threadPriority.value_or(-1));
        if (c.threadPriority)
        {
            Store("ThreadPriority", *c.threadPriority);
        }
        Start();
        TurnTo(kPreferencesPageIndex);
        EXPECT_EQ(TextOf(OnPreferencesPage(kEditor)), "E.EXE");
        EXPECT_EQ(TextOf(OnPreferencesPage(kPrefix)), "");
        EXPECT_EQ(TextOf(OnPreferencesPage(kSuffix)), "");
        EXPECT_TRUE(Checked(OnPreferencesPage(kAllDrives)));
        EXPECT_FALSE(Checked(OnPreferencesPage(kSkipCD)));
        EXPECT_TRUE(Checked(OnPreferencesPage(kSkipNet)));
        EXPECT_FALSE(Checked(OnPreferencesPage(kMultiFile)));
        EXPECT_FALSE(WinIsWindowEnabled(OnPreferencesPage(kPrefixPerFile)));
        EXPECT_FALSE(WinIsWindowEnabled(OnPreferencesPage(kSuffixPerFile)));
        EXPECT_TRUE(Checked(OnPreferencesPage(kDayFirst)));
        EXPECT_FALSE(Checked(OnPreferencesPage(kMonthFirst)));
        for (USHORT id : {kIdleTime, kRegular, kTimeCritical})
        {
            EXPECT_EQ(Checked(OnPreferencesPage(id)), c.priorityButton == id) << id;
        }
        EXPECT_EQ(SearchPriorityClass, ULONG(PRTYC_REGULAR));
        EXPECT_EQ(Close(), 0);
    }
}

} // namespace
