// Searches over trees that a user's disk may well hold: names no DOS name can
// hold, links that loop or lead nowhere, files that must never be opened, a
// folder of 100,000 entries and a tree deeper than any path limit. Every
// search ends, finds each file once and shows it as the file system names it.
#include "SearchSession.h"
#include "dos/Namespace.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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
    // The start path as the Search page keeps it, upper-cased, and the name as listed.
    const Names names = Column(0);
    const Names paths = Column(6);
    ASSERT_EQ(paths.size(), names.size());
    for (std::size_t row = 0; row < names.size(); ++row)
    {
        EXPECT_EQ(paths[row], "T:\\ODD\\" + names[row]);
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

} // namespace
