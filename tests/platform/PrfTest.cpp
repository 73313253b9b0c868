#include "ProfileFixture.h"
#include "dos/Namespace.h"
#include "platform/errors.h"
#include "support/ScratchMount.h"

#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace std::string_literals;
using namespace profiletest;

namespace
{

using PrfTest = ProfileTest;

TEST_F(PrfTest, TheUserProfileIsMadeOnTheFirstWriteInAPrivateFolder)
{
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "Key"));
    EXPECT_FALSE(std::filesystem::exists(Folder())) << "reading made the folder";

    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "value\0"s));
    struct stat folder;
    ASSERT_EQ(stat(Folder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(UserFile()));
    EXPECT_FALSE(std::filesystem::exists(SystemFile()));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "value\0"s);
}

TEST_F(PrfTest, TheFileShowsTextAsTextAndOtherBytesAsHex)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Settings", "Editor", "E.EXE\0"s));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Settings", "MultiFile", "\0\0"s));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Settings", "AllDrives", "\x01\x00"s));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Settings", "Prefix", "\0"s));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Odd [names]", "a=b", "x\0"s));
    const std::string text = ReadText(UserFile());
    EXPECT_NE(text.find("[Settings]\n"
                        "Editor=text:E.EXE\\0\n"
                        "MultiFile=hex:0000\n"
                        "AllDrives=hex:0100\n"
                        "Prefix=hex:00\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Odd \\x5bnames\\x5d]\na\\x3db=text:x\\0\n"), std::string::npos) << text;
}

struct Entry
{
    std::string app;
    std::string key;
    std::string bytes;
};

std::vector<Entry> AwkwardEntries()
{
    const std::string names[] = {
        "A",  "a=b", "[x]",        "x]",   "#hash",  " lead",  "trail ", "new\nline",
        "\r", "\t",  "\xff\xfe",   "\xc3", "Größe",  "\\x41",  "A\\",    "key[de]",
        "=",  "[",   ";semicolon", "\x7f", "text:x", "hex:00",
    };
    const std::string values[] = {
        "E.EXE\0"s, "\0"s,      "\0\0"s,    "\x01\x00"s, "a\0bc\0"s, "back\\slash"s,
        "\\0"s,     "\\x41"s,   "tab\t\n"s, "  "s,       " x "s,     "\xff\xfe\xfd"s,
        "\xc3"s,    "Grüße\0"s, "\r"s,      "=\0"s,      "[a]"s,     "#c"s,
    };
    std::vector<Entry> entries;
    for (const std::string& name : names)
    {
        entries.push_back({name, "Key", "as application"});
        entries.push_back({"Keys", name, "as key"});
    }
    int n = 0;
    for (const std::string& value : values)
    {
        entries.push_back({"Values", "V" + std::to_string(n++), value});
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
    {
        all.push_back(static_cast<char>(b));
    }
    entries.push_back({"Values", "All", all});
    return entries;
}

// Read back from a copy of the file, which this process has never read, so
// the bytes come from the text and not from a cache.
TEST_F(PrfTest, NamesAndValuesSurviveTheFileByteForByte)
{
    const std::string original = OtherFile("original.ini");
    const HINI writer = PrfOpenProfile(0, original.c_str());
    ASSERT_NE(writer, 0u);
    const std::vector<Entry> entries = AwkwardEntries();
    for (const Entry& e : entries)
    {
        ASSERT_TRUE(Put(writer, e.app.c_str(), e.key.c_str(), e.bytes)) << e.app << "/" << e.key;
    }
    EXPECT_TRUE(PrfCloseProfile(writer));

    const std::string copy = OtherFile("copy.ini");
    std::filesystem::copy_file(original, copy);
    const HINI reader = PrfOpenProfile(0, copy.c_str());
    ASSERT_NE(reader, 0u);
    for (const Entry& e : entries)
    {
        EXPECT_EQ(Get(reader, e.app.c_str(), e.key.c_str()), e.bytes) << e.app << "/" << e.key;
    }
    EXPECT_TRUE(NamesStartingWith(root_, "copy.ini.damaged").empty());
    EXPECT_TRUE(PrfCloseProfile(reader));
}

TEST_F(PrfTest, ListsHoldTheNamesInTheOrderOfTheFile)
{
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, nullptr, nullptr, &size));
    EXPECT_EQ(size, 1u) << "an empty profile lists no applications";
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", nullptr, &size));

    ASSERT_TRUE(Put(HINI_USERPROFILE, "Second", "x", "1"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "First", "C", "1"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "First", "A", "1"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "First", "B", "1"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "First", "A", "2")); // a changed key keeps its place
    EXPECT_EQ(Get(HINI_USERPROFILE, "First", nullptr), "C\0A\0B\0\0"s);
    EXPECT_EQ(Get(HINI_USERPROFILE, nullptr, nullptr), "Second\0First\0\0"s);
    EXPECT_EQ(Get(HINI_USERPROFILE, nullptr, "ignored"), "Second\0First\0\0"s);

    char buffer[32];
    EXPECT_EQ(
        PrfQueryProfileString(HINI_USERPROFILE, "First", nullptr, "default", buffer, sizeof buffer),
        7u);
    EXPECT_EQ(std::string(buffer, 7), "C\0A\0B\0\0"s);
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "Missing", nullptr, "default", buffer,
                                    sizeof buffer),
              0u)
        << "a list never gives the default";

    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "Second", "x", nullptr, 0));
    EXPECT_EQ(Get(HINI_USERPROFILE, nullptr, nullptr), "First\0\0"s)
        << "the application went with its last key";
}

TEST_F(PrfTest, WritingNothingRemovesAKeyAndNoKeyRemovesTheApplication)
{
    const std::string one = "1";
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "A", one));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "B", one));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "C", one));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Other", "A", one));

    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "A", nullptr, 5));
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "B", const_cast<char*>("x"), 0));
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "C", nullptr));
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", nullptr));
    EXPECT_TRUE(Get(HINI_USERPROFILE, "Other", "A"));

    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "A", one));
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", nullptr, nullptr, 0));
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "A"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "A", one));
    EXPECT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", nullptr, "ignored"));
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "A"));

    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "Missing", nullptr, 0))
        << "nothing to remove is no failure";
    EXPECT_TRUE(Get(HINI_USERPROFILE, "Other", "A"));
}

TEST_F(PrfTest, RemovingFromAProfileThatIsNotThereMakesNothing)
{
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", "Key", nullptr, 0));
    EXPECT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "App", nullptr, nullptr, 0));
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(PrfTest, BadNamesAndHandlesAreRefused)
{
    const HINI stale = 0x12345678;
    ULONG size = 0;
    char buffer[8] = "keep";
    const struct
    {
        HINI hini;
        const char* app;
        const char* key;
    } writes[] = {
        {HINI_USERPROFILE, nullptr, "Key"},
        {HINI_USERPROFILE, "", "Key"},
        {HINI_USERPROFILE, "App", ""},
        {stale, "App", "Key"},
    };
    for (const auto& w : writes)
    {
        EXPECT_FALSE(Put(w.hini, w.app, w.key, "x"));
        EXPECT_FALSE(PrfWriteProfileString(w.hini, w.app, w.key, "x"));
    }
    EXPECT_FALSE(PrfQueryProfileSize(stale, "App", "Key", &size));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App", "Key", nullptr));
    EXPECT_FALSE(PrfQueryProfileData(stale, nullptr, nullptr, buffer, &size));
    EXPECT_EQ(PrfQueryProfileString(stale, "App", "Key", "default", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(PrfQueryProfileInt(stale, "App", "Key", 17), 17);
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(PrfTest, ATooSmallBufferGetsWhatFitsAndTheCallFails)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "E.EXE\0"s));
    char buffer[8] = {};
    ULONG cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "App", "Key", buffer, &cb));
    EXPECT_EQ(cb, 4u);
    EXPECT_EQ(std::string(buffer, 4), "E.EX");

    cb = sizeof buffer;
    EXPECT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "App", "Key", buffer, &cb));
    EXPECT_EQ(cb, 6u);

    cb = 4;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "App", "Key", nullptr, &cb));
    cb = 0;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "App", "Key", nullptr, &cb));
    EXPECT_EQ(cb, 0u);
    cb = 3;
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "App", "Missing", buffer, &cb));
}

TEST_F(PrfTest, StringsAreTerminatedAndMissingOnesGiveTheDefault)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Text", "E.EXE"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Block", "AB"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Empty", ""));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Text"), "E.EXE\0"s) << "stored with its zero byte";
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Empty"), "\0"s);

    const struct
    {
        const char* key;
        const char* defaultText;
        ULONG cb;
        ULONG copied;
        std::string text;
    } cases[] = {
        {"Text", "d", 16, 6, "E.EXE"},
        {"Text", "d", 6, 6, "E.EXE"},
        {"Text", "d", 3, 3, "E."},
        {"Block", "d", 16, 3, "AB"},
        {"Block", "d", 2, 2, "A"},
        {"Empty", "d", 16, 1, ""},
        {"Missing", "dflt", 16, 5, "dflt"},
        {"Missing", "dflt", 3, 3, "df"},
        {"Missing", nullptr, 16, 0, "unchanged"},
    };
    for (const auto& c : cases)
    {
        char buffer[16] = "unchanged";
        EXPECT_EQ(
            PrfQueryProfileString(HINI_USERPROFILE, "App", c.key, c.defaultText, buffer, c.cb),
            c.copied)
            << c.key << " in " << c.cb;
        EXPECT_EQ(std::string(buffer), c.text) << c.key << " in " << c.cb;
    }
    char buffer[4] = "abc";
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "Text", "d", buffer, 0), 0u);
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "Text", "d", nullptr, 4), 0u);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(PrfTest, IntegersAreReadFromDecimalText)
{
    const struct
    {
        std::string stored;
        LONG expected;
    } cases[] = {
        {"42\0"s, 42},
        {"-7\0"s, -7},
        {"  12abc\0"s, 12},
        {"+5"s, 5},
        {"abc\0"s, 99},
        {"\0"s, 99},
        {"2147483647\0"s, 2147483647},
        {"-2147483648\0"s, -2147483647 - 1},
        {"2147483648\0"s, 99},
        {"99999999999999999999"s, 99},
        {"\x01\x00"s, 99},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Number", c.stored));
        EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "Number", 99), c.expected)
            << c.stored;
    }
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", "Missing", -3), -3);
    EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "App", nullptr, -3), -3);
}

TEST_F(PrfTest, BothProfilesReadTheUserProfileFirstAndWriteOnlyIt)
{
    ASSERT_TRUE(Put(HINI_SYSTEMPROFILE, "App", "Shared", "system"));
    ASSERT_TRUE(Put(HINI_SYSTEMPROFILE, "App", "SystemOnly", "system"));
    ASSERT_TRUE(Put(HINI_SYSTEMPROFILE, "SystemApp", "Key", "system"));
    EXPECT_EQ(Get(HINI_PROFILE, "App", "Shared"), "system");
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "Shared"));

    ASSERT_TRUE(Put(HINI_PROFILE, "App", "Shared", "user"));
    ASSERT_TRUE(Put(HINI_PROFILE, "App", "UserOnly", "user"));
    EXPECT_EQ(Get(HINI_PROFILE, "App", "Shared"), "user");
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Shared"), "user");
    EXPECT_EQ(Get(HINI_SYSTEMPROFILE, "App", "Shared"), "system");
    EXPECT_EQ(Get(HINI_PROFILE, "App", "SystemOnly"), "system");

    EXPECT_EQ(Get(HINI_PROFILE, "App", nullptr), "Shared\0UserOnly\0SystemOnly\0\0"s);
    EXPECT_EQ(Get(HINI_PROFILE, nullptr, nullptr), "App\0SystemApp\0\0"s);
    EXPECT_EQ(PrfQueryProfileInt(HINI_PROFILE, "App", "Missing", 5), 5);

    ASSERT_TRUE(PrfWriteProfileData(HINI_PROFILE, "App", "Shared", nullptr, 0));
    EXPECT_EQ(Get(HINI_PROFILE, "App", "Shared"), "system") << "removed from the user profile";
}

TEST_F(PrfTest, AnOpenedProfileIsAFileOfItsOwnWithACheckedHandle)
{
    const std::string path = OtherFile("private.ini");
    const HINI hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, 0u);
    EXPECT_TRUE(std::filesystem::exists(path)) << "made when missing";
    const HINI again = PrfOpenProfile(0, path.c_str());
    EXPECT_NE(again, hini);

    ASSERT_TRUE(Put(hini, "App", "Key", "private"));
    EXPECT_EQ(Get(again, "App", "Key"), "private");
    EXPECT_FALSE(Get(HINI_PROFILE, "App", "Key"));

    EXPECT_TRUE(PrfCloseProfile(hini));
    EXPECT_FALSE(PrfCloseProfile(hini));
    EXPECT_FALSE(Get(hini, "App", "Key")) << "a closed handle is stale";
    EXPECT_FALSE(Put(hini, "App", "Key", "x"));
    EXPECT_EQ(Get(again, "App", "Key"), "private");
    EXPECT_TRUE(PrfCloseProfile(again));

    const HINI reopened = PrfOpenProfile(0, path.c_str());
    EXPECT_EQ(Get(reopened, "App", "Key"), "private");
    EXPECT_TRUE(PrfCloseProfile(reopened));

    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
    EXPECT_FALSE(PrfCloseProfile(HINI_SYSTEMPROFILE));
    EXPECT_FALSE(PrfCloseProfile(HINI_PROFILE));
    EXPECT_FALSE(PrfCloseProfile(0x12345678));
}

TEST_F(PrfTest, OpeningNeedsAFileNameInAnExistingFolder)
{
    const std::string inMissingFolder = OtherFile("missing/private.ini");
    EXPECT_EQ(PrfOpenProfile(0, inMissingFolder.c_str()), 0u);
    EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
    EXPECT_EQ(PrfOpenProfile(0, ""), 0u);
    EXPECT_EQ(PrfOpenProfile(0, root_.c_str()), 0u) << "a folder is no profile";
    EXPECT_EQ(PrfOpenProfile(0, (root_ + "/").c_str()), 0u);
}

TEST_F(PrfTest, AProfileCanBeOpenedByItsDosPath)
{
    const std::string native = OtherFile("Dos Named.ini");
    std::string dos;
    if (dosfs::ToDos(native, dos) != NO_ERROR)
    {
        GTEST_SKIP() << native << " lies on no drive";
    }
    const HINI hini = PrfOpenProfile(0, dos.c_str());
    ASSERT_NE(hini, 0u) << dos;
    ASSERT_TRUE(Put(hini, "App", "Key", "dos"));
    EXPECT_TRUE(PrfCloseProfile(hini));
    const HINI byNative = PrfOpenProfile(0, native.c_str());
    EXPECT_EQ(Get(byNative, "App", "Key"), "dos");
    EXPECT_TRUE(PrfCloseProfile(byNative));
}

std::string QueryName(bool user)
{
    PRFPROFILE sizes = {0, nullptr, 0, nullptr};
    if (!PrfQueryProfile(0, &sizes))
    {
        return "(query failed)";
    }
    std::string name(user ? sizes.cchUserName : sizes.cchSysName, '?');
    PRFPROFILE names = {0, nullptr, 0, nullptr};
    (user ? names.cchUserName : names.cchSysName) = static_cast<ULONG>(name.size());
    (user ? names.pszUserName : names.pszSysName) = name.data();
    if (!PrfQueryProfile(0, &names) || name.back() != '\0')
    {
        return "(query failed)";
    }
    name.pop_back();
    return name;
}

std::string AsNative(const std::string& name)
{
    if (name.starts_with("/"))
    {
        return name;
    }
    std::string native;
    return dosfs::ToNative(name, dosfs::Resolve::ParentExists, native) == NO_ERROR ? native : name;
}

TEST_F(PrfTest, TheProfileNamesAreTheFilesInTheConfigurationFolder)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "1")); // the folder exists now
    ASSERT_TRUE(Put(HINI_SYSTEMPROFILE, "App", "Key", "1"));
    EXPECT_EQ(AsNative(QueryName(true)), UserFile());
    EXPECT_EQ(AsNative(QueryName(false)), SystemFile());

    PRFPROFILE names = {0, nullptr, 0, nullptr};
    ASSERT_TRUE(PrfQueryProfile(0, &names));
    const ULONG needed = names.cchUserName;
    std::string small(4, 'x');
    names = {4, small.data(), 0, nullptr};
    EXPECT_FALSE(PrfQueryProfile(0, &names)) << "a name that does not fit";
    EXPECT_EQ(names.cchUserName, needed);
    EXPECT_EQ(small[3], '\0');
    names = {4, nullptr, 0, nullptr};
    EXPECT_FALSE(PrfQueryProfile(0, &names));
    EXPECT_FALSE(PrfQueryProfile(0, nullptr));
}

TEST_F(PrfTest, AResetMakesOtherFilesTheProfilesUntilItIsUndone)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "configuration folder"));
    std::string user = OtherFile("other-user.ini");
    std::string system = OtherFile("other-system.ini");
    PRFPROFILE other = {1, user.data(), 1, system.data()}; // the lengths are not used
    ASSERT_TRUE(PrfReset(0, &other));
    EXPECT_EQ(AsNative(QueryName(true)), user);
    EXPECT_EQ(AsNative(QueryName(false)), system);
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "Key"));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "other"));
    ASSERT_TRUE(Put(HINI_SYSTEMPROFILE, "App", "Key", "other system"));
    EXPECT_NE(ReadText(user).find("Key=text:other\n"), std::string::npos);
    EXPECT_NE(ReadText(system).find("Key=text:other system\n"), std::string::npos);

    std::string missing = OtherFile("missing/user.ini");
    PRFPROFILE bad = {0, missing.data(), 0, system.data()};
    EXPECT_FALSE(PrfReset(0, &bad));
    bad = {0, nullptr, 0, system.data()};
    EXPECT_FALSE(PrfReset(0, &bad));
    EXPECT_FALSE(PrfReset(0, nullptr));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "other") << "a refused reset changes nothing";

    std::string ownUser = UserFile();
    std::string ownSystem = SystemFile();
    PRFPROFILE own = {0, ownUser.data(), 0, ownSystem.data()};
    ASSERT_TRUE(PrfReset(0, &own));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "configuration folder");
}

TEST_F(PrfTest, ADamagedFileIsSetAsideAndTheNextSaveWorks)
{
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    const std::string damaged[] = {
        "not a key file\n",
        "[App]\nKey=text:bad escape \\q\n",
    };
    for (const std::string& text : damaged)
    {
        WriteText(UserFile(), text);
        EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "Key")) << "the profile starts empty";
    }
    std::vector<std::string> aside = NamesStartingWith(Folder(), "user.ini.damaged-");
    ASSERT_EQ(aside.size(), 2u) << "one file each, none overwritten";
    std::vector<std::string> contents;
    for (const std::string& name : aside)
    {
        contents.push_back(ReadText(Folder() + "/" + name));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0], damaged[1]);
    EXPECT_EQ(contents[1], damaged[0]);

    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "saved"));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "saved");
    EXPECT_NE(ReadText(UserFile()).find("Key=text:saved"), std::string::npos);
}

TEST_F(PrfTest, AFileDamagedUnderAWriterIsSetAsideBeforeTheWrite)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Old", "1"));
    WriteText(UserFile(), "[App]\nOld=hex:1\n");
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "New", "2"));
    EXPECT_EQ(NamesStartingWith(Folder(), "user.ini.damaged-").size(), 1u);
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", nullptr), "New\0\0"s);
}

TEST_F(PrfTest, AFileChangedByAnotherHandIsReadAgain)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "mine"));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "mine");
    WriteText(UserFile(), "[App]\nKey=text:edited\n"); // in place, same size class
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "edited");
    std::filesystem::remove(UserFile());
    EXPECT_FALSE(Get(HINI_USERPROFILE, "App", "Key"));
}

// Permissions bind root only through a child that gives root up.
void ExpectChildPasses(int result)
{
    if (result == CannotDropRoot)
    {
        GTEST_SKIP() << "running as root and cannot become another user";
    }
    EXPECT_EQ(result, 0) << "check " << result << " failed in the child";
}

TEST_F(PrfTest, AFolderThatCannotBeWrittenFailsTheWriteAndKeepsTheFile)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "old"));
    const std::string before = ReadText(UserFile());
    chmod(root_.c_str(), 0755);
    chmod(UserFile().c_str(), 0644);
    chmod(Folder().c_str(), 0555);
    ExpectChildPasses(RunUnprivileged(
        []
        {
            if (Get(HINI_USERPROFILE, "App", "Key") != "old")
            {
                return 1;
            }
            if (Put(HINI_USERPROFILE, "App", "Key", "new") ||
                Put(HINI_USERPROFILE, "App", "Other", "new"))
            {
                return 2;
            }
            if (PrfWriteProfileData(HINI_USERPROFILE, "App", "Key", nullptr, 0) ||
                PrfWriteProfileData(HINI_USERPROFILE, "App", nullptr, nullptr, 0))
            {
                return 3;
            }
            return Get(HINI_USERPROFILE, "App", "Key") == "old" ? 0 : 4;
        }));
    chmod(Folder().c_str(), 0700);
    EXPECT_EQ(ReadText(UserFile()), before);
    EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.tmp-").empty());
}

TEST_F(PrfTest, AFileThatCannotBeReadFailsTheCallsAndIsNotSetAside)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "old"));
    const std::string before = ReadText(UserFile());
    chmod(root_.c_str(), 0755);
    chmod(Folder().c_str(), 0777);
    chmod((UserFile() + ".lock").c_str(), 0666);
    chmod(UserFile().c_str(), 0000);
    ExpectChildPasses(RunUnprivileged(
        []
        {
            char buffer[16] = {};
            if (Get(HINI_USERPROFILE, "App", "Key") || Get(HINI_USERPROFILE, nullptr, nullptr))
            {
                return 1;
            }
            if (PrfQueryProfileString(HINI_USERPROFILE, "App", "Key", "default", buffer,
                                      sizeof buffer) != 8 ||
                std::strcmp(buffer, "default") != 0)
            {
                return 2;
            }
            if (Put(HINI_USERPROFILE, "App", "Key", "new") ||
                PrfWriteProfileData(HINI_USERPROFILE, "App", "Key", nullptr, 0))
            {
                return 3;
            }
            return 0;
        }));
    chmod(UserFile().c_str(), 0600);
    chmod(Folder().c_str(), 0700);
    EXPECT_EQ(ReadText(UserFile()), before);
    EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.damaged-").empty());
}

TEST_F(PrfTest, AMissingFolderOfAnOpenedProfileFailsTheWrite)
{
    const std::string folder = OtherFile("gone");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const HINI hini = PrfOpenProfile(0, (folder + "/p.ini").c_str());
    ASSERT_NE(hini, 0u);
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(Put(hini, "App", "Key", "x"));
    EXPECT_FALSE(std::filesystem::exists(folder)) << "only the configuration folder is made";
    EXPECT_TRUE(PrfCloseProfile(hini));
}

TEST_F(PrfTest, AWriteOnAFullFileSystemFailsAndLeavesTheFile)
{
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    ScratchMount mount;
    if (!mount.Mount(Folder(), "64k"))
    {
        GTEST_SKIP() << "cannot mount a tmpfs for the profile: " << mount.Error();
    }
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "old"));
    const std::string before = ReadText(UserFile());
    const std::string filler = Folder() + "/filler";
    ASSERT_TRUE(mount.Fill(filler));

    EXPECT_FALSE(Put(HINI_USERPROFILE, "App", "Key", std::string(3000, 'n')));
    EXPECT_FALSE(Put(HINI_USERPROFILE, "App", "Other", "new"));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "App", "Key", nullptr, 0));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "old");
    EXPECT_EQ(ReadText(UserFile()), before);
    EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.tmp-").empty());

    std::filesystem::remove(filler);
    EXPECT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "new"));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "new");
}

// What the profile keeps open of the file it wrote is open for reading only,
// so the file system under it can still be made read-only as a whole.
TEST_F(PrfTest, AWrittenProfileLeavesItsFileSystemFreeToTurnReadOnly)
{
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    ScratchMount scratch;
    if (!scratch.Mount(Folder(), "64k"))
    {
        GTEST_SKIP() << "cannot mount a tmpfs for the profile: " << scratch.Error();
    }
    ASSERT_TRUE(Put(HINI_USERPROFILE, "App", "Key", "old"));
    ASSERT_EQ(mount(nullptr, Folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "old");
    EXPECT_FALSE(Put(HINI_USERPROFILE, "App", "Key", "new"));
    EXPECT_EQ(Get(HINI_USERPROFILE, "App", "Key"), "old");
}

// A pipe cannot be read as a file; the calls fail at once instead of waiting
// for someone to write into it. The child makes a hang show as a failure.
TEST_F(PrfTest, APipeAtTheProfilePathFailsTheCallsWithoutWaitingForAWriter)
{
    ASSERT_TRUE(std::filesystem::create_directories(Folder()));
    ASSERT_EQ(mkfifo(UserFile().c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const bool failed =
            !Get(HINI_USERPROFILE, "App", "Key") && !Put(HINI_USERPROFILE, "App", "Key", "new");
        _exit(failed ? 0 : 1);
    }
    int status = -1;
    for (int tenths = 0; tenths < 300 && waitpid(child, &status, WNOHANG) != child; ++tenths)
    {
        status = -1;
        usleep(100000);
    }
    if (status == -1)
    {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the call is waiting for a writer of the pipe";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(std::filesystem::is_fifo(UserFile()));
    EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.damaged-").empty());
}

} // namespace
