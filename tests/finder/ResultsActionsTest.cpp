// The Results page's actions on a container filled as the search fills it,
// with rows naming the files of a temporary tree mapped as drive C:.
#include "finder/ResultsActions.h"

#include "../support/DriveFixture.h"
#include "dos/Namespace.h"
#include "finder/ResultsPage.h"
#include "finder/SearchEngine.h"
#include "finder/Settings.h"
#include "foundation/FileInfo.h"
#include "framework/FrameworkClasses.h"
#include "framework/FrameworkMessages.h"
#include "framework/GuiContainer.h"
#include "gpi/Pointer.h"
#include "gpi/Surface.h"
#include "platform/controls.h"
#include "platform/drg.h"
#include "shell/Application.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The desktop of these tests: a trash and a default application for text
// files of their own, which notes each file it opens.
class DesktopEnvironment : public ::testing::Environment
{
public:
    // Runs once, before the first test. It builds a private data folder with a shell script as the
    // handler of text/plain, then points the environment at it, so that opening a file through the
    // desktop leaves a trace the tests can read.
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string
        // and not a path or a literal.
        std::string pattern =
            std::filesystem::temp_directory_path() / "tandrel-results-desktop-XXXXXX";
        root_ = mkdtemp(pattern.data());
        const fs::path data = root_ / "data";
        fs::create_directories(data / "applications");
        const fs::path opener = root_ / "opener.sh";
        // The script appends its first argument and a line break to the log, so a file name that
        // itself holds a line break would read back as two lines.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << OpenedLog().string()
                              << "'\n";
        // A file made by ofstream has no execute permission. The temporary stream is already
        // closed here, so the script is complete on disk.
        fs::permissions(opener, fs::perms::owner_all);
        // The %f in Exec stands for a single file, so a program opened with several files is
        // started once for each of them.
        std::ofstream(data / "applications" / "tandrel-results-opener.desktop")
            << "[Desktop Entry]\nType=Application\nName=Opener\nExec=" << opener.string()
            << " %f\nMimeType=text/plain;\nNoDisplay=true\n";
        std::ofstream(data / "applications" / "mimeapps.list")
            << "[Default Applications]\ntext/plain=tandrel-results-opener.desktop\n";
        // Programs started later inherit these variables. Without the bus address, the desktop
        // name and the displays they see nothing of the session in which the tests run.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }

    void TearDown() override
    {
        // The overload with an error code does not throw, so a leftover file cannot turn the end
        // of the run into a failure.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Static, so that fixtures can ask for the log without holding the environment object. The
    // path is meaningful only after SetUp has filled root_.
    static fs::path OpenedLog() { return root_ / "opened.log"; }

private:
    static inline fs::path root_;
};

// Registered during static initialisation, before main runs. The test framework takes ownership of
// the object, so nothing here deletes it; the pointer exists only to have an initialiser to run.
const auto* const kDesktop = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// Returns the bytes unchanged. A file that does not exist yet gives an empty string and not an
// error, which lets the tests poll for the opener's log before its first line is written.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A closing line break adds no empty line: "a\nb\n" gives two lines and an empty text gives none.
Strings Lines(const std::string& text)
{
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Waits (at most 20 s) until the predicate holds.
template <typename Predicate>
bool Eventually(Predicate predicate)
{
    // The steady clock is not moved by changes to the system time, so the limit stays 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The predicate is tested before the deadline, so it runs at least once, and a condition that
    // becomes true during the last sleep still counts.
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Sets or clears the immutable flag; false when the file system or the
// privileges refuse it.
bool SetImmutable(const std::string& path, bool on)
{
    // O_NONBLOCK keeps the open from waiting on a pipe, and O_CLOEXEC keeps the descriptor out of
    // the programs the tests start.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    int flags = 0;
    // The set request replaces the whole flag word, so the present flags are read first and only
    // one bit is changed: 0x80000 becomes 0x80010 and goes back to 0x80000.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// One message box as the hook in SetUp saw it. Tests compare the list of these with the questions
// and errors they expect, in order.
struct Box
{
    ULONG id;
    std::string caption;
    std::string text;
    USHORT defaultButton;
    LONG pointerWhileShown; // the page's pointer then (SPTR_*)
};

// Loads the real Results page into a notebook and offers helpers to fill, select, click and drag.
// The page works on globals such as Settings, filesFound, renameActive and dragRecord, so SetUp
// and TearDown must bring these back to a known state around each test.
class ResultsActionsTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        // The drive file maps C: to the root of the temporary tree, so C:\A.TXT and
        // Native("A.TXT") name one file, and U: to the folder of the running test program.
        const std::string self = fs::read_symlink("/proc/self/exe").parent_path();
        WriteDriveFile("C: " + Native("") + "\nU: " + self + "\n");
        WinInitialize(0);
        SetUpPaths("Tandrel13", "Tandrel");
        ASSERT_TRUE(InitializePM());
        ASSERT_TRUE(RegisterFrameworkClasses(GetApplication()->AnchorBlock));
        // The tests write to the global Settings freely; TearDown puts this copy back.
        savedSettings_ = Settings;
        filesFound = 0;
        renameActive = 0;
        dragRecord = nullptr;
        // The log is shared by the whole run, so lines of an earlier test would otherwise count
        // for this one.
        fs::remove(DesktopEnvironment::OpenedLog());
        // Installed before the page is loaded. The hook reads answer_ at the moment a box appears,
        // so a test may change the answer halfway; it also notes the page's pointer, which has
        // changed back by the time the test looks.
        testkit::AnswerMessageBoxes(
            [this](const testkit::MessageBoxShown& shown)
            {
                boxes_.push_back(
                    Box{shown.id, shown.caption, shown.text, shown.defaultButton, PagePointer()});
                return answer_;
            });
        LoadPage();
    }

    void TearDown() override
    {
        // An immutable file cannot be deleted or renamed, so the flag is cleared before the rest
        // of the cleaning up, also when a test ended early.
        for (const std::string& path : immutable_)
        {
            SetImmutable(path, false);
        }
        testkit::ClearAnswers();
        // The hook holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        testkit::AnswerMessageBoxes(nullptr);
        // The handle is null when loading the page failed, and then there is no window to destroy.
        if (resultsPage.hwnd != NULLHANDLE)
        {
            DestroyLoadedWindow(resultsPage);
        }
        WinDestroyWindow(notebook_);
        FreeDragBuffers();
        TerminatePM();
        Settings = savedSettings_;
        filesFound = 0;
        DriveFixture::TearDown();
    }

    // Also called in the middle of a test, after the old page and notebook were destroyed. A
    // failed ASSERT in here ends this method only, not the test.
    void LoadPage()
    {
        notebook_ = WinCreateWindow(HWND_DESKTOP, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 760, 420,
                                    NULLHANDLE, HWND_TOP, 3001, nullptr, nullptr);
        InitWindowDesc(resultsPage, 3048, kDialogType, ResultsPageProc, 0);
        ASSERT_EQ(LoadWindow(resultsPage, NullDesc), 1);
        // The notebook answers with the id of the new page, which the next message needs to tie
        // the loaded dialog to that page.
        const ULONG pageId = ULONG(LONGFROMMR(
            WinSendMsg(notebook_, BKM_INSERTPAGE, 0,
                       MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_FIRST))));
        WinSendMsg(notebook_, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pageId),
                   MPFROMHWND(resultsPage.hwnd));
        // Each load creates a new container, so cnr_ is fetched again here; the description from
        // an earlier load names a destroyed window.
        GetControl(resultsPage, cnr_, kResultsContainer, kContainerType);
        ASSERT_NE(cnr_.hwnd, NULLHANDLE);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // Walks the container's column list from the start. The tests mostly use 0, the file name, and
    // 6, the full DOS path by which they identify a row.
    PFIELDINFO Column(int index)
    {
        PFIELDINFO column = CnrFirstColumn(cnr_);
        for (int at = 0; at < index; ++at)
        {
            column = CnrNextColumn(cnr_, column);
        }
        return column;
    }

    // A file of the tree and its row, as the search engine makes it.
    PRECORDCORE AddRow(const std::string& relative)
    {
        // The file is made first, so that the row names something the actions can really open,
        // delete or move. "MY DIR/C.TXT" gives the path C:\MY DIR\C.TXT and the name C.TXT.
        Make(relative);
        std::string dos = "C:\\" + relative;
        std::replace(dos.begin(), dos.end(), '/', '\\');
        const PRECORDCORE row = CnrAllocRecords(cnr_, 1);
        EXPECT_NE(row, nullptr);
        CnrSetFieldString(cnr_, row, Column(0), FileNameOfPath(dos.c_str()));
        CnrSetFieldDate(cnr_, row, Column(1), 22, 12, 2026);
        CnrSetFieldTime(cnr_, row, Column(2), 12, 30, 0);
        CnrSetFieldString(cnr_, row, Column(3), "___A");
        CnrSetFieldString(cnr_, row, Column(4), "N/A");
        CnrSetFieldULong(cnr_, row, Column(5), 1);
        CnrSetFieldString(cnr_, row, Column(6), dos.c_str());
        // Rows are appended at the end, so the container's order is the order of the calls; Cells
        // and Selected return their lists in that order.
        CnrInsertRecords(cnr_, row, CnrPosition<RECORDCORE>(CMA_END), nullptr, CMA_TOP, 1, TRUE);
        // Counted by hand, because no search runs here. Delete and move count down from this
        // number and build the title from it.
        ++filesFound;
        return row;
    }

    // A file named as given (no folder) and its row with the name's DOS form.
    PRECORDCORE AddRowNamed(const std::string& name)
    {
        // The name is taken as raw bytes. Replacing slashes as AddRow does would not do here,
        // since a name like back\slash.txt holds a character that separates folders in a DOS path;
        // NativeNameToDos provides the DOS form.
        Make(name);
        const std::string dos = "C:\\" + dosfs::NativeNameToDos(name);
        const PRECORDCORE row = CnrAllocRecords(cnr_, 1);
        EXPECT_NE(row, nullptr);
        // Only the name and the path are filled. The other columns stay empty, as the tests that
        // use these rows do not look at them.
        CnrSetFieldString(cnr_, row, Column(0), FileNameOfPath(dos.c_str()));
        CnrSetFieldString(cnr_, row, Column(6), dos.c_str());
        CnrInsertRecords(cnr_, row, CnrPosition<RECORDCORE>(CMA_END), nullptr, CMA_TOP, 1, TRUE);
        ++filesFound;
        return row;
    }

    // The result has the order of the argument, so rows[1] belongs to the second name.
    std::vector<PRECORDCORE> AddRows(const Strings& relatives)
    {
        std::vector<PRECORDCORE> rows;
        for (const std::string& relative : relatives)
        {
            rows.push_back(AddRow(relative));
        }
        return rows;
    }

    // Adds to the selection and does not clear what was selected before. Tests that need a fresh
    // selection empty the container first.
    void Select(const std::vector<PRECORDCORE>& rows)
    {
        for (PRECORDCORE row : rows)
        {
            CnrSetEmphasis(cnr_, row, CRA_SELECTED, TRUE);
        }
    }

    Strings Cells(int column)
    {
        Strings cells;
        for (PRECORDCORE row = CnrFirstRecord(cnr_); row != nullptr; row = CnrNextRecord(cnr_, row))
        {
            // Kept in a named variable because Text() points into it. A field without text counts
            // as an empty string.
            const String text = CnrGetFieldString(cnr_, row, Column(column));
            cells.emplace_back(text.Text() != nullptr ? text.Text() : "");
        }
        return cells;
    }

    Strings Selected()
    {
        Strings paths;
        // The search for selected rows starts at the first record and goes on from each row found,
        // so the paths come in container order whatever order they were selected in.
        for (PRECORDCORE row = CnrNextSelected(cnr_, CnrPosition<RECORDCORE>(CMA_FIRST));
             row != nullptr; row = CnrNextSelected(cnr_, row))
        {
            paths.emplace_back(CnrGetFieldString(cnr_, row, Column(6)).Text());
        }
        return paths;
    }

    std::string Title() { return GetTextProperty(cnr_, PROP_CNRTITLE).Text(); }

    // Turns the page's pointer property into a system pointer id that can be compared with
    // SPTR_WAIT or SPTR_ARROW. The result is 0 when no pointer is set or the handle is not known.
    LONG PagePointer()
    {
        const auto* pointer =
            static_cast<const GraphicRef*>(GetPointerProperty(resultsPage, PROP_POINTER));
        if (pointer == nullptr)
        {
            return 0;
        }
        const auto facts = platform::gpi::FindPointer(HPOINTER(GraphicHandle(*pointer)));
        return facts ? facts->systemId : 0;
    }

    HWND Button(USHORT id) { return WinWindowFromID(resultsPage.hwnd, id); }

    // Clicks the middle of the button and waits until the page is idle, so the boxes and the
    // changes caused by the click can be checked right afterwards. Programs it started may still
    // be running.
    void ClickButton(USHORT id)
    {
        SWP swp{};
        WinQueryWindowPos(Button(id), &swp);
        ASSERT_TRUE(testkit::Click(Button(id), swp.cx / 2, swp.cy / 2));
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // A point inside the row, in the container's coordinates.
    POINTL PointOf(PRECORDCORE row)
    {
        LONG x = 0, y = 0, width = 0, height = 0;
        CnrQueryRecordRect(cnr_, row, FALSE, CMA_TEXT, x, y, width, height);
        // For a text rectangle at x 4, y 100 with height 20 the point is (16, 110): a little
        // inside the left edge and halfway up.
        return POINTL{x + 12, y + height / 2};
    }

    // Gives the container the focus first, because a key goes to the window that has it.
    void PressKey(USHORT vk)
    {
        WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
        testkit::Key(vk);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // Presses the button on the row and moves away with it held.
    // shift moves the press along the row (two presses at one spot make a double click).
    void DragRow(PRECORDCORE row, LONG shift = 0)
    {
        // AnswerNextDragOutside has to be called before this method, since the drag begins with
        // the movement and needs its answer then. The move of 20 and 10 is relative to the shifted
        // press.
        POINTL at = PointOf(row);
        at.x += shift;
        ASSERT_TRUE(testkit::PressButton(cnr_.hwnd, at.x, at.y));
        ASSERT_TRUE(testkit::MoveMouse(cnr_.hwnd, at.x + 20, at.y + 10));
        ASSERT_TRUE(testkit::WaitIdle());
        testkit::ReleaseButton(cnr_.hwnd, at.x + 20, at.y + 10);
        ASSERT_TRUE(testkit::WaitIdle());
    }

    // The file's ".LONGNAME" as the file system keeps it.
    std::string LongName(const std::string& native)
    {
        // The text follows four leading bytes: a value of 9 bytes holds the 5 characters of B.TXT.
        // A missing attribute reports -1, so it gives an empty string like a value without text.
        char value[256] = {};
        const ssize_t size = getxattr(native.c_str(), "user..LONGNAME", value, sizeof value);
        return size > 4 ? std::string(value + 4, std::size_t(size - 4)) : std::string();
    }

    void MakeImmutable(const std::string& relative)
    {
        const std::string path = Native(relative);
        // Noted before the flag is set, so TearDown knows of the file whatever happens next; the
        // note is taken back when the flag was refused.
        immutable_.push_back(path);
        if (!SetImmutable(path, true))
        {
            immutable_.pop_back();
            // The skip leaves this method only. The calling test has to ask IsSkipped and return
            // by itself.
            GTEST_SKIP() << "the file system or the privileges refuse the immutable flag";
        }
    }

    SettingsRecord savedSettings_;
    HWND notebook_ = NULLHANDLE;
    WindowDesc cnr_;
    // Read by the message box hook for each box. Yes is the default, so actions go ahead unless a
    // test says otherwise.
    USHORT answer_ = MBID_YES;
    std::vector<Box> boxes_;
    Strings immutable_;
};

// ---- Edit --------------------------------------------------------------------

// An editor that writes its arguments to a file of its own for each start.
class EditTest : public ResultsActionsTest
{
protected:
    void SetUp() override
    {
        // Must come first: the base saves Settings, and the values below would otherwise be saved
        // as the ones to restore.
        ResultsActionsTest::SetUp();
        calls_ = Base() / "calls";
        fs::create_directories(calls_);
        const fs::path editor = Base() / "editor.sh";
        // Each start writes to a file of its own, so editors running at the same time do not mix
        // their output. A zero byte ends each argument, since names may hold line breaks. The
        // final rename makes the .args file appear only when it is complete.
        std::ofstream(editor) << "#!/bin/sh\nf=$(mktemp '" << calls_.string()
                              << "/call.XXXXXX')\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> "
                                 "\"$f\"; done\nmv \"$f\" \"$f.args\"\n";
        fs::permissions(editor, fs::perms::owner_all);
        Settings.Editor = editor.c_str();
        Settings.EditorPrefix = "/r";
        Settings.EditorSuffix = "-x";
    }

    // Waits until at least the expected number of starts has been recorded, then returns every
    // finished record. Surplus starts are returned too, so a comparison with the expected list
    // shows them.
    std::vector<Strings> Calls(std::size_t expected)
    {
        const auto done = [&]()
        {
            std::size_t count = 0;
            for (const auto& entry : fs::directory_iterator(calls_))
            {
                count += entry.path().extension() == ".args" ? 1 : 0;
            }
            return count >= expected;
        };
        EXPECT_TRUE(Eventually(done));
        std::vector<Strings> calls;
        for (const auto& entry : fs::directory_iterator(calls_))
        {
            if (entry.path().extension() != ".args")
            {
                continue;
            }
            const std::string bytes = ReadText(entry.path());
            Strings arguments;
            // Takes one argument per round: for "ab", zero, "c", zero it reads at 0 and 3 and
            // stops at 5. An empty argument is kept as an empty string. The loop depends on the
            // zero byte after the last argument.
            for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\0', at) + 1)
            {
                arguments.emplace_back(bytes.c_str() + at);
            }
            calls.push_back(arguments);
            // Removed so that the next call counts only newer starts.
            fs::remove(entry.path());
        }
        // Neither the editors' finishing order nor the folder's order is fixed, so the expected
        // lists in the tests are written sorted.
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    fs::path calls_;
};

TEST_F(EditTest, CommandLinesOfEveryMode)
{
    const std::string a = Native("A.TXT");
    const std::string b = Native("B.TXT");
    const std::string blank = Native("MY DIR/C.TXT");
    struct Case
    {
        SHORT multi, prefixPerFile, suffixPerFile;
        const char* prefix;
        const char* suffix;
        Strings rows;
        Strings texts;              // the argument texts, byte for byte
        std::vector<Strings> calls; // what the editor receives, sorted
    };
    // A prefix that is not repeated per file is joined to the first path without a blank.
    // "/rC:\A.TXT" is then no path of its own and reaches the editor as it stands, while C:\B.TXT
    // beside it arrives as a native path. Repeated per file, the prefix is a separate argument.
    // Paths with blanks are quoted, and the outer blanks left by an empty prefix or suffix produce
    // no empty arguments.
    const Case cases[] = {
        {0,
         1,
         1,
         "/r",
         "-x",
         {"A.TXT", "B.TXT"},
         {"/r C:\\A.TXT -x", "/r C:\\B.TXT -x"},
         {{"/r", a, "-x"}, {"/r", b, "-x"}}},
        {1,
         0,
         0,
         "/r",
         "-x",
         {"A.TXT", "B.TXT"},
         {"/rC:\\A.TXT C:\\B.TXT -x"},
         {{"/rC:\\A.TXT", b, "-x"}}},
        {1,
         1,
         0,
         "/r",
         "-x",
         {"A.TXT", "B.TXT"},
         {"/r C:\\A.TXT /r C:\\B.TXT -x"},
         {{"/r", a, "/r", b, "-x"}}},
        {1,
         0,
         1,
         "/r",
         "-x",
         {"A.TXT", "B.TXT"},
         {"/rC:\\A.TXT -x C:\\B.TXT -x "},
         {{"/rC:\\A.TXT", "-x", b, "-x"}}},
        {1,
         1,
         1,
         "/r",
         "-x",
         {"A.TXT", "B.TXT"},
         {"/r C:\\A.TXT -x /r C:\\B.TXT -x "},
         {{"/r", a, "-x", "/r", b, "-x"}}},
        {1, 0, 0, "", "", {"A.TXT"}, {"C:\\A.TXT "}, {{a}}},
        {0, 0, 0, "", "", {"A.TXT"}, {" C:\\A.TXT "}, {{a}}},
        {1, 0, 0, "", "", {"MY DIR/C.TXT"}, {"\"C:\\MY DIR\\C.TXT\" "}, {{blank}}},
        {0, 0, 0, "", "", {"MY DIR/C.TXT"}, {" \"C:\\MY DIR\\C.TXT\" "}, {{blank}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texts.front());
        // All five settings are written in every round, because values from the round before would
        // still be in force.
        Settings.EditorMultiFile = c.multi;
        Settings.EditorPrefixPerFile = c.prefixPerFile;
        Settings.EditorSuffixPerFile = c.suffixPerFile;
        Settings.EditorPrefix = c.prefix;
        Settings.EditorSuffix = c.suffix;
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        Select(AddRows(c.rows));

        // The texts are first checked directly, built from the selected paths; the click below
        // then checks what a started editor really receives.
        std::vector<String> paths;
        for (const std::string& path : Selected())
        {
            paths.emplace_back(path.c_str());
        }
        Strings texts;
        for (const String& text : EditorArgumentTexts(paths))
        {
            texts.emplace_back(text.Text());
        }
        EXPECT_EQ(texts, c.texts);

        boxes_.clear();
        ClickButton(kResultsEditButton);
        // One question covers the whole selection, also when each file gets an editor of its own.
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].id, 11u);
        EXPECT_EQ(boxes_[0].pointerWhileShown, SPTR_WAIT);
        EXPECT_EQ(Calls(c.calls.size()), c.calls);
        EXPECT_EQ(PagePointer(), SPTR_ARROW);
    }
}

TEST_F(EditTest, TheEditorGetsExactlyTheChosenFileWhateverItsName)
{
    // The names hold what splitting, quoting or conversion could spoil: a tab, outer and double
    // blanks, a quote, a backslash, wildcards, a line break, bytes that are not valid UTF-8 and
    // characters DOS names exclude.
    const Strings names = {
        "tab\there.txt",   " leading.txt", "trailing.txt ", "two  blanks.txt", "quo\"te.txt",
        "back\\slash.txt", "st*r?.txt",    "new\nline.txt", "bad\xff\xfe.txt", "co:lon<>|.txt",
    };
    // Without prefix and suffix the path is the only argument, so anything extra shows up in the
    // comparison.
    Settings.EditorPrefix = "";
    Settings.EditorSuffix = "";
    for (SHORT multi : {0, 1})
    {
        Settings.EditorMultiFile = multi;
        for (const std::string& name : names)
        {
            SCOPED_TRACE(name + (multi != 0 ? " (one start for all)" : ""));
            CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
            Select({AddRowNamed(name)});
            ClickButton(kResultsEditButton);
            // The name must arrive byte for byte as the file system has it, in exactly one
            // argument of one start.
            EXPECT_EQ(Calls(1), (std::vector<Strings>{{Native(name)}}));
        }
    }
}

TEST_F(EditTest, AMissingEditorIsReportedOnce)
{
    for (SHORT multi : {0, 1})
    {
        SCOPED_TRACE(multi);
        Settings.EditorMultiFile = multi;
        // With no editor set each start fails. For two files started one by one that would be two
        // failures, yet the test accepts a single error box after the question.
        Settings.Editor = "";
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        Select(AddRows({"A.TXT", "B.TXT"}));
        boxes_.clear();
        ClickButton(kResultsEditButton);
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[0].id, 11u);
        EXPECT_EQ(boxes_[1].id, 8u);
        EXPECT_EQ(boxes_[1].caption, "Error");
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // text begins and leaves the rest open.
        EXPECT_EQ(boxes_[1].text.rfind("The preferred editor could not be started.", 0), 0u);
        EXPECT_EQ(PagePointer(), SPTR_ARROW);
    }
}

// ---- questions answered No ----------------------------------------------------

TEST_F(ResultsActionsTest, NoToAQuestionChangesNothing)
{
    // If Edit went on after a No, the empty editor would bring up the error box, and the count of
    // boxes below would be 2.
    Settings.Editor = "";
    const std::vector<PRECORDCORE> rows = AddRows({"A.TXT", "B.TXT"});
    Select(rows);
    answer_ = MBID_NO;
    struct Case
    {
        const char* action;
        ULONG message;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Run", 5, [&]() { ClickButton(kResultsRunButton); }},
        {"Edit", 11, [&]() { ClickButton(kResultsEditButton); }},
        {"Delete", 14, [&]() { PressKey(VK_DELETE); }},
    };
    // The rows are added and selected once for all three actions, so each case also depends on the
    // one before having left rows, selection and files alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        boxes_.clear();
        c.act();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].id, c.message);
        EXPECT_EQ(boxes_[0].pointerWhileShown, SPTR_WAIT);
        EXPECT_EQ(PagePointer(), SPTR_ARROW);
        EXPECT_EQ(Cells(6), (Strings{"C:\\A.TXT", "C:\\B.TXT"}));
        EXPECT_EQ(Selected(), (Strings{"C:\\A.TXT", "C:\\B.TXT"}));
        EXPECT_TRUE(fs::exists(Native("A.TXT")) && fs::exists(Native("B.TXT")));
    }
    EXPECT_FALSE(fs::exists(DesktopEnvironment::OpenedLog()));
    EXPECT_EQ(filesFound, 2);
}

TEST_F(ResultsActionsTest, ActionsWithoutASelectionAskNothing)
{
    AddRows({"A.TXT"});
    ClickButton(kResultsRunButton);
    ClickButton(kResultsEditButton);
    PressKey(VK_DELETE);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Cells(6), Strings{"C:\\A.TXT"});
}

// ---- Run, select all and none -------------------------------------------------

TEST_F(ResultsActionsTest, RunOpensEverySelectedFileThroughTheDesktop)
{
    const std::vector<PRECORDCORE> rows = AddRows({"A.TXT", "B.TXT", "C.TXT"});
    // The row in the middle stays unselected, so opening a whole range would be noticed.
    Select({rows[0], rows[2]});
    ClickButton(kResultsRunButton);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].id, 5u);
    // The opener runs as a separate process, so its lines arrive some time after the click has
    // returned.
    const auto opened = [&]()
    { return Lines(ReadText(DesktopEnvironment::OpenedLog())).size() >= 2; };
    ASSERT_TRUE(Eventually(opened));
    Strings files = Lines(ReadText(DesktopEnvironment::OpenedLog()));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Strings{Native("A.TXT"), Native("C.TXT")}));
    EXPECT_EQ(PagePointer(), SPTR_ARROW);
}

TEST_F(ResultsActionsTest, RunAndDeleteActOnExactlyTheChosenFileWhateverItsName)
{
    // A name with a line break is not in this list, because the opener's log is read line by line.
    const Strings names = {
        "tab\there.txt", " leading.txt",    "trailing.txt ", "quo\"te.txt",    "back\\slash.txt",
        "st*r?.txt",     "bad\xff\xfe.txt", "co:lon<>|.txt", "dash-first.txt",
    };
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        fs::remove(DesktopEnvironment::OpenedLog());
        // The neighbour's name ends in the chosen name, so an action that matched too loosely
        // would hit both files.
        AddRowNamed("neighbour " + name);
        const PRECORDCORE row = AddRowNamed(name);
        Select({row});
        ClickButton(kResultsRunButton);
        const auto opened = [&]() { return !ReadText(DesktopEnvironment::OpenedLog()).empty(); };
        ASSERT_TRUE(Eventually(opened));
        EXPECT_EQ(Lines(ReadText(DesktopEnvironment::OpenedLog())), Strings{Native(name)});

        // The focus is on a button and not on the container, so this also shows that the Delete
        // key works from another control of the page.
        WinSetFocus(HWND_DESKTOP, Button(kResultsEditButton));
        testkit::Key(VK_DELETE);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_FALSE(fs::exists(fs::symlink_status(Native(name))));
        EXPECT_TRUE(fs::exists(Native("neighbour " + name)));
        EXPECT_EQ(Cells(0), Strings{dosfs::NativeNameToDos("neighbour " + name)});
    }
}

TEST_F(ResultsActionsTest, AllAndNoneSelectEveryRowOrNone)
{
    AddRows({"A.TXT", "B.TXT", "C.TXT"});
    ClickButton(kResultsAllButton);
    EXPECT_EQ(Selected(), (Strings{"C:\\A.TXT", "C:\\B.TXT", "C:\\C.TXT"}));
    EXPECT_EQ(PagePointer(), SPTR_ARROW);
    ClickButton(kResultsNoneButton);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(PagePointer(), SPTR_ARROW);
    EXPECT_TRUE(boxes_.empty());
}

// ---- Delete -------------------------------------------------------------------

TEST_F(ResultsActionsTest, DeleteGoesOnPastAFileThatCannotBeDeleted)
{
    Select(AddRows({"A.TXT", "B.TXT", "C.TXT"}));
    ASSERT_NO_FATAL_FAILURE(MakeImmutable("B.TXT"));
    // A skip is no fatal failure, so the check above lets it through and the test has to stop here
    // itself.
    if (IsSkipped())
    {
        return;
    }
    WinSetFocus(HWND_DESKTOP, Button(kResultsEditButton));
    testkit::Key(VK_DELETE);
    ASSERT_TRUE(testkit::WaitIdle());
    // Cleared before the first ASSERT, so a failing check does not leave the file locked.
    SetImmutable(Native("B.TXT"), false);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].id, 14u);
    // The question proposes No, so pressing Enter without reading deletes nothing.
    EXPECT_EQ(boxes_[0].defaultButton, MBID_NO);
    EXPECT_EQ(boxes_[0].pointerWhileShown, SPTR_WAIT);
    EXPECT_EQ(boxes_[1].id, 13u);
    EXPECT_EQ(boxes_[1].caption, "Tandrel 1.3");
    EXPECT_EQ(boxes_[1].text, "Failed to delete file : C:\\B.TXT");
    EXPECT_FALSE(fs::exists(Native("A.TXT")));
    EXPECT_TRUE(fs::exists(Native("B.TXT")));
    EXPECT_FALSE(fs::exists(Native("C.TXT")));
    EXPECT_EQ(Cells(6), Strings{"C:\\B.TXT"});
    // Three rows less the two deleted files; the file that stayed keeps its row and its place in
    // the count.
    EXPECT_EQ(filesFound, 1);
    EXPECT_EQ(Title(), "1  files matching search pattern");
    EXPECT_EQ(PagePointer(), SPTR_ARROW);
}

TEST_F(ResultsActionsTest, DeleteKeyWhileRenamingDeletesNothing)
{
    const std::vector<PRECORDCORE> rows = AddRows({"A.TXT", "B.TXT"});
    Select(rows);
    WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
    ASSERT_EQ(CnrOpenEdit(cnr_, rows[0], Column(0), CID_LEFTDVWND), 1);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(renameActive, 1);
    testkit::Key(VK_DELETE);
    // The key before goes to the edit field, which has the focus. This message goes straight to
    // the page, so the page's own handling of Delete is tested during a rename as well.
    WinSendMsg(resultsPage.hwnd, WM_CHAR, MPFROMSHORT(KC_VIRTUALKEY), MPFROM2SHORT(0, VK_DELETE));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(fs::exists(Native("A.TXT")) && fs::exists(Native("B.TXT")));
    EXPECT_EQ(Cells(6).size(), 2u);
}

// ---- drag ---------------------------------------------------------------------

TEST_F(ResultsActionsTest, ARowThatIsNotSelectedIsDraggedAlone)
{
    const std::vector<PRECORDCORE> rows = AddRows({"A.TXT", "B.TXT", "C.TXT"});
    Select({rows[0], rows[1]});
    testkit::AnswerNextDragOutside(testkit::DragOp::Copy);
    DragRow(rows[2]);
    const auto drags = testkit::DragsStarted();
    // The list keeps the drags of earlier rounds, so the newest one is at the back.
    ASSERT_FALSE(drags.empty());
    EXPECT_EQ(drags.back().drag.nativePaths, Strings{Native("C.TXT")});
    EXPECT_EQ(dragRecord, rows[2]);
    EXPECT_EQ(Cells(6).size(), 3u);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ResultsActionsTest, DragAndRenameActOnExactlyTheChosenFileWhateverItsName)
{
    const Strings names = {
        "tab\there.txt",   " leading.txt", "trailing.txt ",   "quo\"te.txt",
        "back\\slash.txt", "st*r?.txt",    "bad\xff\xfe.txt", "new\nline.txt",
    };
    // The container is refilled each round, so the chosen row appears at the same spot again. The
    // press moves by 8 each time, from 0 up to 56, so that two rounds do not make a double click.
    int shift = 0;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        AddRowNamed("neighbour " + name);
        const PRECORDCORE row = AddRowNamed(name);
        testkit::AnswerNextDragOutside(testkit::DragOp::Copy);
        DragRow(row, LONG(8 * shift++));
        const auto drags = testkit::DragsStarted();
        ASSERT_FALSE(drags.empty());
        EXPECT_EQ(drags.back().drag.nativePaths, Strings{Native(name)});

        WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
        ASSERT_EQ(CnrOpenEdit(cnr_, row, Column(0), CID_LEFTDVWND), 1);
        ASSERT_TRUE(testkit::WaitIdle());
        // Moves to the end of the name first, so that the typed text is added to it; typing at
        // once would replace the name.
        testkit::Key(VK_END);
        ASSERT_TRUE(testkit::Type(".old"));
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_FALSE(fs::exists(fs::symlink_status(Native(name))));
        EXPECT_TRUE(fs::exists(Native(name + ".old")));
        EXPECT_TRUE(fs::exists(Native("neighbour " + name)));
        EXPECT_FALSE(fs::exists(Native("neighbour " + name + ".old")));
        fs::remove(Native(name + ".old"));
        fs::remove(Native("neighbour " + name));
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ResultsActionsTest, AFileGoneSinceTheSearchIsReportedAndLeftOut)
{
    const std::vector<PRECORDCORE> rows = AddRows({"A.TXT", "B.TXT", "C.TXT"});
    Select(rows);
    // Deleted behind the container's back: the row remains and is still selected.
    fs::remove(Native("B.TXT"));
    testkit::AnswerNextDragOutside(testkit::DragOp::Copy);
    const std::size_t before = testkit::DragsStarted().size();
    // The drag starts on a selected row and therefore takes the whole selection, unlike a drag
    // from an unselected row.
    DragRow(rows[0]);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].id, 13u);
    EXPECT_EQ(boxes_[0].caption, "Tandrel 1.3");
    EXPECT_EQ(boxes_[0].text, "File not found : C:\\B.TXT");
    const auto drags = testkit::DragsStarted();
    ASSERT_EQ(drags.size(), before + 1);
    EXPECT_EQ(drags.back().drag.nativePaths, (Strings{Native("A.TXT"), Native("C.TXT")}));
    // A missing file is left out of the drag only; its row stays in the list.
    EXPECT_EQ(Cells(6).size(), 3u);
}

TEST_F(ResultsActionsTest, AMoveRemovesTheDraggedRowsOnce)
{
    const std::vector<PRECORDCORE> rows = AddRows({"A.TXT", "B.TXT", "C.TXT", "D.TXT"});
    // The selection has a gap, and the drag starts in its middle, so the removal has to follow the
    // dragged rows and not their positions.
    Select({rows[0], rows[1], rows[3]});
    testkit::AnswerNextDragOutside(testkit::DragOp::Move);
    DragRow(rows[1]);
    EXPECT_EQ(Cells(6), Strings{"C:\\C.TXT"});
    EXPECT_EQ(filesFound, 1);
    EXPECT_EQ(Title(), "1  files matching search pattern");
    EXPECT_EQ(PagePointer(), SPTR_ARROW);

    // Another completion of that drag finds its rows gone.
    WinSendMsg(resultsPage.hwnd, DM_DRAGFILECOMPLETE, MPFROMP("C:\\B.TXT"),
               MPFROMSHORT(DF_MOVE | DF_SUCCESSFUL));
    // Counting the same rows down a second time would change the 1 that was left after 4 less 3.
    EXPECT_EQ(filesFound, 1);
    EXPECT_EQ(Cells(6), Strings{"C:\\C.TXT"});
}

// ---- rename -------------------------------------------------------------------

TEST_F(ResultsActionsTest, RenameInPlace)
{
    struct Case
    {
        const char* typed;
        bool free;
    };
    // A new name that differs only in case is free: it is the file's own.
    for (const Case& c : {Case{"B.TXT", true}, Case{"a.txt", true}, Case{"C.TXT", false}})
    {
        SCOPED_TRACE(c.typed);
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        // The results of earlier rounds would make a name taken that has to be free in this one.
        fs::remove(Native("B.TXT"));
        fs::remove(Native("a.txt"));
        Make("C.TXT");
        const PRECORDCORE row = AddRow("A.TXT");
        WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
        ASSERT_EQ(CnrOpenEdit(cnr_, row, Column(0), CID_LEFTDVWND), 1);
        ASSERT_TRUE(testkit::WaitIdle());
        // The typed text replaces the whole old name, as no key moves the cursor first.
        ASSERT_TRUE(testkit::Type(c.typed));
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(renameActive, 0);
        if (c.free)
        {
            const std::string typed = c.typed;
            // For a.txt this holds too, because the native file system tells the two spellings
            // apart.
            EXPECT_FALSE(fs::exists(Native("A.TXT")));
            ASSERT_TRUE(fs::exists(Native(typed)));
            EXPECT_EQ(Cells(0), Strings{typed});
            EXPECT_EQ(Cells(6), Strings{"C:\\" + typed});
            // The name as typed is also kept in the file's attribute; a refused rename must leave
            // that attribute unset.
            EXPECT_EQ(LongName(Native(typed)), typed);
        }
        else
        {
            EXPECT_TRUE(fs::exists(Native("A.TXT")));
            // Make wrote "x" into the file, so the existing file was not overwritten by the one
            // being renamed.
            EXPECT_EQ(ReadText(Native("C.TXT")), "x");
            EXPECT_EQ(Cells(0), Strings{"A.TXT"});
            EXPECT_EQ(Cells(6), Strings{"C:\\A.TXT"});
            EXPECT_TRUE(LongName(Native("A.TXT")).empty());
            // The refusal is said, and the old name shown again.
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].id, 21u);
            EXPECT_EQ(boxes_[0].text.rfind("The file could not be renamed.", 0), 0u);
            // Emptied here so that the check after both branches means that no unexpected box
            // appeared.
            boxes_.clear();
        }
        EXPECT_TRUE(boxes_.empty());
        fs::remove(Native("A.TXT"));
    }
}

// ---- the look -------------------------------------------------------------------

TEST_F(ResultsActionsTest, PictureWithRows)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        // Page and notebook are created anew in each round, so that the windows are made under the
        // scale being pictured.
        DestroyLoadedWindow(resultsPage);
        WinDestroyWindow(notebook_);
        platform::gpi::SetDisplayScale(scale);
        LoadPage();
        CnrRemoveRecords(cnr_, nullptr, 0, TRUE);
        filesFound = 0;
        const std::vector<PRECORDCORE> rows =
            AddRows({"README.TXT", "NOTES.TXT", "MY DIR/LONGER NAME.DOC"});
        Select({rows[0], rows[2]});
        CnrSetEmphasis(cnr_, rows[2], CRA_CURSORED, TRUE);
        // Set by hand, because adding rows directly to the container does not write the title.
        SetTextProperty(cnr_, PROP_CNRTITLE, "3  files matching search pattern");
        WinSetFocus(HWND_DESKTOP, cnr_.hwnd);
        ASSERT_TRUE(testkit::WaitIdle());
        // Only the saving is checked. The picture is not compared with anything and is meant to be
        // looked at.
        EXPECT_TRUE(testkit::SavePicture(notebook_, testrun::PictureFolder() + "tandrel-results-x" +
                                                        std::to_string(scale) + ".png"));
    }
    // The scale is global to the program, so the former value is put back for the tests that
    // follow.
    platform::gpi::SetDisplayScale(displayScale);
}

} // namespace
