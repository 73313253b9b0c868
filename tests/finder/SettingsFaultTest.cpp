// The settings file under faults, as the user meets them: a damaged or
// unreadable profile, a folder that cannot be written, a full disk, two
// instances closing at once. Whatever the file, the program starts with what
// it can read, closes with its usual exit code, and never loses a file it
// found.
#include "PageControls.h"
#include "ProgramFixture.h"
#include "StoredSettings.h"
#include "finder/PreferencesPage.h"
#include "finder/SearchPage.h"
#include "foundation/Profile.h"
#include "prf/ProfileFormat.h"
#include "support/ScratchMount.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr char kApp[] = "Tandrel";

// What a second instance of the program is told through its environment.
constexpr char kPeerRole[] = "TANDREL_TEST_PEER_ROLE";
constexpr char kPeerConfigHome[] = "TANDREL_TEST_PEER_CONFIG_HOME";
constexpr char kPeerReadyFd[] = "TANDREL_TEST_PEER_READY_FD";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix))
        {
            names.push_back(name);
        }
    }
    return names;
}

// The program's keys in the user profile, sorted.
std::vector<std::string> SortedKeys()
{
    const String list = ProfileKeyList(HINI_USERPROFILE, kApp);
    std::vector<std::string> keys;
    if (list.Text() != nullptr)
    {
        std::istringstream names(list.Text());
        for (std::string name; std::getline(names, name, '\t');)
        {
            keys.push_back(name);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

using pagecontrols::Checked;
using pagecontrols::ClickOn;
using pagecontrols::OnPreferencesPage;
using pagecontrols::RetypePreference;
using pagecontrols::SetCheck;
using pagecontrols::StartPaths;
using pagecontrols::TextOf;

// The settings a user changes on the Preferences page, and the bytes the
// profile then holds under each key; keys left out keep their defaults.
struct SettingsChange
{
    bool skipCD;
    bool skipNet;
    const char* editor;
    USHORT priorityButton;
    USHORT dateButton;
    std::map<std::string, Bytes> stored;
};

const std::map<std::string, Bytes>& DefaultBytes()
{
    static const std::map<std::string, Bytes> defaults = {
        {"AllDrvsOnInit", {1, 0}},       {"SkipCDDrvs", {0, 0}},
        {"SkipNetDrvs", {1, 0}},         {"Editor", {'E', '.', 'E', 'X', 'E', 0}},
        {"EditorPrefix", {0}},           {"EditorSuffix", {0}},
        {"EditorPrefixPerFile", {0, 0}}, {"EditorSuffixPerFile", {0, 0}},
        {"EditorMultiFile", {0, 0}},     {"DateStyle", {0, 0}},
        {"ThreadPriority", {1, 0}},
    };
    return defaults;
}

const SettingsChange kDefaults{false, true, "E.EXE", kRegular, kDayFirst, {}};

// Two changes that differ in every key they touch.
const SettingsChange kChanges[] = {
    {true,
     true,
     "C:\\TOOLS\\VI.EXE",
     kRegular,
     kDayFirst,
     {{"SkipCDDrvs", {1, 0}},
      {"Editor",
       {'C', ':', '\\', 'T', 'O', 'O', 'L', 'S', '\\', 'V', 'I', '.', 'E', 'X', 'E', 0}}}},
    {false,
     false,
     "E.EXE",
     kIdleTime,
     kMonthFirst,
     {{"SkipNetDrvs", {0, 0}}, {"ThreadPriority", {0, 0}}, {"DateStyle", {1, 0}}}},
};

Bytes ExpectedBytes(const SettingsChange& change, const std::string& key)
{
    const auto found = change.stored.find(key);
    return found != change.stored.end() ? found->second : DefaultBytes().at(key);
}

class SettingsFaultTest : public ProgramFixture
{
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        MapDrives();
    }

    void TearDown() override
    {
        if (program_.joinable())
        {
            WinPostMsg(frame_, WM_CLOSE, MPVOID, MPVOID);
            program_.join();
        }
        mount_.Unmount();
        ProgramFixture::TearDown();
    }

    // T: the tree, U: the test program's folder with the message file. The
    // profile is left alone: whatever a test puts there is what the program
    // meets first.
    void MapDrives()
    {
        const std::string self = fs::read_symlink("/proc/self/exe").parent_path();
        WriteDriveFile("T: " + Native("") + "\nU: " + self + "\n");
    }

    // Points the configuration folder elsewhere; the drives are then the
    // default ones unless MapDrives writes a map there.
    void UseConfigHome(const fs::path& home)
    {
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        dosfs::ReloadDrives();
    }

    static std::string Folder() { return ConfigDirectory(); }
    static std::string Profile() { return Folder() + "/user.ini"; }
    static std::vector<std::string> SetAside()
    {
        return NamesStartingWith(Folder(), "user.ini.damaged-");
    }
    static std::vector<std::string> Temporaries()
    {
        return NamesStartingWith(Folder(), "user.ini.tmp-");
    }

    void TurnTo(int index)
    {
        WinSendMsg(notebook_, BKM_TURNTOPAGE, MPFROMLONG(notebookPageIds[index]), MPVOID);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_EQ(TopPage(), notebookPageIds[index]);
    }

    void Change(const SettingsChange& change)
    {
        TurnTo(kPreferencesPageIndex);
        SetCheck(kSkipCD, change.skipCD);
        SetCheck(kSkipNet, change.skipNet);
        RetypePreference(kEditor, change.editor);
        ClickOn(OnPreferencesPage(change.priorityButton));
        ClickOn(OnPreferencesPage(change.dateButton));
    }

    // What the pages show of the settings. With the drives of MapDrives the
    // Search page's start paths show All Drives at start too.
    void ExpectShown(const SettingsChange& expected, bool ownDrives = true)
    {
        TurnTo(kPreferencesPageIndex);
        EXPECT_TRUE(Checked(OnPreferencesPage(kAllDrives)));
        EXPECT_EQ(Checked(OnPreferencesPage(kSkipCD)), expected.skipCD);
        EXPECT_EQ(Checked(OnPreferencesPage(kSkipNet)), expected.skipNet);
        EXPECT_EQ(TextOf(OnPreferencesPage(kEditor)), expected.editor);
        for (USHORT id : {kIdleTime, kRegular, kTimeCritical})
        {
            EXPECT_EQ(Checked(OnPreferencesPage(id)), id == expected.priorityButton) << id;
        }
        for (USHORT id : {kDayFirst, kMonthFirst})
        {
            EXPECT_EQ(Checked(OnPreferencesPage(id)), id == expected.dateButton) << id;
        }
        TurnTo(kSearchPageIndex);
        if (ownDrives)
        {
            EXPECT_EQ(StartPaths(), (std::vector<std::string>{"+ T:\\", "+ U:\\"}));
        }
    }

    void ExpectStored(const SettingsChange& change)
    {
        for (const auto& [key, bytes] : DefaultBytes())
        {
            EXPECT_EQ(StoredSetting(key.c_str()), ExpectedBytes(change, key)) << key;
        }
    }

    // One run: what it shows first, then the change, then the close.
    void RunAndChange(const SettingsChange& shown, const SettingsChange& change,
                      bool ownDrives = true)
    {
        Start();
        ExpectShown(shown, ownDrives);
        Change(change);
        EXPECT_EQ(Close(), 0);
    }

    ScratchMount mount_;
};

// The file the program meets at start, made from a profile it saved.
struct Damage
{
    const char* what;
    std::function<std::string(const std::string& saved)> bytes;
    bool setAside; // false: the file is still a profile
    SettingsChange shown = kDefaults;
};

// A key file cut where a line ends is a profile of the lines before the cut.
const SettingsChange kOnlySkipCD{true,     true,      "E.EXE",
                                 kRegular, kDayFirst, {{"SkipCDDrvs", {1, 0}}}};

std::string CutInside(const std::string& saved, const std::string& text, std::size_t keep)
{
    const std::size_t at = saved.find(text);
    return at == std::string::npos ? saved : saved.substr(0, at + keep);
}

TEST_F(SettingsFaultTest, ADamagedProfileIsSetAsideAndTheNextCloseSavesAGoodOne)
{
    RunAndChange(kDefaults, kChanges[0]);
    const std::string saved = ReadBytes(Profile());
    ASSERT_NE(saved.find("Editor=text:C:\\\\TOOLS"), std::string::npos) << saved;

    const Damage cases[] = {
        {"garbage text", [](const std::string&) { return "this is no profile at all\n"s; }, true},
        {"a half-written line",
         [](const std::string&) { return "[Tandrel]\nSkipCDDrvs=hex:0100\nEditorSuff"s; }, true},
        {"binary junk",
         [](const std::string&)
         {
             return "\x7f"
                    "ELF\x02\x01\x01\0\0\xff\xfe"s;
         },
         true},
        {"cut in the group line", [](const std::string& s) { return CutInside(s, "[Tandrel]", 4); },
         true},
        {"cut in a key name", [](const std::string& s) { return CutInside(s, "SkipNetDrvs=", 6); },
         true},
        {"cut between two hex digits",
         [](const std::string& s) { return CutInside(s, "SkipCDDrvs=hex:", 16); }, true},
        {"cut after an escaping backslash",
         [](const std::string& s) { return CutInside(s, "Editor=text:C:\\", 15); }, true},
        {"an empty file", [](const std::string&) { return ""s; }, false},
        {"cut at a line end", [](const std::string& s) { return CutInside(s, "SkipNetDrvs=", 0); },
         false, kOnlySkipCD},
    };
    for (const Damage& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const std::string& name : SetAside())
        {
            fs::remove(Folder() + "/" + name);
        }
        const std::string damaged = c.bytes(saved);
        ASSERT_NE(damaged, saved);
        WriteBytes(Profile(), damaged);

        Start();
        ExpectShown(c.shown);
        const std::vector<std::string> aside = SetAside();
        ASSERT_EQ(aside.size(), c.setAside ? 1u : 0u);
        if (c.setAside)
        {
            EXPECT_EQ(ReadBytes(Folder() + "/" + aside[0]), damaged) << "kept byte for byte";
        }
        Change(kChanges[1]);
        EXPECT_EQ(Close(), 0);

        EXPECT_TRUE(prf::ParseDocument(ReadBytes(Profile()))) << ReadBytes(Profile());
        ExpectStored(kChanges[1]);
        EXPECT_EQ(SetAside(), aside) << "the saved profile is not set aside again";
        EXPECT_TRUE(Temporaries().empty());
        Start();
        ExpectShown(kChanges[1]);
        EXPECT_EQ(Close(), 0);
    }
}

// Root reads whatever the mode bits say, so the profile is made unreadable
// by what stands at its path.
struct Unreadable
{
    const char* what;
    std::function<bool(const std::string& path)> make;
    std::function<bool(const std::string& path)> stillThere;
};

TEST_F(SettingsFaultTest, AnUnreadableProfileGivesTheDefaultsAndIsLeftAsItWas)
{
    const Unreadable cases[] = {
        {"a folder", [](const std::string& p) { return fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)); }},
        {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
         [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"a link to itself",
         [](const std::string& p) { return symlink("user.ini", p.c_str()) == 0; },
         [](const std::string& p)
         { return fs::is_symlink(fs::symlink_status(p)) && fs::read_symlink(p) == "user.ini"; }},
    };
    for (const Unreadable& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make(Profile()));
        ULONG size = 0;
        ASSERT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, kApp, nullptr, &size));

        RunAndChange(kDefaults, kChanges[0]);
        EXPECT_TRUE(c.stillThere(Profile()));
        EXPECT_TRUE(SetAside().empty());
        EXPECT_TRUE(Temporaries().empty());

        std::error_code error;
        fs::remove_all(Profile(), error);
    }
}

// What stands where the configuration folder should be, and whether the
// close can save there. Preparing reports false when the condition cannot be
// made here (mounting needs the right to mount).
struct FolderFault
{
    const char* what;
    std::function<bool(const fs::path& home)> prepare;
    bool saves;
};

TEST_F(SettingsFaultTest, AFolderThatCannotBeWrittenKeepsWhatItHoldsAndAMissingOneIsMade)
{
    const FolderFault cases[] = {
        {"below a regular file",
         [this](const fs::path& home)
         {
             fs::create_directories(home);
             WriteBytes(home / "file", "not a folder");
             UseConfigHome(home / "file" / "config");
             return true;
         },
         false},
        {"on a read-only file system",
         [this](const fs::path& home)
         {
             UseConfigHome(home);
             fs::create_directories(Folder());
             if (!mount_.Mount(Folder(), "1m"))
             {
                 return false;
             }
             MapDrives();
             // written by hand: a profile call would keep the file open for
             // writing, and a file system with writers cannot turn read-only
             prf::Document other;
             other.Set("Other", "Key", "\x07\x00"s);
             WriteBytes(Profile(), prf::FormatDocument(other));
             EXPECT_TRUE(mount_.MakeReadOnly()) << mount_.Error();
             return true;
         },
         false},
        {"missing",
         [this](const fs::path& home)
         {
             UseConfigHome(home / "not" / "yet");
             return true;
         },
         true},
    };
    std::string notMade;
    int n = 0;
    for (const FolderFault& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.prepare(Base() / ("case-" + std::to_string(++n))))
        {
            notMade += std::string(notMade.empty() ? "" : ", ") + c.what + ": " + mount_.Error();
            continue;
        }
        const bool ownDrives = fs::exists(Folder() + "/drives");
        const bool hadFolder = fs::exists(Folder());
        const std::string before = ReadBytes(Profile());

        RunAndChange(kDefaults, kChanges[0], ownDrives);
        if (c.saves)
        {
            EXPECT_TRUE(fs::is_directory(Folder())) << "the close made the folder";
            EXPECT_EQ(fs::status(Folder()).permissions(), fs::perms::owner_all);
            ExpectStored(kChanges[0]);
            Start();
            ExpectShown(kChanges[0], ownDrives);
            EXPECT_EQ(Close(), 0);
        }
        else
        {
            EXPECT_EQ(fs::exists(Folder()), hadFolder);
            EXPECT_EQ(ReadBytes(Profile()), before) << "left byte for byte";
            EXPECT_TRUE(Temporaries().empty());
            Start();
            ExpectShown(kDefaults, ownDrives);
            EXPECT_EQ(Close(), 0);
        }
        mount_.Unmount();
    }
    if (!notMade.empty())
    {
        GTEST_SKIP() << "cannot make " << notMade;
    }
}

TEST_F(SettingsFaultTest, AFullDiskAtCloseKeepsTheOldProfileAndTheNextCloseSaves)
{
    if (!mount_.Mount(Folder(), "1m"))
    {
        GTEST_SKIP() << "cannot mount a tmpfs for the profile: " << mount_.Error();
    }
    MapDrives();
    RunAndChange(kDefaults, kChanges[0]);
    const std::string before = ReadBytes(Profile());
    const std::string fill = Folder() + "/filler";
    ASSERT_TRUE(mount_.Fill(fill));

    RunAndChange(kChanges[0], kChanges[1]);
    EXPECT_EQ(ReadBytes(Profile()), before) << "the old profile is intact";
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_TRUE(SetAside().empty());

    fs::remove(fill);
    RunAndChange(kChanges[0], kChanges[1]);
    ExpectStored(kChanges[1]);
    EXPECT_TRUE(Temporaries().empty());
}

// One of the instances of AppsClosingAtOnceKeepEveryKey, run as a child: it
// changes its settings, reports that it is ready, and closes when it is told
// to quit (as at the end of a desktop session).
TEST_F(SettingsFaultTest, DISABLED_OneOfTwoInstances)
{
    const char* role = std::getenv(kPeerRole);
    const char* home = std::getenv(kPeerConfigHome);
    const char* ready = std::getenv(kPeerReadyFd);
    if (role == nullptr || home == nullptr || ready == nullptr)
    {
        GTEST_SKIP() << "only run by the test of two instances";
    }
    UseConfigHome(home);
    Start();
    Change(kChanges[std::atoi(role) % 2]);
    const char byte = 'r';
    ASSERT_EQ(write(std::atoi(ready), &byte, 1), 1);
    EXPECT_EQ(Join(), 0);
}

// Runs the test program again as one instance of the program.
pid_t StartInstance(int role, const std::string& home, int readyFd)
{
    const std::string self = fs::read_symlink("/proc/self/exe");
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
    {
        environment.emplace_back(*e);
    }
    environment.push_back(kPeerRole + "="s + std::to_string(role));
    environment.push_back(kPeerConfigHome + "="s + home);
    environment.push_back(kPeerReadyFd + "="s + std::to_string(readyFd));
    std::vector<std::string> arguments = {
        self, "--gtest_filter=SettingsFaultTest.DISABLED_OneOfTwoInstances",
        "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (std::string& a : arguments)
    {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
    {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execve(self.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

// Waits for the children to end; kills those still running at the deadline.
std::vector<int> WaitForAll(const std::vector<pid_t>& children, int seconds)
{
    std::vector<int> statuses(children.size(), -1);
    std::size_t left = children.size();
    for (int tenths = 0; left > 0 && tenths < seconds * 10; ++tenths)
    {
        for (std::size_t i = 0; i < children.size(); ++i)
        {
            int status = 0;
            if (statuses[i] == -1 && waitpid(children[i], &status, WNOHANG) == children[i])
            {
                statuses[i] = status;
                --left;
            }
        }
        if (left > 0)
        {
            usleep(100000);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        if (statuses[i] == -1)
        {
            kill(children[i], SIGKILL);
            waitpid(children[i], nullptr, 0);
        }
    }
    return statuses;
}

// Reads one byte from each child; false when one did not report in time.
bool AllReady(int fd, std::size_t count, int seconds)
{
    for (std::size_t got = 0; got < count;)
    {
        pollfd readable{fd, POLLIN, 0};
        char byte = 0;
        if (poll(&readable, 1, seconds * 1000) <= 0 || read(fd, &byte, 1) != 1)
        {
            return false;
        }
        ++got;
    }
    return true;
}

TEST_F(SettingsFaultTest, TwoInstancesClosingAtOnceKeepEveryKeyAndTheForeignOnes)
{
    // The keys one instance leaves behind.
    UseConfigHome(Base() / "alone");
    MapDrives();
    Start();
    EXPECT_EQ(Close(), 0);
    const std::vector<std::string> programKeys = SortedKeys();
    ASSERT_NE(std::find(programKeys.begin(), programKeys.end(), "DLGMain"s), programKeys.end());

    const fs::path home = Base() / "shared";
    UseConfigHome(home);
    MapDrives();
    const std::string binary = "\x01\x00\x02\xff"s;
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Other App", "Binary",
                                    const_cast<char*>(binary.data()), binary.size()));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Other App", "Text", "kept"));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int role = 0; role < 2; ++role)
    {
        const pid_t child = StartInstance(role, home, ready[1]);
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    close(ready[1]);
    const bool allReady = AllReady(ready[0], children.size(), 60);
    close(ready[0]);
    for (pid_t child : children)
    {
        kill(child, SIGTERM);
    }
    const std::vector<int> statuses = WaitForAll(children, 60);
    ASSERT_TRUE(allReady) << "an instance did not start";
    for (int status : statuses)
    {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    EXPECT_TRUE(prf::ParseDocument(ReadBytes(Profile()))) << "the file is whole";
    EXPECT_TRUE(SetAside().empty());
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_EQ(SortedKeys(), programKeys) << "every key of the program";
    for (const auto& [key, bytes] : DefaultBytes())
    {
        const Bytes stored = StoredSetting(key.c_str());
        EXPECT_TRUE(stored == ExpectedBytes(kChanges[0], key) ||
                    stored == ExpectedBytes(kChanges[1], key))
            << key << " holds what neither instance saved";
    }
    char text[16] = "";
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "Other App", "Text", "", text, sizeof text),
              5u);
    EXPECT_STREQ(text, "kept");
    Bytes other(16);
    ULONG size = other.size();
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "Other App", "Binary", other.data(), &size));
    EXPECT_EQ(std::string(other.begin(), other.begin() + size), binary);
}

} // namespace
