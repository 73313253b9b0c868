// The whole program as a user drives it: keys, clicks and drops on the real
// windows of a running program, and what the next run finds in the profile.
#include "PageControls.h"
#include "ProgramFixture.h"
#include "SearchSession.h"
#include "StoredSettings.h"
#include "finder/PreferencesPage.h"
#include "finder/ResultsPage.h"
#include "finder/SearchPage.h"
#include "finder/Settings.h"
#include "platform/controls.h"
#include "platform/dos.h"
#include "platform/prf.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Store writes under this name and StoredSetting reads under the same text, so the two have to
// agree.
constexpr char kApp[] = "Tandrel";
constexpr const char* kAlreadyListed = "Path already in List of search paths!";

// Search page controls.
constexpr USHORT kName = 3003;
constexpr USHORT kDate = 3005;
// What the two date spin buttons mean depends on the date style: with day first this one holds the
// day, with month first it holds the month.
constexpr USHORT kFirstDateSpin = 3007;
constexpr USHORT kSecondDateSpin = 3009;
constexpr USHORT kStartPaths = 3028;
constexpr USHORT kEntry = 3029;
constexpr USHORT kDelete = 3031;
constexpr USHORT kAllNone = 3032;
constexpr USHORT kAllDrivesButton = 3033;
constexpr USHORT kGo = 3034;
constexpr USHORT kStop = 3035;

// The handle is looked up afresh at each call, so the same ids work in each run a test starts.
HWND OnSearchPage(USHORT id)
{
    return WinWindowFromID(searchPage.hwnd, id);
}

using pagecontrols::Checked;
using pagecontrols::ClickOn;
using pagecontrols::OnPreferencesPage;
using pagecontrols::SetCheck;
using pagecontrols::StartPaths;
using pagecontrols::TextOf;

// The place is relative to the parent window, with y counted upwards from its bottom edge. The
// structure starts zeroed.
SWP PlaceOf(USHORT id)
{
    SWP swp{};
    WinQueryWindowPos(OnSearchPage(id), &swp);
    return swp;
}

// With a buffer size of 0 the spin button returns its value as a LONG instead of text, and
// SPBQ_DONOTUPDATE keeps the query from changing what the field holds.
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
    // A click near the left edge, at half height, lands in the field and not on the arrows, so the
    // keys that follow go to it.
    const HWND spin = OnSearchPage(id);
    RECTL rect{};
    WinQueryWindowRect(spin, &rect);
    ASSERT_TRUE(testkit::Click(spin, 3, rect.yTop / 2));
    // The value is read once and then counted along, one key for each unit: from 28 to 25 it
    // presses Down three times. The check after WaitIdle proves that the program kept step, so the
    // target must lie within the button's limits.
    for (LONG now = SpinValue(id); now != value; now += now < value ? 1 : -1)
    {
        testkit::Key(now < value ? VK_UP : VK_DOWN);
    }
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(SpinValue(id), value) << id;
}

// Each test starts and closes the program itself, so it can first write the drive file and the
// profile that the run is to find.
class UserSessionTest : public ProgramFixture
{
protected:
    // C: is the tree, U: the test program's folder with the message file, then the others.
    void MapDrives(const std::string& others)
    {
        // The link names the running test program wherever it was started from; its parent folder
        // is what U: stands for.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        // The whole file is written each time, C: and U: included. Further drives come as complete
        // lines, each with its line end.
        WriteDriveFile("C: " + Native("") + "\nU: " + self + "\n" + others);
    }

    // This map serves the tests that need no other drives; one that does calls MapDrives again
    // before Start.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        MapDrives("");
    }

    // Writes the setting as the two raw bytes of a SHORT, the size the stored flags have: 7
    // becomes the bytes 7, 0.
    static void Store(const char* key, SHORT value)
    {
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, kApp, key, &value, sizeof value));
    }

    static Bytes Stored(const char* key) { return StoredSetting(key); }

    // The index is a position in notebookPageIds, not a page id. The last check makes sure the
    // page really came to the top before a test clicks on it.
    void TurnTo(int index)
    {
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[index]), MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(TopPage(), notebookPageIds[index]);
    }

    // Asks for the Search page's own line, whichever page is on top. The text starts empty, so a
    // query that fills in nothing gives an empty string.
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
        // A new path brings up the question about subfolders, which is answered from answer_, so a
        // test sets that first.
        pagecontrols::TypeOver(OnSearchPage(kEntry), path);
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // The same on a Preferences page entry field.
    void Retype(USHORT id, const char* text) { pagecontrols::RetypePreference(id, text); }

    // All selects every start path (None first when the button offers it), Delete removes them.
    void ClearStartPaths()
    {
        // One button serves as All and None, and the tilde in its text marks the shortcut letter.
        // After a click on None it offers All again, so the second click selects every row in both
        // cases, and Delete then has all of them to remove.
        if (TextOf(OnSearchPage(kAllNone)) == "~None")
        {
            ClickOn(OnSearchPage(kAllNone));
        }
        ClickOn(OnSearchPage(kAllNone));
        ClickOn(OnSearchPage(kDelete));
        ASSERT_TRUE(StartPaths().empty());
    }

    // Returns a copy made under the lock that guards boxes_, so the caller can look at it without
    // holding mutex_.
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
    // Without this the run would begin with all drives listed, as an empty profile asks for, and
    // the exact lists below would not match.
    Store("AllDrvsOnInit", 0);
    Start();
    answer_ = MBID_YES;
    EnterPath("c:\\temp");
    ASSERT_EQ(Boxes().size(), 1u);
    // rfind with position 0 tests only how the text begins; what follows the question is left
    // open.
    EXPECT_EQ(Boxes()[0].rfind("Search the subfolders of this path too?", 0), 0u);
    EXPECT_EQ(StartPaths(), std::vector<std::string>{"+ C:\\temp"});
    // The focus has to be back in the entry field after the box closes, so that the user can type
    // the next path at once.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), OnSearchPage(kEntry));

    answer_ = MBID_NO;
    EnterPath("c:\\work");
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\temp", "- C:\\work"}));

    // No folder TEMP stands beside temp, so the other spelling names the folder already listed. It
    // is refused before the question is asked, which is why the number of boxes stays at 2.
    EnterPath("C:\\TEMP");
    EXPECT_EQ(Boxes().size(), 2u) << "no question for a listed path";
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\temp", "- C:\\work"}));
    EXPECT_EQ(Status(), kAlreadyListed);

    EXPECT_TRUE(testkit::SavePicture(frame_, testrun::PictureFolder() + "tandrel-session-x1.png"));
    EXPECT_EQ(Close(), 0);
}

// A: and B: cannot be mapped at all (the drive file's letters run from C to
// Z), so All Drives can never meet them.
TEST_F(UserSessionTest, AllDrivesSkipsTheKindsThePreferencesSay)
{
    // Beside the tree, not in it: C: already holds what lies in the tree.
    for (const char* folder : {"disc", "share", "disk"})
    {
        std::filesystem::create_directories(Base() / folder);
    }
    // The word after the letter gives the drive's kind. F: has none, so like C: and U: it is
    // listed under every combination of the two skip settings.
    MapDrives("E: cd " + (Base() / "disc").string() + "\nN: network " +
              (Base() / "share").string() + "\nF: " + (Base() / "disk").string() + "\n");
    Start();
    // The first run's defaults: all drives at start, network drives skipped.
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\", "+ E:\\", "+ F:\\", "+ U:\\"}));

    struct Case
    {
        bool skipCD, skipNet;
        std::vector<std::string> paths;
    };
    // The fourth combination, CD drives listed and network drives skipped, is the one the first
    // run has just shown. The last case must stay last: it leaves CD drives skipped and network
    // drives allowed, which the list at the end of the test relies on.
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
        // All Drives adds to what is listed already, so rows from the case before would otherwise
        // remain.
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
    // The two prefixes make two separate rows for F:, and the + row comes before the - row
    // although that one was there first.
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
    // The file is listed as the folder that holds it, data, and the folder as itself, data\sub.
    // Both are dropped under their Linux paths and appear as paths on C:. Two boxes in the end
    // show that each drop asked its own question.
    for (const std::string& dropped : {file, folder})
    {
        EXPECT_EQ(testkit::DropFiles(searchPage.hwnd, 5, 5, {dropped}), testkit::DragOp::Move)
            << dropped;
        ASSERT_TRUE(testkit::WaitIdle());
    }
    EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ C:\\data", "+ C:\\data\\sub"}));
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Close(), 0);
}

TEST_F(UserSessionTest, TheSearchPageFollowsTheFramesSize)
{
    Start();
    // These places from before any resizing are what the later ones are measured against.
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
    // As y counts from the bottom, a control that keeps its distance from the top edge moves up by
    // the full 200 the frame has gained. The entry field is tied to the bottom and keeps its y.
    EXPECT_EQ(PlaceOf(kName).y, name.y + 200);
    EXPECT_EQ(PlaceOf(kEntry).y, entry.y) << "the entry field keeps its place";

    WinSetWindowPos(frame_, 0, 0, 0, 200, 120, SWP_SIZE);
    ASSERT_TRUE(testkit::WaitIdle());
    SWP page{};
    WinQueryWindowPos(searchPage.hwnd, &page);
    const SIZEL minimum = SearchPageMinimumSize(searchPage.hwnd);
    // The page must really be smaller than the minimum in both directions, or the checks below
    // would not show that the layout stops shrinking there.
    ASSERT_LT(page.cy, minimum.cy);
    ASSERT_LT(page.cx, minimum.cx);
    // Rows are laid out from the top of the minimum height, 10 apart. With a minimum of 400 and
    // controls 20 high, the name would stand at 400 - 10 - 20 = 370 and the date at 400 - 2 * 30 =
    // 340.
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
    // The first run starts with day first, so this is the day. As 25 cannot be a month, it is
    // plain after a switch which field holds the day.
    SpinTo(kFirstDateSpin, 25);
    SpinTo(kSecondDateSpin, 12);
    struct Case
    {
        USHORT style;
        LONG first, second;
    };
    // The second case switches back from the state the first one left, so both directions are
    // checked.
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
    // The check boxes for drives and several files, the editor, the priority and the date style
    // all move away from what an empty profile gives, so a setting that was not stored would show
    // up in the next run.
    SetCheck(kAllDrives, false);
    SetCheck(kSkipCD, true);
    SetCheck(kSkipNet, false);
    Retype(kEditor, "C:\\TOOLS\\VI.EXE");
    // This has to come before the two per-file boxes: while it is off, as at a first start, they
    // are disabled.
    SetCheck(kMultiFile, true);
    SetCheck(kPrefixPerFile, true);
    SetCheck(kSuffixPerFile, true);
    Retype(kPrefix, "/r");
    Retype(kSuffix, "-x");
    ClickOn(OnPreferencesPage(kTimeCritical));
    ClickOn(OnPreferencesPage(kMonthFirst));
    // The profile is read only after the program has ended, since the settings are expected there
    // at the end of the run.
    EXPECT_EQ(Close(), 0);

    // The bytes 2, 0 are the stored form of the time-critical choice, the low byte first.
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
    // The opposite of a first start, because the stored several-files setting has to enable this
    // box again when the page is filled.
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
    // The empty profile has to come first, because Close stores the settings. The second case then
    // replaces the priority alone, with 7, which belongs to none of the three buttons.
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
            // An empty optional equals no id, so for the value 7 all three buttons must be off.
            EXPECT_EQ(Checked(OnPreferencesPage(id)), c.priorityButton == id) << id;
        }
        // This holds for both cases: a stored priority that matches no button still leaves the
        // search at the regular class.
        EXPECT_EQ(SearchPriorityClass, ULONG(PRTYC_REGULAR));
        EXPECT_EQ(Close(), 0);
    }
}

// The editor fields of the Preferences page as the user types them, then
// Edit on the one row of a search: the editor (a script that writes down its
// arguments, in a folder with a blank in its name) gets the arguments that
// the command-line rules make of "prefix path suffix"; a program that cannot
// be started gives its error box and starts nothing. The next run shows the
// fields as they were typed, and the profile holds their bytes.
class EditorFieldsTest : public SearchSession
{
protected:
    void SetUp() override
    {
        SearchSession::SetUp();
        calls_ = Base() / "calls";
        std::filesystem::create_directories(calls_);
        std::filesystem::create_directories(Base() / "my tools");
        editor_ = (Base() / "my tools" / "editor.sh").string();
        // The script writes each argument with a zero byte after it, so blanks and line ends
        // inside an argument survive. It renames the file to .args only when done, and Calls looks
        // for that ending alone, so it cannot read a half-written list. mktemp gives each start a
        // file of its own.
        std::ofstream(editor_) << "#!/bin/sh\nf=$(mktemp '" << calls_.string()
                               << "/call.XXXXXX')\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> "
                                  "\"$f\"; done\nmv \"$f\" \"$f.args\"\n";
        std::filesystem::permissions(editor_, std::filesystem::perms::owner_all);
        Make("A.TXT");
        // Set after the base's SetUp so that these answers apply: Yes wherever a box offers it,
        // otherwise OK. Each text is kept, as the test counts the boxes.
        testkit::AnswerMessageBoxes(
            [this](const testkit::MessageBoxShown& box)
            {
                std::lock_guard lock(mutex_);
                boxes_.push_back(box.text);
                const bool asks = std::find(box.buttons.begin(), box.buttons.end(), MBID_YES) !=
                                  box.buttons.end();
                return asks ? MBID_YES : MBID_OK;
            });
    }

    // Clicks into the field, empties it and types the text.
    static void TypeInto(USHORT id, const std::string& text)
    {
        const HWND field = OnPreferencesPage(id);
        ClickOn(field);
        // The field is emptied by keys of its own because the new text may be empty; typing
        // nothing over a selection would leave the old text standing.
        testkit::KeyChar(U'a', KC_CTRL);
        testkit::Key(VK_BACKSPACE);
        ASSERT_TRUE(testkit::Type(text.c_str()));
        ASSERT_TRUE(testkit::WaitIdle());
    }

    static std::string FieldText(USHORT id)
    {
        const HWND field = OnPreferencesPage(id);
        // The buffer has room for the closing zero, and the second resize drops it again: "-a" has
        // length 2, is read into 3 bytes and ends as 2. A long text is thus not cut here.
        std::string text(std::size_t(WinQueryWindowTextLength(field)) + 1, '\0');
        text.resize(std::size_t(WinQueryWindowText(field, LONG(text.size()), text.data())));
        return text;
    }

    void TurnTo(int index)
    {
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[index]), MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // The argument lists of the editor's starts so far, sorted; waits (at
    // most 20 s) until there are as many as expected.
    std::vector<Names> Calls(std::size_t expected)
    {
        // The editor runs as a process of its own and may still be writing when Edit returns, so
        // its files are polled for. With 0 expected, the first look is enough and nothing is
        // waited for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::vector<Names> calls;
        for (;;)
        {
            // Every pass reads the folder from the beginning, so the lists of the pass before must
            // go or they would count twice.
            calls.clear();
            for (const auto& entry : std::filesystem::directory_iterator(calls_))
            {
                if (entry.path().extension() == ".args")
                {
                    std::ifstream in(entry.path(), std::ios::binary);
                    std::ostringstream bytes;
                    bytes << in.rdbuf();
                    const std::string all = bytes.str();
                    Names arguments;
                    // For the bytes of "-a" and "b c", each with its zero, the arguments begin at
                    // 0 and 3, and the next position, 7, is the end. An empty argument is kept as
                    // an empty string. The loop relies on the zero after the last argument.
                    for (std::size_t at = 0; at < all.size(); at = all.find('\0', at) + 1)
                    {
                        arguments.emplace_back(all.c_str() + at);
                    }
                    calls.push_back(arguments);
                }
            }
            if (calls.size() >= expected || std::chrono::steady_clock::now() > deadline)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A folder is read in no fixed order, so the lists are sorted to be comparable.
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    std::vector<std::string> Boxes()
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }

    std::filesystem::path calls_;
    std::string editor_;
};

TEST_F(EditorFieldsTest, TheEditorGetsWhatTheCommandLineRulesMakeOfTheFields)
{
    struct Case
    {
        const char* what;
        std::string editor; // "": the script
        std::string prefix;
        std::string suffix;
        // No value means that the editor must not start at all, which differs from a start with an
        // empty argument list.
        std::optional<Names> arguments; // none: no start
    };
    // A path that forms an argument by itself reaches the editor in its Linux form; caught inside
    // a longer quoted argument it stays T:\A.TXT, as two of the cases show.
    const std::string file = Native("A.TXT");
    // Longer than the 255 characters the field takes, so the rest must be cut off.
    const std::string longText(300, 'p');
    const Case cases[] = {
        {"quoted blanks", "", "-a \"b c\"", "d\\ e", Names{"-a", "b c", file, "d\\", "e"}},
        {"a lone quote", "", "\"", "", Names{" T:\\A.TXT "}},
        {"trailing backslashes", "", "x\\", "\\\"q\\\"", Names{"x\\", file, "\"q\""}},
        {"backslashes before a quote", "", "a\\\\\"b c\"", "", Names{"a\\b c", file}},
        {"an escaped closing quote", "", "\"dir\\\"", "-z", Names{"dir\" T:\\A.TXT -z"}},
        {"a very long text", "", longText, "", Names{longText.substr(0, 255), file}},
        {"other characters", "", "\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac",
         Names{"\xc3\xa9t\xc3\xa9", file, "\xe6\x97\xa5\xe6\x9c\xac"}},
        {"blanks around", "", "  -a  ", " ", Names{"-a", file}},
        {"what a profile file marks", "", "--o=a;b#c [x]", "\\n\\t",
         Names{"--o=a;b#c", "[x]", file, "\\n\\t"}},
        {"a program that does not exist", "T:\\NO\\SUCH.EXE", "-a", "", std::nullopt},
        {"a quoted program", "\"" + editor_ + "\"", "", "", std::nullopt},
        {"a blank after the program", editor_ + " ", "", "", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string editor = c.editor.empty() ? editor_ : c.editor;
        StartProgram();
        {
            // Emptied for each case, so that the box counts below start from zero.
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        TurnTo(kPreferencesPageIndex);
        TypeInto(kEditor, editor);
        TypeInto(kPrefix, c.prefix);
        TypeInto(kSuffix, c.suffix);
        // Read back from the field, because what was typed may have been cut; the stored bytes and
        // the next run are compared with this text.
        const std::string prefix = FieldText(kPrefix);
        EXPECT_EQ(prefix, c.prefix.substr(0, 255));
        TurnTo(kSearchPageIndex);
        AddPath("T:\\", true);
        Go();
        ASSERT_EQ(Column(6), Names{"T:\\A.TXT"});
        TurnTo(kResultsPageIndex);
        // Edit works on the selected rows, so the single row found is selected first.
        CnrSetEmphasis(cnr_, CnrFirstRecord(cnr_), CRA_SELECTED, TRUE);
        ClickOn(WinWindowFromID(resultsPage.hwnd, kResultsEditButton));
        if (c.arguments)
        {
            EXPECT_EQ(Calls(1), std::vector<Names>{*c.arguments});
            EXPECT_EQ(Boxes().size(), 2u) << "the subfolder question and Edit's";
        }
        else
        {
            // The third box is the error, after the subfolder question and Edit's own. Quotes
            // around the program and a blank after it are taken as part of its name, so those
            // cases fail like a missing program.
            ASSERT_EQ(Boxes().size(), 3u);
            EXPECT_EQ(Boxes()[2].rfind("The preferred editor could not be started.", 0), 0u);
            EXPECT_TRUE(Calls(0).empty());
        }
        // Each case must find the folder empty, or Calls would count the starts of earlier ones.
        for (const auto& entry : std::filesystem::directory_iterator(calls_))
        {
            std::filesystem::remove(entry.path());
        }
        EXPECT_EQ(Close(), 0);

        // Texts are stored with their closing zero, so an empty field is one zero byte and not a
        // missing key.
        auto bytes = [](const std::string& text)
        {
            Bytes stored(text.begin(), text.end());
            stored.push_back(0);
            return stored;
        };
        EXPECT_EQ(StoredSetting("Editor"), bytes(editor));
        EXPECT_EQ(StoredSetting("EditorPrefix"), bytes(prefix));
        EXPECT_EQ(StoredSetting("EditorSuffix"), bytes(c.suffix));
        StartProgram();
        TurnTo(kPreferencesPageIndex);
        EXPECT_EQ(FieldText(kEditor), editor);
        EXPECT_EQ(FieldText(kPrefix), prefix);
        EXPECT_EQ(FieldText(kSuffix), c.suffix);
        EXPECT_EQ(Close(), 0);
    }
}

// The size criterion with what the user types or pastes into its field: Go!
// takes a valid text as the field's value and searches with it; with any
// other text it searches with the value the field had, as the arrows go on
// from it. The next run starts at the default again.
class SizeFieldTest : public SearchSession
{
protected:
    void MakeOfSize(const std::string& name, std::size_t size)
    {
        std::ofstream(Native(name), std::ios::binary) << std::string(size, 'x');
    }

    // Replaces the text of whatever has the focus, hence the click first. No key confirms the
    // text, so Go! itself has to take it over.
    static void Enter(bool pasted, const std::string& text)
    {
        const HWND spin = searchsession::OnSearchPage(kSize);
        RECTL rect{};
        WinQueryWindowRect(spin, &rect);
        ASSERT_TRUE(testkit::Click(spin, 3, rect.yTop / 2));
        pagecontrols::ReplaceFocusedText(text, pasted);
    }

    static constexpr USHORT kSizeBox = 3017;
    static constexpr USHORT kSize = 3019;
};

TEST_F(SizeFieldTest, GoSearchesWithTheValueTheFieldHolds)
{
    // One file for each value that is to match: the search finds files of exactly the given size,
    // and 5120 is 4096 plus one arrow step of 1024.
    MakeOfSize("ONE.TXT", 1);
    MakeOfSize("FOUR.BIN", 4096);
    MakeOfSize("FIVE.BIN", 5120);
    struct Case
    {
        bool pasted;
        std::string text;
        bool thenUp;
        const char* shown; // after Go!
        Names found;
    };
    // In this order: each search leaves the value that the next one starts from.
    const Case cases[] = {
        {false, "5120", false, "5120", {"FIVE.BIN"}},
        {false, "0001", false, "1", {"ONE.TXT"}},
        {true, "abc", false, "abc", {"ONE.TXT"}},
        {false, "99999999999", false, "99999999999", {"ONE.TXT"}},
        {false, "", false, "", {"ONE.TXT"}},
        {true, "-4096", true, "1025", {}},
        {false, "4096", false, "4096", {"FOUR.BIN"}},
        {true, " 4096 ", true, "5120", {"FIVE.BIN"}},
    };
    StartProgram();
    AddPath("T:\\", true);
    // Switches the size criterion on, which also enables its field.
    searchsession::ClickOn(searchsession::OnSearchPage(kSizeBox));
    ASSERT_TRUE(WinIsWindowEnabled(searchsession::OnSearchPage(kSize)));
    // After "0001" the value is 1, and the invalid texts that follow stay visible but still search
    // for 1. "-4096" is invalid too, so Up goes on from 1 to 1025, which matches no file. " 4096 "
    // is valid despite its blanks, so Up makes it 5120.
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.pasted ? "pasted [" : "typed [") + c.text + "]");
        // The search leaves another page on top, so the Search page is brought back before the
        // click into its field.
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]),
                   MPVOID);
        Enter(c.pasted, c.text);
        if (c.thenUp)
        {
            testkit::Key(VK_UP);
            ASSERT_TRUE(testkit::WaitIdle());
        }
        Go();
        EXPECT_EQ(Column(0), c.found);
        EXPECT_EQ(searchsession::TextOf(searchsession::OnSearchPage(kSize)), c.shown);
    }
    EXPECT_EQ(Close(), 0);
    StartProgram();
    // The last search left 5120 in the field, so 4096 here shows that the size is not carried over
    // to the next run.
    EXPECT_EQ(searchsession::TextOf(searchsession::OnSearchPage(kSize)), "4096");
    EXPECT_EQ(Close(), 0);
}

} // namespace
