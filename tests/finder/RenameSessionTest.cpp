// Renaming on the Results page and Edit on many rows, as a user does them in
// the running program: a search, clicks on the rows, names typed or pasted,
// Enter and Escape; checked by the files on disk, their ".LONGNAME" and what
// the list and the message boxes show.
#include "PageControls.h"
#include "SearchSession.h"
#include "finder/PreferencesPage.h"
#include "finder/ResultsPage.h"
#include "platform/container.h"
#include "platform/controls.h"
#include "pm/InputInternal.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr ULONG kRunQuestion = 5;

struct Shown
{
    ULONG id;
    std::string text;
};

class RenameSession : public SearchSession
{
protected:
    void SetUp() override
    {
        SearchSession::SetUp();
        testkit::AnswerMessageBoxes(
            [this](const testkit::MessageBoxShown& box)
            {
                std::lock_guard lock(mutex_);
                shown_.push_back(Shown{box.id, box.text});
                const bool asks = std::find(box.buttons.begin(), box.buttons.end(), MBID_YES) !=
                                  box.buttons.end();
                // Run (a double click, Enter) opens nothing here.
                if (box.id == kRunQuestion)
                {
                    return MBID_NO;
                }
                return asks ? MBID_YES : MBID_OK;
            });
    }

    // The program searched the tree; the Results page is on top.
    void SearchTheTree()
    {
        StartProgram();
        AddPath("T:\\", true);
        Go();
        ASSERT_EQ(TopPage(), notebookPageIds[kResultsPageIndex]);
        Forget();
    }

    std::vector<Shown> Shows()
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }

    void Forget()
    {
        std::lock_guard lock(mutex_);
        shown_.clear();
    }

    RECTL RowRect(PRECORDCORE row)
    {
        LONG x = 0, y = 0, cx = 0, cy = 0;
        CnrQueryRecordRect(cnr_, row, FALSE, CMA_TEXT, x, y, cx, cy);
        return RECTL{x, y, x + cx, y + cy};
    }

    // A click on the row's name, shift pixels along it (two clicks at one
    // spot make a double click); then as long as a double click could take.
    void ClickName(PRECORDCORE row, LONG shift = 0)
    {
        const RECTL rect = RowRect(row);
        ASSERT_TRUE(
            testkit::Click(cnr_.hwnd, rect.xLeft + 10 + shift, (rect.yBottom + rect.yTop) / 2));
        PastDoubleClickTime();
    }

    static void PastDoubleClickTime()
    {
        ASSERT_TRUE(testkit::WaitIdle());
        std::this_thread::sleep_for(pm::kDoubleClickTime + std::chrono::milliseconds(100));
        ASSERT_TRUE(testkit::WaitIdle());
    }

    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    bool Editing() { return WinWindowFromID(cnr_.hwnd, CID_MLE) != 0; }

    // The row chosen by a click, then its name cell opened by a second one.
    void StartRename(PRECORDCORE row)
    {
        ClickName(row);
        ClickName(row, 8);
        ASSERT_TRUE(Editing());
    }

    // The cell's text replaced by the name, typed or pasted, and Enter.
    void EnterName(const std::string& name, bool paste)
    {
        pagecontrols::ReplaceFocusedText(name, paste);
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    static bool HasLongName(const std::string& native)
    {
        char value[8];
        return getxattr(native.c_str(), "user..LONGNAME", value, sizeof value) >= 0 ||
               errno == ERANGE;
    }

    std::vector<Shown> shown_;
};

// A new name that would take the file elsewhere, or that no DOS name can be,
// is refused with a message; a name the file system refuses gets a message
// too. The file, its row, its EAs and the column widths stay as they were.
TEST_F(RenameSession, ANameThatIsNoPlainFileNameIsRefused)
{
    Make("report.txt");
    Make("other.txt");
    Make("sub/keep.txt");
    SearchTheTree();
    const RECTL before = RowRect(RowNamed("report.txt"));
    struct Case
    {
        std::string name;
        bool paste;
        ULONG message;
    };
    const Case cases[] = {
        {"..\\moved.txt", false, 20},
        {"..\\moved.txt", true, 20},
        {"sub/moved.txt", true, 20},
        {"sub\\moved.txt", false, 20},
        {"T:\\moved.txt", true, 20},
        {"/tmp/moved.txt", true, 20},
        {"c:d.txt", false, 20},
        {"a*b.txt", false, 20},
        {"a?b.txt", false, 20},
        {"\"q\".txt", false, 20},
        {"<l>.txt", false, 20},
        {"p|q.txt", false, 20},
        {".", false, 20},
        {"..", false, 20},
        {"", false, 20},
        {"   ", false, 20},
        {"other.txt", false, 21},
        {"OTHER.TXT", false, 21},
        {std::string(300, 'n'), true, 21},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + (c.paste ? " (pasted)" : " (typed)"));
        PRECORDCORE row = RowNamed("report.txt");
        ASSERT_NE(row, nullptr);
        ASSERT_NO_FATAL_FAILURE(StartRename(row));
        Forget();
        ASSERT_NO_FATAL_FAILURE(EnterName(c.name, c.paste));
        const std::vector<Shown> shows = Shows();
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0].id, c.message);
        EXPECT_EQ(Sorted(Column(0)), (Names{"keep.txt", "other.txt", "report.txt"}));
        EXPECT_EQ(Sorted(Column(6)),
                  (Names{"T:\\other.txt", "T:\\report.txt", "T:\\sub\\keep.txt"}));
        EXPECT_TRUE(fs::exists(Native("report.txt")));
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Native("")),
                                fs::recursive_directory_iterator()),
                  4);
        EXPECT_FALSE(HasLongName(Native("report.txt")));
        const RECTL after = RowRect(RowNamed("report.txt"));
        EXPECT_EQ(after.xRight - after.xLeft, before.xRight - before.xLeft);
    }
}

// Right after a search, one click on the first row's name selects it and no
// more: typing then renames nothing. A slow second click opens the editor;
// Escape, or Enter with the name unchanged, renames nothing and writes no EA.
TEST_F(RenameSession, OnlyASecondClickRenamesAndEscapeChangesNothing)
{
    Make("report.txt");
    SearchTheTree();
    PRECORDCORE row = RowNamed("report.txt");
    ASSERT_NE(row, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickName(row));
    EXPECT_FALSE(Editing());
    ASSERT_TRUE(testkit::Type("b\n"));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Shows().size(), 1u) << "Enter asks to open the file";
    EXPECT_TRUE(fs::exists(Native("report.txt")));
    EXPECT_FALSE(fs::exists(Native("b")));

    // A double click on the chosen row opens the file; it starts no rename.
    const RECTL rect = RowRect(row);
    ASSERT_TRUE(testkit::DoubleClick(cnr_.hwnd, rect.xLeft + 30, (rect.yBottom + rect.yTop) / 2));
    PastDoubleClickTime();
    EXPECT_FALSE(Editing());
    Forget();

    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "Enter, unchanged");
        ASSERT_NO_FATAL_FAILURE(ClickName(row, 16));
        ASSERT_TRUE(Editing());
        if (escape)
        {
            ASSERT_TRUE(testkit::Type("b"));
            testkit::Key(VK_ESC);
        }
        else
        {
            testkit::Key(VK_NEWLINE);
        }
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_FALSE(Editing());
        EXPECT_TRUE(fs::exists(Native("report.txt")));
        EXPECT_FALSE(fs::exists(Native("b")));
        EXPECT_FALSE(HasLongName(Native("report.txt")));
        EXPECT_EQ(Column(0), Names{"report.txt"});
        EXPECT_TRUE(Shows().empty());
    }

    // And a real new name is taken, with its EA.
    ASSERT_NO_FATAL_FAILURE(ClickName(row, 24));
    ASSERT_TRUE(Editing());
    ASSERT_NO_FATAL_FAILURE(EnterName("summary.txt", false));
    EXPECT_FALSE(fs::exists(Native("report.txt")));
    EXPECT_TRUE(fs::exists(Native("summary.txt")));
    EXPECT_TRUE(HasLongName(Native("summary.txt")));
    EXPECT_EQ(Column(6), Names{"T:\\summary.txt"});
}

// A rename works on the file the row was found under and the row follows it;
// a case-only rename is a rename of that file. When the file has gone, a
// namesake in other case is not renamed in its place.
TEST_F(RenameSession, ARowRenamesItsOwnFileAndFollowsIt)
{
    Make("report.txt");
    Make("notes.txt");
    SearchTheTree();
    PRECORDCORE row = RowNamed("report.txt");
    ASSERT_NE(row, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartRename(row));
    ASSERT_NO_FATAL_FAILURE(EnterName("Report.txt", false));
    EXPECT_TRUE(Shows().empty());
    EXPECT_TRUE(fs::exists(Native("Report.txt")));
    EXPECT_FALSE(fs::exists(Native("report.txt")));
    EXPECT_EQ(std::string(RowNativePath(cnr_, row).Text()), Native("Report.txt"));

    PRECORDCORE stale = RowNamed("notes.txt");
    ASSERT_NE(stale, nullptr);
    fs::remove(Native("notes.txt"));
    Make("NOTES.TXT");
    ASSERT_NO_FATAL_FAILURE(StartRename(stale));
    Forget();
    ASSERT_NO_FATAL_FAILURE(EnterName("kept.txt", false));
    ASSERT_EQ(Shows().size(), 1u);
    EXPECT_NE(Shows()[0].text.find("File not found"), std::string::npos) << Shows()[0].text;
    EXPECT_TRUE(fs::exists(Native("NOTES.TXT")));
    EXPECT_FALSE(fs::exists(Native("kept.txt")));
    EXPECT_FALSE(HasLongName(Native("NOTES.TXT")));
}

// Edit of many rows, one editor per file: the question names the count, and
// the editors are started one after another without a thread of the program
// for each. The editors here wait until the test lets them go (at most 30 s),
// each noting itself in a folder while it runs.
TEST_F(RenameSession, EditOfManyFilesAsksWithTheCountAndStartsNoThreadEach)
{
    constexpr int kFiles = 25;
    const fs::path calls = Base() / "calls";
    fs::create_directories(calls);
    for (int i = 0; i < kFiles; ++i)
    {
        Make("F" + std::to_string(i) + ".TXT");
    }
    const auto threads = []()
    { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()); };
    const auto started = [&]()
    { return std::distance(fs::directory_iterator(calls), fs::directory_iterator()); };

    for (const bool oneEach : {true, false})
    {
        SCOPED_TRACE(oneEach ? "one editor per file" : "one editor for all");
        const fs::path release = Base() / (oneEach ? "release-each" : "release-all");
        const std::string editor =
            (Base() / (oneEach ? "editor-each.sh" : "editor-all.sh")).string();
        std::ofstream(editor) << "#!/bin/sh\nexec >/dev/null 2>&1\nme='" << calls.string()
                              << "/'$$\ntouch \"$me\"\ni=0\nwhile [ ! -e '" << release.string()
                              << "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                              << "rm -f \"$me\"\n";
        fs::permissions(editor, fs::perms::owner_all);
        StartProgram();
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kPreferencesPageIndex]),
                   MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
        pagecontrols::ClickOn(pagecontrols::OnPreferencesPage(kEditor));
        testkit::KeyChar(U'a', KC_CTRL);
        testkit::Key(VK_BACKSPACE);
        ASSERT_TRUE(testkit::Type(editor.c_str()));
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(pagecontrols::TextOf(pagecontrols::OnPreferencesPage(kEditor)), editor);
        pagecontrols::SetCheck(kMultiFile, !oneEach);
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]),
                   MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
        AddPath("T:\\", true);
        Go();
        ASSERT_EQ(Column(0).size(), std::size_t(kFiles));
        pagecontrols::ClickOn(WinWindowFromID(resultsPage.hwnd, kResultsAllButton));
        Forget();
        const auto threadsBefore = threads();
        pagecontrols::ClickOn(WinWindowFromID(resultsPage.hwnd, kResultsEditButton));
        const std::size_t expected = oneEach ? kFiles : 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::size_t(started()) < expected && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(std::size_t(started()), expected);
        EXPECT_LE(threads(), threadsBefore + 1) << "at most the one that reaps the editors";
        std::ofstream(release).put('x');
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        while (started() > 0 && std::chrono::steady_clock::now() < gone)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(started(), 0) << "every editor has ended";
        const std::vector<Shown> shows = Shows();
        ASSERT_EQ(shows.size(), 1u)
            << shows.back().text << " "
            << pagecontrols::TextOf(pagecontrols::OnPreferencesPage(kEditor));
        if (oneEach)
        {
            EXPECT_EQ(shows[0].id, 22u);
            EXPECT_NE(shows[0].text.find("these 25 files"), std::string::npos) << shows[0].text;
            EXPECT_EQ(shows[0].text.find("%1"), std::string::npos);
        }
        else
        {
            EXPECT_EQ(shows[0].id, 11u);
        }
        EXPECT_EQ(Close(), 0);
    }
}

} // namespace
