// Start paths as a user gives them: typed or pasted in the form Linux writes
// them, with either separator, in another case than the folder has, naming a
// file; and All Drives over drives whose folders lie inside each other. Each
// is checked by the list, the status line and what a search then finds.
#include "PageControls.h"
#include "SearchSession.h"
#include "foundation/DirScan.h"
#include "platform/prf.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace searchsession;

constexpr USHORT kStartPaths = 3028;
constexpr USHORT kAllDrives = 3033;
constexpr char kNoSuchPath[] = "Path does not exist!";
constexpr char kAlreadyListed[] = "Path already in List of search paths!";

class StartPathTest : public SearchSession
{
protected:
    void TearDown() override
    {
        if (savedHome_)
        {
            setenv("HOME", savedHome_->c_str(), 1);
        }
        SearchSession::TearDown();
    }

    void SetHome(const std::string& home)
    {
        if (!savedHome_)
        {
            const char* old = std::getenv("HOME");
            savedHome_ = old != nullptr ? old : "";
        }
        setenv("HOME", home.c_str(), 1);
    }

    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    static void ClearItems()
    {
        WinSendMsg(OnSearchPage(kStartPaths), LM_DELETEALL, 0, 0);
    }

    // The text typed, or pasted over the field's text; the status line it
    // shows then.
    std::string Give(const std::string& text, bool pasted)
    {
        const HWND field = OnSearchPage(kEntry);
        ClickOn(field);
        pagecontrols::ReplaceFocusedText(text, pasted);
        EXPECT_EQ(TextOf(field), text);
        return StatusOf(kSearchPageIndex);
    }

    // Given as above, then Enter, which adds it with the answer's prefix.
    void Add(const std::string& text, bool withSubfolders, bool pasted = false)
    {
        answer_ = withSubfolders ? MBID_YES : MBID_NO;
        Give(text, pasted);
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    Names SearchAll()
    {
        TypePatterns("*");
        Go();
        return Column(6);
    }

    std::optional<std::string> savedHome_;
};

TEST_F(StartPathTest, LinuxPathsAndMixedSeparatorsNameTheFolderItself)
{
    Make("top.txt");
    Make("docs/in.txt");
    Make("docs/sub/deep.txt");
    SetHome(Native(""));
    StartProgram();
    const std::string fileSystem = FileSystemName("T:\\").Text();
    ASSERT_FALSE(fileSystem.empty());
    struct Case
    {
        std::string given;
        bool pasted;
    };
    const Case cases[] = {
        {Native("docs"), false},       {Native("docs"), true},      {Native("docs") + "/", false},
        {Native("docs/sub/.."), true}, {"~/docs", false},           {"t:/docs", false},
        {"T:\\docs/", true},           {"t:/docs\\sub\\..", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given + (c.pasted ? " pasted" : " typed"));
        ClearItems();
        EXPECT_EQ(Give(c.given, c.pasted), fileSystem);
        Add(c.given, true, c.pasted);
        EXPECT_EQ(pagecontrols::StartPaths(), Names{"+ T:\\docs"});
        EXPECT_EQ(SearchAll(), (Names{"T:\\docs\\in.txt", "T:\\docs\\sub\\deep.txt"}));
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), 0);
    }

    // The folder itself, and the drive's root, as Linux writes them.
    ClearItems();
    Add(Native("docs/sub"), false);
    Add(Native(""), false);
    Add("~", false);
    EXPECT_EQ(pagecontrols::StartPaths(), (Names{"- T:\\", "- T:\\docs\\sub"}));
    EXPECT_EQ(StatusOf(kSearchPageIndex), kAlreadyListed);
}

TEST_F(StartPathTest, LinuxPathsOutsideEveryDriveDoNotExist)
{
    std::filesystem::create_directories(Base() / "beside");
    StartProgram();
    for (const std::string& given :
         {(Base() / "beside").string(), std::string("/nonexistent-tandrel-folder"),
          Native("missing"), std::string("~nobody/docs")})
    {
        SCOPED_TRACE(given);
        EXPECT_EQ(Give(given, false), kNoSuchPath);
        EXPECT_FALSE(WinIsWindowEnabled(OnSearchPage(1)));
        Add(given, true);
        EXPECT_TRUE(pagecontrols::StartPaths().empty());
    }
}

TEST_F(StartPathTest, CaseTwinsAreTwoStartPathsEachSearchedByItself)
{
    Make("twin/Foo/upper.txt");
    Make("twin/foo/lower.txt");
    StartProgram();

    Add("t:\\twin\\foo", true);
    EXPECT_EQ(pagecontrols::StartPaths(), Names{"+ T:\\twin\\foo"});
    EXPECT_EQ(SearchAll(), Names{"T:\\twin\\foo\\lower.txt"});

    WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), 0);
    Add("T:/twin/Foo", true);
    EXPECT_EQ(Sorted(pagecontrols::StartPaths()), (Names{"+ T:\\twin\\Foo", "+ T:\\twin\\foo"}));
    Add("t:\\twin\\foo", true);
    EXPECT_EQ(StatusOf(kSearchPageIndex), kAlreadyListed);
    EXPECT_EQ(pagecontrols::StartPaths().size(), 2u);
    EXPECT_EQ(Sorted(SearchAll()), (Names{"T:\\twin\\Foo\\upper.txt", "T:\\twin\\foo\\lower.txt"}));

    // With foo gone, its start path finds nothing; Foo is not searched in its place.
    std::filesystem::remove_all(Native("twin/foo"));
    WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), 0);
    EXPECT_EQ(SearchAll(), Names{"T:\\twin\\Foo\\upper.txt"});
}

TEST_F(StartPathTest, AFileTypedAsAStartPathListsItsFolder)
{
    Make("fp/a.txt");
    Make("fp/sub/b.txt");
    StartProgram();
    const std::string status = Give("t:\\fp\\A.TXT", false);
    EXPECT_EQ(status, std::string(FileSystemName("T:\\").Text()) +
                          " - this is a file: Add lists the folder that holds it.");
    EXPECT_TRUE(WinIsWindowEnabled(OnSearchPage(1)));
    Add("t:\\fp\\A.TXT", false);
    EXPECT_EQ(pagecontrols::StartPaths(), Names{"- T:\\fp"});
    Add("T:\\fp", false);
    EXPECT_EQ(StatusOf(kSearchPageIndex), kAlreadyListed);
    Make("top.txt");
    Add(Native("top.txt"), false);
    EXPECT_EQ(pagecontrols::StartPaths(), (Names{"- T:\\", "- T:\\fp"}));
    EXPECT_EQ(SearchAll(), (Names{"T:\\top.txt", "T:\\fp\\a.txt"}));
}

// T: is the tree; V: a folder inside it, W: the same folder as T:; N: a
// network share beside the tree with X: inside it. Network drives are skipped.
TEST_F(StartPathTest, AllDrivesLeavesOutDrivesThatAnotherAlreadySearches)
{
    Make("sub/deep.txt");
    std::filesystem::create_directories(Base() / "share" / "inner");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    WriteDriveFile("T: " + Native("") + "\nU: " + self + "\nV: " + Native("sub") +
                   "\nW: " + Native("") + "\nN: network " + (Base() / "share").string() +
                   "\nX: " + (Base() / "share" / "inner").string() + "\n");
    SHORT on = 1;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Tandrel", "SkipNetDrvs", &on, sizeof on));
    StartProgram();
    ClickOn(OnSearchPage(kAllDrives));
    EXPECT_EQ(pagecontrols::StartPaths(), (Names{"+ T:\\", "+ U:\\", "+ X:\\"}));
    TypePatterns("deep.txt");
    Go();
    EXPECT_EQ(Column(6), Names{"T:\\sub\\deep.txt"});
}

} // namespace
