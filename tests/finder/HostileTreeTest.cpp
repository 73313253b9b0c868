// Searches over trees that a user's disk may well hold: names no DOS name can
// hold, links that loop or lead nowhere, files that must never be opened, a
// folder of 100,000 entries and a tree deeper than any path limit. Every
// search ends, finds each file once and shows it as the file system names it.
#include "SearchSession.h"
#include "dos/Namespace.h"
#include "pm/Paint.h"
#include "support/TestRun.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

class HostileTreeTest : public SearchSession
{
protected:
    // Searches the folder under T:\ and everything below it for every name.
    Names SearchAll(const std::string& folder)
    {
        StartProgram();
        return SearchFolder(folder);
    }

    // The same in the running program.
    Names SearchFolder(const std::string& folder)
    {
        AddPath(("t:\\" + folder).c_str(), true);
        TypePatterns("*");
        Go();
        return Sorted(Column(0));
    }

    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    // What a window of the program shows in a rectangle of its own, once drawn.
    std::vector<LONG> DrawnIn(HWND hwnd, const RECTL& rect)
    {
        EXPECT_TRUE(testkit::WaitIdle());
        EXPECT_TRUE(WinUpdateWindow(frame_));
        std::vector<LONG> pixels;
        for (LONG y = rect.yBottom; y < rect.yTop; ++y)
        {
            for (LONG x = rect.xLeft; x < rect.xRight; ++x)
            {
                POINTL at{x, y};
                WinMapWindowPoints(hwnd, frame_, &at, 1);
                const auto pixel = pm::BackingPixel(frame_, at.x, at.y);
                pixels.push_back(pixel ? LONG(*pixel & 0xFFFFFF) : -1);
            }
        }
        return pixels;
    }

    RECTL RectOf(PRECORDCORE row)
    {
        LONG x = 0, y = 0, width = 0, height = 0;
        CnrQueryRecordRect(cnr_, row, FALSE, CMA_TEXT, x, y, width, height);
        return RECTL{x, y, x + width, y + height};
    }

    // The row's name and path cells holding another name in the same folder.
    void ShowRowAs(PRECORDCORE row, const std::string& folder, const std::string& name)
    {
        CnrSetFieldString(cnr_, row, resultColumns[0], name.c_str());
        CnrSetFieldString(cnr_, row, resultColumns[6], (folder + name).c_str());
        CnrInvalidateRecords(cnr_, nullptr, 0, 0);
    }

    static Names DosForms(const Names& natives)
    {
        Names forms;
        for (const std::string& name : natives)
        {
            forms.push_back(dosfs::NativeNameToDos(name));
        }
        return Sorted(forms);
    }
};

TEST_F(HostileTreeTest, NamesNoDosNameCanHoldAreFoundOnceEach)
{
    const Names odd = {
        "new\nline.txt",   "tab\there.txt",
        " leading.txt",    "trailing.txt ",
        "back\\slash.txt", "co:lon.txt",
        "st*r.txt",        "qu?est.txt",
        "quo\"te.txt",     "le<ss.txt",
        "gr>eater.txt",    "pi|pe.txt",
        "bad\xff\xfe.txt", std::string(251, 'n') + ".txt",
        "Case.txt",        "CASE.TXT",
        "case.txt",
    };
    for (const std::string& name : odd)
    {
        Make("odd/" + name);
    }
    const Names found = SearchAll("odd");
    EXPECT_EQ(found, DosForms(odd));
    // The start path as the Search page keeps it, spelled as on the disk, and the name as listed.
    const Names names = Column(0);
    const Names paths = Column(6);
    ASSERT_EQ(paths.size(), names.size());
    for (std::size_t row = 0; row < names.size(); ++row)
    {
        EXPECT_EQ(paths[row], "T:\\odd\\" + names[row]);
    }
}

TEST_F(HostileTreeTest, LinksAreListedAndNeverFollowed)
{
    Make("links/real.txt");
    Make("links/sub/inner.txt");
    const std::string dir = Native("links");
    const std::pair<const char*, const char*> links[] = {
        {"up", ".."},           {"here", "."},    {"self", "self"},      {"gone", "nowhere"},
        {"tofile", "real.txt"}, {"todir", "sub"}, {"sub/back", "../.."},
    };
    for (const auto& [name, target] : links)
    {
        ASSERT_EQ(symlink(target, (dir + "/" + name).c_str()), 0) << name;
    }
    EXPECT_EQ(SearchAll("links"), Sorted({"back", "gone", "here", "inner.txt", "real.txt", "self",
                                          "todir", "tofile", "up"}));
}

TEST_F(HostileTreeTest, FilesThatMustNotBeOpenedAreListedWithoutOpeningThem)
{
    Make("special/plain.txt");
    const std::string dir = Native("special");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir + "/socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    Names expected = {"fifo", "plain.txt", "socket"};
    // A device node where the test may make one (as root): a copy of /dev/null.
    if (mknod((dir + "/device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    {
        expected.push_back("device");
    }
    Make("special/unreadable.txt");
    chmod(Native("special/unreadable.txt").c_str(), 0);
    expected.push_back("unreadable.txt");
    // A FIFO opened for reading would hold the search until a writer came.
    EXPECT_EQ(SearchAll("special"), Sorted(expected));
    close(listener);
}

// As root every folder and file can be read. The program then runs with the
// file-system identity of nobody, which its threads take from the thread
// that starts them; the test's own thread takes root's back at once.
class AsNobody
{
public:
    AsNobody()
    {
        if (geteuid() == 0)
        {
            setfsgid(kNobody);
            setfsuid(kNobody);
        }
    }
    ~AsNobody() { Undo(); }
    void Undo()
    {
        if (geteuid() == 0)
        {
            setfsuid(0);
            setfsgid(0);
        }
    }

private:
    static constexpr uid_t kNobody = 65534;
};

TEST_F(HostileTreeTest, FoldersAndFilesThatCannotBeReadAreSkippedOrListed)
{
    Make("shut/open.txt");
    Make("shut/secret.txt");
    Make("shut/locked/hidden.txt");
    Make("shut/listonly/named.txt");
    Make("shut/enteronly/unnamed.txt");
    // Folders on the way to the tree and the profile are open to others.
    for (const std::filesystem::path& folder :
         {Base(), Base() / "tree", Base() / "config", Base() / "config" / "tandrel"})
    {
        chmod(folder.c_str(), 0755);
    }
    chmod((Base() / "config" / "tandrel" / "user.ini").c_str(), 0644);
    chmod(Native("shut/secret.txt").c_str(), 0);
    chmod(Native("shut/locked").c_str(), 0);
    chmod(Native("shut/listonly").c_str(), 0444);
    chmod(Native("shut/enteronly").c_str(), 0111);
    {
        AsNobody nobody;
        StartProgram();
    }
    // A folder that cannot be read, one whose entries cannot be looked at and
    // one that cannot be listed give nothing; the file that cannot be read is
    // listed, since nothing of it is read.
    EXPECT_EQ(SearchFolder("shut"), Sorted({"open.txt", "secret.txt"}));
    std::lock_guard lock(mutex_);
    EXPECT_EQ(boxes_.size(), 1u) << "only the question about subfolders";
}

TEST_F(HostileTreeTest, AFolderOfAHundredThousandEntriesIsSearchedWhole)
{
    const std::string dir = Make("huge/");
    for (int index = 0; index < 100000; ++index)
    {
        const std::string path = dir + "/f" + std::to_string(index);
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << path;
        close(fd);
    }
    StartProgram();
    AddPath("t:\\huge", false);
    TypePatterns("*");
    Go();
    const Names found = Column(0);
    EXPECT_EQ(found.size(), 100000u);
    EXPECT_EQ(Title(), "100000  files matching search pattern");
}

// Another program empties the tree while it is searched: folders go between
// their listing and their search, files between their listing and their
// test. The search ends, reports nothing, and lists no file twice and none
// that was never there.
TEST_F(HostileTreeTest, FilesThatVanishWhileSearchedEndTheSearchQuietly)
{
    constexpr int kFolders = 200;
    constexpr int kFilesEach = 50;
    std::set<std::string> made;
    for (int folder = 0; folder < kFolders; ++folder)
    {
        for (int file = 0; file < kFilesEach; ++file)
        {
            const std::string relative =
                "going/d" + std::to_string(folder) + "/f" + std::to_string(file);
            Make(relative);
            made.insert("T:\\going\\d" + std::to_string(folder) + "\\f" + std::to_string(file));
        }
    }
    StartProgram();
    AddPath("t:\\going", true);
    TypePatterns("*");
    const std::size_t asked = [this]()
    {
        std::lock_guard lock(mutex_);
        return boxes_.size();
    }();
    std::atomic<bool> searched{false};
    std::thread remover(
        [&]()
        {
            // Folder by folder, from the last and from the first, as the search walks.
            for (int step = 0; step < kFolders / 2 && !searched; ++step)
            {
                for (const int folder : {kFolders - 1 - step, step})
                {
                    std::filesystem::remove_all(Native("going/d" + std::to_string(folder)));
                }
            }
        });
    Go();
    searched = true;
    remover.join();

    const Names paths = Column(6);
    const std::set<std::string> listed(paths.begin(), paths.end());
    EXPECT_EQ(listed.size(), paths.size()) << "a file was listed twice";
    for (const std::string& path : listed)
    {
        EXPECT_TRUE(made.count(path) == 1) << path;
    }
    std::lock_guard lock(mutex_);
    EXPECT_EQ(boxes_.size(), asked) << boxes_.back();
    if (!paths.empty())
    {
        EXPECT_EQ(Title(), std::to_string(paths.size()) + "  files matching search pattern");
    }
}

TEST_F(HostileTreeTest, ATreeDeeperThanAnyPathLimitIsSearchedToItsBottom)
{
    // Made a level at a time through descriptors: the whole path is beyond PATH_MAX.
    int at = open(Make("deep/").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    for (int level = 0; level < 1000; ++level)
    {
        ASSERT_EQ(mkdirat(at, "level", 0755), 0) << level;
        const int next = openat(at, "level", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0) << level;
        close(at);
        at = next;
    }
    const int file = openat(at, "bottom.txt", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    close(file);
    close(at);

    EXPECT_EQ(SearchAll("deep"), Names{"bottom.txt"});
    const Names paths = Column(6);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_GT(paths[0].size(), 4096u);
    EXPECT_EQ(paths[0].substr(paths[0].size() - 17), "\\level\\bottom.txt");
}

// What a user may type as a start path. Only folders that exist go into the
// list, the rest say so and add nothing; what goes in never leads off its
// drive.
TEST_F(HostileTreeTest, StartPathsAreFoldersOfTheirDriveOrRefused)
{
    Make("top.txt");
    Make("here/a.txt");
    StartProgram();
    const HWND list = searchsession::OnSearchPage(3028);
    const auto Items = [&]()
    {
        Names items;
        const SHORT count = SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
        for (SHORT index = 0; index < count; ++index)
        {
            char text[300] = "";
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
            items.emplace_back(text);
        }
        return items;
    };
    const auto Enter = [&](const std::string& typed)
    {
        WinSendMsg(list, LM_DELETEALL, 0, 0);
        const HWND field = searchsession::OnSearchPage(searchsession::kEntry);
        WinSetWindowText(field, "");
        searchsession::ClickOn(field);
        ASSERT_TRUE(testkit::Type(typed.c_str()));
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
    };
    answer_ = MBID_NO; // no subfolders
    const std::string tooLong = "t:\\" + std::string(1020, 'x');
    for (const std::string& typed :
         {std::string("q:\\nowhere"), std::string("here"), std::string("t:\\here   "),
          std::string("t:\\nope"), std::string("\\\\server\\share"), tooLong})
    {
        SCOPED_TRACE(typed.substr(0, 40));
        Enter(typed);
        const Names items = Items();
        EXPECT_TRUE(items.empty()) << items.front();
        EXPECT_EQ(StatusOf(kSearchPageIndex), "Path does not exist!");
    }
    struct Accepted
    {
        const char* typed;
        const char* item;
        const char* found; // the Full Path of the one file found
    };
    const Accepted accepted[] = {
        {"t:", "- T:\\", "T:\\top.txt"},
        {"t:..", "- T:\\", "T:\\top.txt"},
        {"t:\\..", "- T:\\", "T:\\top.txt"},
        {"t:\\here\\..\\..", "- T:\\", "T:\\top.txt"},
    };
    for (const Accepted& a : accepted)
    {
        SCOPED_TRACE(a.typed);
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), 0);
        Enter(a.typed);
        EXPECT_EQ(Items(), Names{a.item});
        TypePatterns("*");
        Go();
        EXPECT_EQ(Column(6), Names{a.found});
    }
}

// What a user may type as patterns: nothing, bars alone, blanks, as many as
// the field holds (256 characters: 300 patterns are cut there).
TEST_F(HostileTreeTest, PatternsOfEveryShapeEndTheSearch)
{
    Make("pat/a.txt");
    Make("pat/sub/b.doc");
    StartProgram();
    AddPath("t:\\pat", true);
    std::string fifty;
    for (int index = 0; index < 49; ++index)
    {
        fifty += "*.X" + std::to_string(index % 10) + "|";
    }
    fifty += "*.TXT";
    std::string threeHundred;
    for (int index = 0; index < 300; ++index)
    {
        threeHundred += "*.TXT|";
    }
    struct Case
    {
        std::string patterns;
        std::size_t rows;
    };
    const Case cases[] = {
        {"", 0}, {"|", 0}, {"||", 0}, {" ", 0}, {fifty, 1}, {threeHundred, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.patterns.substr(0, 20));
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), 0);
        const HWND combo = searchsession::OnSearchPage(searchsession::kPatterns);
        WinSetWindowText(combo, c.patterns.c_str());
        EXPECT_LE(WinQueryWindowTextLength(combo), 256);
        Go();
        EXPECT_EQ(Column(0).size(), c.rows);
        EXPECT_EQ(StatusOf(kSearchPageIndex), c.rows == 0 ? "No matching files found." : "");
    }
}

// Names drawn as a user reads them on the Results page and in the start-path
// list: the characters a DOS name cannot hold as themselves, a line end as a
// mark instead of the end of the name, an override as a mark that turns
// nothing round. Each row looks as its readable name does and unlike the
// names it could pass for.
TEST_F(HostileTreeTest, NamesAreDrawnAsTheyReadAndNoneLooksLikeAnother)
{
    struct Case
    {
        std::string native;
        std::string readable; // empty: none in plain characters
        Names imitated;
    };
    const Case cases[] = {
        {"meeting 10:30.txt", "meeting 10:30.txt", {"meeting 1030.txt"}},
        {"new\nline.txt", "new\u240Aline.txt", {"new", "newline.txt"}},
        {"report\u202Efdp.exe", "", {"reportexe.pdf", "reportfdp.exe"}},
    };
    Names natives;
    for (const Case& c : cases)
    {
        Make("drawn/10:30 notes/" + c.native);
        natives.push_back(c.native);
    }
    StartProgram();
    answer_ = MBID_YES;
    EXPECT_EQ(testkit::DropFiles(searchPage.hwnd, 5, 5, {Native("drawn/10:30 notes")}),
              testkit::DragOp::Move);
    ASSERT_TRUE(testkit::WaitIdle());
    TypePatterns("*");
    Go();
    ASSERT_EQ(Sorted(Column(0)), DosForms(natives));
    ASSERT_EQ(TopPage(), notebookPageIds[kResultsPageIndex]);
    ASSERT_TRUE(
        testkit::SavePicture(notebook_, testrun::PictureFolder() + "tandrel-results-names-x1.png"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.native);
        const std::string dosName = dosfs::NativeNameToDos(c.native);
        const PRECORDCORE row = RowNamed(dosName);
        ASSERT_NE(row, nullptr);
        const std::string path = CnrGetFieldString(cnr_, row, resultColumns[6]).Text();
        ASSERT_EQ(path.substr(path.size() - dosName.size()), dosName);
        const std::string folder = path.substr(0, path.size() - dosName.size());
        const RECTL rect = RectOf(row);
        const std::vector<LONG> drawn = DrawnIn(cnr_.hwnd, rect);
        if (!c.readable.empty())
        {
            ShowRowAs(row, folder, c.readable);
            EXPECT_EQ(DrawnIn(cnr_.hwnd, rect), drawn);
        }
        for (const std::string& imitated : c.imitated)
        {
            ShowRowAs(row, folder, imitated);
            EXPECT_NE(DrawnIn(cnr_.hwnd, rect), drawn) << imitated;
        }
        ShowRowAs(row, folder, dosName);
    }

    // The dropped folder in the start-path list.
    WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[kSearchPageIndex]), MPVOID);
    const HWND list = searchsession::OnSearchPage(3028);
    char text[300] = "";
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof text), MPFROMP(text));
    const std::string item = text;
    const std::size_t colon = item.find("\uF03A");
    ASSERT_NE(colon, std::string::npos) << item;
    const auto showItem = [&](const std::string& shown)
    { WinSendMsg(list, LM_SETITEMTEXT, MPFROMSHORT(0), MPFROMP(shown.c_str())); };
    RECTL all{};
    WinQueryWindowRect(list, &all);
    const std::vector<LONG> drawn = DrawnIn(list, all);
    showItem(std::string(item).replace(colon, 3, ":"));
    EXPECT_EQ(DrawnIn(list, all), drawn);
    showItem(std::string(item).replace(colon, 3, ""));
    EXPECT_NE(DrawnIn(list, all), drawn);
    showItem(item);
    ASSERT_TRUE(testkit::SavePicture(notebook_,
                                     testrun::PictureFolder() + "tandrel-startpaths-names-x1.png"));
}

} // namespace
