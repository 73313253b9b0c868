// The whole program acting on the files its rows list: each action reaches
// the very file a search found, and nothing is destroyed that the trash did
// not take without the user saying so.
#include "ProgramFixture.h"
#include "SearchSession.h"
#include "finder/ResultsPage.h"
#include "finder/SearchEngine.h"
#include "platform/controls.h"
#include "support/ScratchMount.h"
#include "testing/TestKit.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The trash of these tests lies in their own temporary folder; GLib reads
// where it is once, before the first test.
class TrashEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        data_ = fs::temp_directory_path() / "results-files-data";
        fs::create_directories(data_);
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    static fs::path TrashedFile(const std::string& name) { return data_ / "Trash/files" / name; }

private:
    static inline fs::path data_;
};

// The initializer runs before main, which is how the environment gets registered in time.
// googletest owns the object from then on and deletes it, so nothing here may.
const auto* const kTrash = ::testing::AddGlobalTestEnvironment(new TrashEnvironment);

// The handler in SetUp matches these opening words to tell this question from the others. Should
// the program's text change here, the question would be answered with answer_ instead of forGood_.
constexpr const char* kForGoodQuestion = "The trash cannot take ";

class ResultsFilesTest : public SearchSession
{
protected:
    void SetUp() override
    {
        SearchSession::SetUp();
        testkit::AnswerMessageBoxes(
            [this](const testkit::MessageBoxShown& box)
            {
                // The program's windows can raise a box on another thread than the test's, so the
                // records are written under the lock that Shown() and Forget() take too.
                std::lock_guard lock(mutex_);
                shown_.push_back(box);
                boxes_.push_back(box.text);
                const bool asks = std::find(box.buttons.begin(), box.buttons.end(), MBID_YES) !=
                                  box.buttons.end();
                if (!asks)
                {
                    return USHORT(MBID_OK);
                }
                // rfind with position 0 can match at the start alone, so this tests for a prefix.
                return box.text.rfind(kForGoodQuestion, 0) == 0 ? forGood_.load() : answer_.load();
            });
    }

    // Searches T:\ and its subfolders for the pattern.
    void Search(const char* pattern)
    {
        StartProgram();
        TypePatterns(pattern);
        AddPath("T:\\", true);
        // Yes stays in force after the search, so a later delete question is accepted. forGood_ is
        // separate and keeps its No until a test changes it.
        answer_ = MBID_YES;
        Go();
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kResultsPageIndex]),
                   MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
        // Boxes from starting and searching are dropped, so a test counts those of its own action.
        Forget();
    }

    // Compares the native path byte for byte, so names that differ in case or in one character
    // give different rows. Returns null when no row has the path.
    PRECORDCORE RowOf(const std::string& native)
    {
        for (PRECORDCORE row = CnrFirstRecord(cnr_); row != nullptr; row = CnrNextRecord(cnr_, row))
        {
            if (std::string(RowNativePath(cnr_, row).Text()) == native)
            {
                return row;
            }
        }
        return nullptr;
    }

    // Sets the state of every row, so a selection left by an earlier step is cleared; an empty
    // list selects nothing.
    void SelectOnly(const std::vector<PRECORDCORE>& rows)
    {
        for (PRECORDCORE row = CnrFirstRecord(cnr_); row != nullptr; row = CnrNextRecord(cnr_, row))
        {
            const bool wanted = std::find(rows.begin(), rows.end(), row) != rows.end();
            CnrSetEmphasis(cnr_, row, CRA_SELECTED, wanted ? TRUE : FALSE);
        }
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // The Delete key, pressed where the page sees it.
    void PressDelete()
    {
        const HWND edit = WinWindowFromID(resultsPage.hwnd, kResultsEditButton);
        WinSetFocus(HWND_DESKTOP, edit);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), edit);
        testkit::Key(VK_DELETE);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    void ClickButton(USHORT id)
    {
        searchsession::ClickOn(WinWindowFromID(resultsPage.hwnd, id));
        ASSERT_TRUE(testkit::WaitIdle());
    }

    std::vector<testkit::MessageBoxShown> Shown()
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }

    void Forget()
    {
        std::lock_guard lock(mutex_);
        shown_.clear();
        boxes_.clear();
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const auto& box : Shown())
        {
            texts.push_back(box.text);
        }
        return texts;
    }

    // Written by the test without the lock while the handler may read it, hence atomic.
    std::atomic<USHORT> forGood_{MBID_NO};
    std::vector<testkit::MessageBoxShown> shown_;
};

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// ---- a row reaches its own file ------------------------------------------------

// Each file has gone since the search; a twin in another case, a file and a
// folder, has come in its place.
TEST_F(ResultsFilesTest, AFileGoneSinceTheSearchIsNotFoundThoughACaseTwinIsThere)
{
    Make("memo.txt");
    Make("notes.txt");
    Search("*.txt");
    ASSERT_EQ(Column(6).size(), 2u);
    SelectOnly({CnrFirstRecord(cnr_), CnrNextRecord(cnr_, CnrFirstRecord(cnr_))});
    // The swap comes after the search: the rows hold the lower-case names, and a lookup that
    // ignored case would now reach the twins.
    fs::remove(Native("memo.txt"));
    fs::remove(Native("notes.txt"));
    Make("MEMO.TXT");
    Make("NOTES.TXT/");
    const std::vector<std::string> notFound = {"File not found : T:\\memo.txt",
                                               "File not found : T:\\notes.txt"};
    const auto reported = [&]()
    {
        std::vector<std::string> texts = Texts();
        texts.erase(texts.begin()); // the question
        std::sort(texts.begin(), texts.end());
        return texts;
    };

    ClickButton(kResultsEditButton);
    EXPECT_EQ(reported(), notFound) << "Edit";
    Forget();
    ClickButton(kResultsRunButton);
    EXPECT_EQ(reported(), notFound) << "Run";
    Forget();
    PressDelete();
    EXPECT_EQ(reported(), notFound) << "Delete";
    Forget();
    EXPECT_TRUE(Exists(Native("MEMO.TXT")));
    EXPECT_TRUE(Exists(Native("NOTES.TXT")));
    EXPECT_FALSE(Exists(TrashEnvironment::TrashedFile("MEMO.TXT")));
    EXPECT_FALSE(Exists(TrashEnvironment::TrashedFile("NOTES.TXT")));
    EXPECT_EQ(Column(6).size(), 2u);
}

TEST_F(ResultsFilesTest, ANameHoldingAPrivateUseCharacterIsTheFileItNames)
{
    // The literal is split because a hex escape takes in every hex digit after it and would
    // swallow the 2024.
    const std::string privateUse = "rep\xef\x80\xba"
                                   "2024.txt"; // U+F03A, as a DOS name shows ':'
    const std::string colon = "rep:2024.txt";
    Make(privateUse);
    Make(colon);
    Search("rep*");
    ASSERT_EQ(Column(6).size(), 2u);
    const PRECORDCORE row = RowOf(Native(privateUse));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(RowOf(Native(colon)), nullptr);
    SelectOnly({row});
    PressDelete();
    EXPECT_FALSE(Exists(Native(privateUse)));
    EXPECT_TRUE(Exists(TrashEnvironment::TrashedFile(privateUse)));
    // A delete that turned the private-use character into a colon on its way would have taken this
    // file.
    EXPECT_TRUE(Exists(Native(colon)));
    EXPECT_EQ(RowOf(Native(privateUse)), nullptr);
    EXPECT_NE(RowOf(Native(colon)), nullptr);
}

// ---- what the trash refuses ----------------------------------------------------

TEST_F(ResultsFilesTest, AFileTheTrashRefusesIsDeletedForGoodOnlyWhenTheUserSaysSo)
{
    // 246 + 4 = 250 bytes fit the usual limit of 255 for a file name, but the 10 of the suffix
    // make 260.
    const std::string longName = std::string(246, 'l') + ".txt"; // no room for ".trashinfo"
    Make(longName);
    Make("short.txt");
    Search("*.txt");
    ASSERT_EQ(Column(6).size(), 2u);
    SelectOnly({RowOf(Native(longName)), RowOf(Native("short.txt"))});

    forGood_ = MBID_NO;
    PressDelete();
    auto shown = Shown();
    // The first box is the delete question, the second asks about what the trash refused. Its
    // count of 1 shows that short.txt went without it.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text.rfind(std::string(kForGoodQuestion) + "1 of the selected files:", 0),
              0u)
        << shown[1].text;
    EXPECT_NE(shown[1].text.find("T:\\" + longName), std::string::npos);
    EXPECT_EQ(shown[1].defaultButton, MBID_NO);
    EXPECT_TRUE(Exists(Native(longName)));
    EXPECT_FALSE(Exists(Native("short.txt")));
    EXPECT_TRUE(Exists(TrashEnvironment::TrashedFile("short.txt")));
    EXPECT_EQ(Column(6), Names{"T:\\" + longName});

    Forget();
    forGood_ = MBID_YES;
    SelectOnly({CnrFirstRecord(cnr_)});
    PressDelete();
    // Two boxes again: the earlier No is not remembered, and the question is put anew.
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_FALSE(Exists(Native(longName)));
    EXPECT_TRUE(Column(6).empty());
    EXPECT_EQ(Title(), "0  files matching search pattern");
}

TEST_F(ResultsFilesTest, ADiskWhoseTrashCannotBeMadeAsksFirst)
{
    const std::string stick = Make("stick/");
    ScratchMount mount;
    // A file on another mount goes to a trash at the top of that mount, not to the one in the data
    // folder. Mounting needs rights a test run may lack, hence the skip.
    if (!mount.Mount(stick, "1m"))
    {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.Error();
    }
    // The disk's trash folders cannot be made: their names are taken.
    std::ofstream(stick + "/.Trash") << "x";
    std::ofstream(stick + "/.Trash-" + std::to_string(getuid())) << "x";
    std::ofstream(stick + "/photo.jpg") << "x";
    const std::string self = fs::read_symlink("/proc/self/exe").parent_path();
    // T: becomes the mounted disk. This has to precede Search(), which starts the program.
    WriteDriveFile("T: " + stick + "\nU: " + self + "\n");
    Search("*.jpg");
    ASSERT_EQ(Column(6), Names{"T:\\photo.jpg"});
    SelectOnly({CnrFirstRecord(cnr_)});
    forGood_ = MBID_NO;
    PressDelete();
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text.rfind(kForGoodQuestion, 0), 0u) << shown[1].text;
    EXPECT_TRUE(Exists(stick + "/photo.jpg"));
    EXPECT_EQ(Column(6), Names{"T:\\photo.jpg"});
    // mount is a local and ends before TearDown runs, so the program is closed and joined here,
    // while its disk is still there.
    WinPostMsg(frame_, WM_CLOSE, MPVOID, MPVOID);
    program_.join();
}

TEST_F(ResultsFilesTest, AFailedDeleteLeavesTheFileAsItWas)
{
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root may delete from a folder it cannot write";
    }
    const std::string file = Make("shut/locked.txt");
    // Mode 0444 is the witness: a delete that first made the file writable and then failed would
    // leave other bits.
    chmod(file.c_str(), 0444);
    Search("locked.txt");
    ASSERT_EQ(Column(6), Names{"T:\\shut\\locked.txt"});
    // Removing a file needs write permission on its folder, so the folder is shut, and only once
    // the search is done.
    chmod(Native("shut").c_str(), 0555);
    SelectOnly({CnrFirstRecord(cnr_)});
    PressDelete();
    // Opened again before the checks, so that a failing one cannot leave a folder behind that the
    // clean-up cannot empty.
    chmod(Native("shut").c_str(), 0755);
    EXPECT_EQ(Texts().back(), "Failed to delete file : T:\\shut\\locked.txt");
    struct stat facts
    {
    };
    ASSERT_EQ(stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0444u);
    EXPECT_EQ(Column(6), Names{"T:\\shut\\locked.txt"});
}

} // namespace
