// DosGetMessage on message files written by the message compiler.
#include "platform/dos.h"
#include "support/DriveFixture.h"
#include "tools/msgc/Msgc.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using tools::msgc::Message;

void WriteFile(const std::string& path, const std::vector<std::byte>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteMessages(const std::string& path, const std::vector<Message>& messages)
{
    WriteFile(path, tools::msgc::WriteMessageFile(messages));
}

class MessageTest : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        Make("msg/");
        file_ = Native("msg/test.msg");
        WriteMessages(file_, {{3, "Search failed.\r\n"},
                              {8, "Cannot start %1 with %2.\nTry again.\r\n"},
                              {11, "Edit %1 files?\r\n"},
                              {20, "caf\xC3\xA9!\r\n"}});
    }

    // The text, or "error N".
    std::string Get(ULONG number, std::vector<const char*> insertions = {},
                    const std::string& file = "T:\\MSG\\TEST.MSG", ULONG size = 1023)
    {
        std::vector<char> buffer(size + 1, '#');
        ULONG length = 12345;
        rc_ = DosGetMessage(const_cast<PCHAR*>(insertions.data()), ULONG(insertions.size()),
                            buffer.data(), size, number, file.c_str(), &length);
        if (rc_ != NO_ERROR && rc_ != ERROR_MR_MSG_TOO_LONG)
        {
            EXPECT_EQ(length, 0u);
            return "error " + std::to_string(rc_);
        }
        EXPECT_EQ(buffer[length], '#') << "wrote past the text";
        return std::string(buffer.data(), length);
    }

    std::string file_;
    APIRET rc_ = NO_ERROR;
};

TEST_F(MessageTest, GivesTheStoredTextWithItsLineEnd)
{
    EXPECT_EQ(Get(3), "Search failed.\r\n");
    EXPECT_EQ(rc_, NO_ERROR);
    EXPECT_EQ(Get(3, {}, "t:/msg/test.msg"), "Search failed.\r\n");
}

TEST_F(MessageTest, InsertsTheTextsOfTheTable)
{
    EXPECT_EQ(Get(8, {"E.EXE", "C:\\A.TXT"}), "Cannot start E.EXE with C:\\A.TXT.\nTry again.\r\n");
    // Without its insertion a "%n" stays as it is.
    EXPECT_EQ(Get(8, {"E.EXE"}), "Cannot start E.EXE with %2.\nTry again.\r\n");
    EXPECT_EQ(Get(8), "Cannot start %1 with %2.\nTry again.\r\n");
    EXPECT_EQ(Get(8, {nullptr, "%1"}), "Cannot start %1 with %1.\nTry again.\r\n");
}

TEST_F(MessageTest, ReportsAMissingNumber)
{
    EXPECT_EQ(Get(4), "error " + std::to_string(ERROR_MR_MID_NOT_FOUND));
}

TEST_F(MessageTest, ReportsAFileItCannotUse)
{
    Make("msg/sub/");
    WriteFile(Native("msg/damaged.msg"), {std::byte{'T'}, std::byte{'M'}, std::byte{'S'}});
    const std::vector<Message> one = {{3, "x\r\n"}};
    std::vector<std::byte> truncated = tools::msgc::WriteMessageFile(one);
    truncated.pop_back();
    WriteFile(Native("msg/truncated.msg"), truncated);
    const std::string unusable = "error " + std::to_string(ERROR_MR_UN_ACC_MSGF);
    for (const char* name : {"T:\\MSG\\MISSING.MSG", "T:\\MSG\\DAMAGED.MSG",
                             "T:\\MSG\\TRUNCATED.MSG", "T:\\MSG\\SUB", "", "Q:\\NO\\DRIVE.MSG"})
    {
        EXPECT_EQ(Get(3, {}, name), unusable) << name;
    }
}

TEST_F(MessageTest, CutsALongTextAtTheBuffer)
{
    EXPECT_EQ(Get(3, {}, "T:\\MSG\\TEST.MSG", 6), "Search");
    EXPECT_EQ(rc_, ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(Get(3, {}, "T:\\MSG\\TEST.MSG", 16), "Search failed.\r\n");
    EXPECT_EQ(rc_, NO_ERROR);
    // Never half a character.
    EXPECT_EQ(Get(20, {}, "T:\\MSG\\TEST.MSG", 4), "caf");
    EXPECT_EQ(rc_, ERROR_MR_MSG_TOO_LONG);
    EXPECT_EQ(Get(20, {}, "T:\\MSG\\TEST.MSG", 5), "caf\xC3\xA9");
    EXPECT_EQ(Get(3, {}, "T:\\MSG\\TEST.MSG", 0), "");
    EXPECT_EQ(rc_, ERROR_MR_MSG_TOO_LONG);
}

TEST_F(MessageTest, AChangedFileIsReadAgain)
{
    ASSERT_EQ(Get(3), "Search failed.\r\n");
    WriteMessages(file_, {{3, "Search failed again.\r\n"}});
    EXPECT_EQ(Get(3), "Search failed again.\r\n");

    const std::string replacement = Native("msg/new.msg");
    WriteMessages(replacement, {{3, "Replaced by rename.\r\n"}});
    std::filesystem::rename(replacement, file_);
    EXPECT_EQ(Get(3), "Replaced by rename.\r\n");
}

TEST_F(MessageTest, ABareNameIsLookedForInTheCurrentDirectory)
{
    ChangeDirectory("msg");
    EXPECT_EQ(Get(11, {"2"}, "test.msg"), "Edit 2 files?\r\n");
}

// A name that does not lead to a file is looked for beside the executable.
TEST_F(MessageTest, AFileBesideTheExecutableIsFoundByItsName)
{
    const std::filesystem::path exeDir = std::filesystem::canonical("/proc/self/exe").parent_path();
    if (access(exeDir.c_str(), W_OK) != 0)
    {
        GTEST_SKIP() << "the test cannot put a file beside its executable";
    }
    const std::string name = "msgtest-" + std::to_string(getpid()) + ".msg";
    const std::filesystem::path beside = exeDir / name;
    WriteMessages(beside, {{5, "Beside the program.\r\n"}});
    std::string upper = name;
    for (char& c : upper)
    {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(Get(5, {}, name), "Beside the program.\r\n");
    EXPECT_EQ(Get(5, {}, upper), "Beside the program.\r\n");
    EXPECT_EQ(Get(5, {}, "T:\\NOWHERE\\" + name), "Beside the program.\r\n");
    EXPECT_EQ(Get(5, {}, "\\" + name), "Beside the program.\r\n");
    std::filesystem::remove(beside);
}

TEST_F(MessageTest, RefusesBadArguments)
{
    char buffer[16];
    ULONG length = 0;
    PCHAR table[10] = {};
    EXPECT_EQ(DosGetMessage(nullptr, 0, nullptr, 16, 3, "T:\\MSG\\TEST.MSG", &length),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetMessage(nullptr, 0, buffer, 16, 3, "T:\\MSG\\TEST.MSG", nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetMessage(nullptr, 0, buffer, 16, 3, nullptr, &length), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetMessage(nullptr, 1, buffer, 16, 3, "T:\\MSG\\TEST.MSG", &length),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosGetMessage(table, 10, buffer, 16, 3, "T:\\MSG\\TEST.MSG", &length),
              ERROR_INVALID_PARAMETER);
}

} // namespace
