#include "foundation/Profile.h"

#include "platform/prf.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

using namespace std::string_literals;

void FailNextAllocation(); // StringTest.cpp: the next nothrow array allocation fails

namespace
{

const String App = "App";

// A configuration folder of its own: XDG_CONFIG_HOME points into a fresh
// temporary directory.
class ProfileOperations : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* saved = std::getenv("XDG_CONFIG_HOME"))
        {
            savedConfigHome_ = saved;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "prf-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
        ownUserProfile_ = UserProfileName();
    }

    void TearDown() override
    {
        ProfileReset(ownUserProfile_); // undoes whatever a test reset
        if (savedConfigHome_)
        {
            setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
        }
        else
        {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    std::string root_;

private:
    std::optional<std::string> savedConfigHome_;
    String ownUserProfile_;
};

std::string Stored(HINI hini, const char* key)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(hini, App.Text(), key, &size))
    {
        return "(missing)";
    }
    std::string bytes(size, '\0');
    PrfQueryProfileData(hini, App.Text(), key, bytes.data(), &size);
    return bytes;
}

TEST_F(ProfileOperations, OneTextIsStoredWithItsZeroByte)
{
    const String list[] = {"E.EXE"};
    ASSERT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "Editor", list, 1), 0);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, App, "Editor"), 6);
    EXPECT_EQ(Stored(HINI_USERPROFILE, "Editor"), "E.EXE\0"s);
    String read[] = {"default"};
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Editor", read, 1), 0);
    EXPECT_STREQ(read[0].Text(), "E.EXE");
}

TEST_F(ProfileOperations, AnEmptyTextIsOneZeroByteAndReadsAsNoText)
{
    const String empty[] = {""};
    const String null[] = {String()};
    ASSERT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "Empty", empty, 1), 0);
    ASSERT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "Null", null, 1), 0);
    EXPECT_EQ(Stored(HINI_USERPROFILE, "Empty"), "\0"s);
    EXPECT_EQ(Stored(HINI_USERPROFILE, "Null"), "\0"s);
    String read[] = {"E.EXE"};
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Empty", read, 1), 0);
    EXPECT_STREQ(read[0].Text(), "E.EXE");
}

TEST_F(ProfileOperations, ReadingFillsTheListUntilTheTextsEnd)
{
    const String list[] = {"a", "bc"};
    ASSERT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "Two", list, 2), 0);
    EXPECT_EQ(Stored(HINI_USERPROFILE, "Two"), "a\0bc\0"s);

    String one[] = {"x", "y"};
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Two", one, 1), 0);
    EXPECT_STREQ(one[0].Text(), "a");
    EXPECT_STREQ(one[1].Text(), "y");

    String three[] = {"x", "y", "z"};
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Two", three, 3), 0);
    EXPECT_STREQ(three[0].Text(), "a");
    EXPECT_STREQ(three[1].Text(), "bc");
    EXPECT_STREQ(three[2].Text(), "z");

    const std::string stored[] = {"AB"s, "\0abc\0"s, "p\0\0q\0"s};
    const char* expected[] = {"AB", "x", "p"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, App.Text(), "Raw",
                                        const_cast<char*>(stored[i].data()),
                                        static_cast<ULONG>(stored[i].size())));
        String read[] = {"x", "y"};
        EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Raw", read, 2), 0);
        EXPECT_STREQ(read[0].Text(), expected[i]);
        EXPECT_STREQ(read[1].Text(), "y");
    }
}

TEST_F(ProfileOperations, ABlockIsReadOnlyAtItsOwnLength)
{
    const SHORT value = 1;
    ASSERT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "Flag", &value, 2, 1), 0);
    EXPECT_EQ(Stored(HINI_USERPROFILE, "Flag"), "\x01\x00"s);

    LONG wide = 7;
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, App, "Flag", &wide, 4, 1), -1);
    EXPECT_EQ(wide, 7);
    SHORT read = 5;
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, App, "Flag", &read, 2, 1), 0);
    EXPECT_EQ(read, 1);
    char bytes[2] = {9, 9};
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, App, "Flag", bytes, 1, 2), 0);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(ProfileOperations, AMissingKeyChangesNothing)
{
    String list[] = {"keep"};
    SHORT block = 3;
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Missing", list, 1), -1);
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, App, "Missing", &block, 2, 1), -1);
    EXPECT_STREQ(list[0].Text(), "keep");
    EXPECT_EQ(block, 3);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, App, "Missing"), 0);
    EXPECT_EQ(ProfileDeleteKey(HINI_USERPROFILE, App, "Missing"), 0);
}

TEST_F(ProfileOperations, KeysAndApplicationsListWithTabs)
{
    EXPECT_EQ(ProfileAppList(HINI_USERPROFILE).Text(), nullptr) << "no applications";
    EXPECT_EQ(ProfileKeyList(HINI_USERPROFILE, App).Text(), nullptr) << "no keys";
    const SHORT value = 0;
    for (const char* key : {"A", "B", "C"})
    {
        ASSERT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, key, &value, 2, 1), 0);
    }
    ASSERT_EQ(ProfileWriteBlock(HINI_USERPROFILE, "Second", "K", &value, 2, 1), 0);
    EXPECT_STREQ(ProfileKeyList(HINI_USERPROFILE, App).Text(), "A\tB\tC");
    EXPECT_STREQ(ProfileKeyList(HINI_USERPROFILE, "Second").Text(), "K");
    EXPECT_STREQ(ProfileAppList(HINI_USERPROFILE).Text(), "App\tSecond");
    EXPECT_EQ(ProfileKeyList(HINI_USERPROFILE, String()).Text(), nullptr);

    EXPECT_EQ(ProfileDeleteKey(HINI_USERPROFILE, App, "B"), 0);
    EXPECT_STREQ(ProfileKeyList(HINI_USERPROFILE, App).Text(), "A\tC");
    EXPECT_EQ(ProfileDeleteApp(HINI_USERPROFILE, App), 0);
    EXPECT_EQ(ProfileKeyList(HINI_USERPROFILE, App).Text(), nullptr);
    EXPECT_STREQ(ProfileAppList(HINI_USERPROFILE).Text(), "Second");
}

TEST_F(ProfileOperations, BrokenArgumentsAreRefusedAndWriteNothing)
{
    const String list[] = {"x"};
    String out[] = {"keep"};
    SHORT value = 1;
    const String null;
    EXPECT_EQ(ProfileWriteStrings(HINI_USERPROFILE, null, "K", list, 1), -1);
    EXPECT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, null, list, 1), -1);
    EXPECT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "K", nullptr, 1), -1);
    EXPECT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "K", list, 0), -1);
    EXPECT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "K", list, -1), -1);
    EXPECT_EQ(ProfileWriteBlock(HINI_USERPROFILE, null, "K", &value, 2, 1), -1);
    EXPECT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, null, &value, 2, 1), -1);
    EXPECT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "K", nullptr, 2, 1), -1);
    EXPECT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "K", &value, 0, 1), -1);
    EXPECT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "K", &value, 2, 0), -1);
    EXPECT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "K", &value, 65536, 65537), -1)
        << "a length that does not fit 32 bits";
    EXPECT_EQ(ProfileAppList(HINI_USERPROFILE).Text(), nullptr);

    ASSERT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "K", &value, 2, 1), 0);
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, null, "K", out, 1), -1);
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, null, out, 1), -1);
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "K", nullptr, 1), -1);
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "K", out, 0), -1);
    EXPECT_STREQ(out[0].Text(), "keep");
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, App, "K", nullptr, 2, 1), -1);
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, App, "K", &value, 2, 0), -1);
    EXPECT_EQ(ProfileReadBlock(HINI_USERPROFILE, null, "K", &value, 2, 1), -1);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, null, "K"), 0);
    EXPECT_EQ(ProfileDeleteKey(HINI_USERPROFILE, App, null), -1);
    EXPECT_EQ(ProfileDeleteApp(HINI_USERPROFILE, null), -1);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, App, "K"), 2) << "still there";
}

TEST_F(ProfileOperations, AnAllocationFailureFailsBeforeAnythingIsWritten)
{
    const String list[] = {"E.EXE"};
    FailNextAllocation();
    EXPECT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "Editor", list, 1), -1);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, App, "Editor"), 0);

    ASSERT_EQ(ProfileWriteStrings(HINI_USERPROFILE, App, "Editor", list, 1), 0);
    String read[] = {"keep"};
    FailNextAllocation();
    EXPECT_EQ(ProfileReadStrings(HINI_USERPROFILE, App, "Editor", read, 1), -1);
    EXPECT_STREQ(read[0].Text(), "keep");
}

bool EndsWith(const String& s, const char* tail)
{
    return s.Text() != nullptr && std::string(s.Text()).ends_with(tail);
}

TEST_F(ProfileOperations, TheUserProfileCanBeAnotherFile)
{
    const String user = UserProfileName();
    const String system = SystemProfileName();
    EXPECT_TRUE(EndsWith(user, "user.ini")) << (user.Text() ? user.Text() : "null");
    EXPECT_TRUE(EndsWith(system, "system.ini")) << (system.Text() ? system.Text() : "null");

    const std::string other = root_ + "/other.ini";
    ASSERT_EQ(ProfileReset(other.c_str()), 0);
    EXPECT_TRUE(EndsWith(UserProfileName(), "other.ini"));
    EXPECT_TRUE(SystemProfileName() == system);
    const SHORT value = 1;
    ASSERT_EQ(ProfileWriteBlock(HINI_USERPROFILE, App, "K", &value, 2, 1), 0);
    EXPECT_TRUE(std::filesystem::exists(other));

    EXPECT_EQ(ProfileReset(user), 0) << "back to the configuration folder";
    EXPECT_TRUE(UserProfileName() == user);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, App, "K"), 0);
    EXPECT_EQ(ProfileReset(String()), -1);
}

TEST_F(ProfileOperations, APrivateProfileIsOpenedAndClosed)
{
    const std::string path = root_ + "/private.ini";
    const HINI hini = ProfileOpen(path.c_str());
    ASSERT_NE(hini, 0u);
    const String list[] = {"private"};
    ASSERT_EQ(ProfileWriteStrings(hini, App, "K", list, 1), 0);
    EXPECT_EQ(ProfileValueSize(hini, App, "K"), 8);
    EXPECT_EQ(ProfileValueSize(HINI_USERPROFILE, App, "K"), 0);
    EXPECT_NE(ProfileClose(hini), 0);
    EXPECT_EQ(ProfileClose(hini), 0);
    EXPECT_EQ(ProfileValueSize(hini, App, "K"), 0);
    EXPECT_EQ(ProfileOpen(String()), 0u);
    EXPECT_EQ(ProfileOpen((root_ + "/missing/p.ini").c_str()), 0u);
}

} // namespace
