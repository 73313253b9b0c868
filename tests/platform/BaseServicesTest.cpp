// The executable's DOS name, DosSleep and DosBeep.
#include "dos/Beep.h"
#include "platform/dos.h"
#include "support/DriveFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string ExecutableAsDos(std::string native)
{
    std::replace(native.begin(), native.end(), '/', '\\');
    return "C:" + native;
}

class ModuleNameTest : public DriveFixture
{
protected:
    const std::string exe_ = std::filesystem::canonical("/proc/self/exe").string();
};

TEST_F(ModuleNameTest, TheExecutableIsNamedAsADosPath)
{
    WriteDriveFile("C: /\n");
    char name[4096];
    ASSERT_EQ(DosQueryModuleName(0, sizeof name, name), NO_ERROR);
    EXPECT_EQ(name, ExecutableAsDos(exe_));
}

TEST_F(ModuleNameTest, AShortBufferGetsBadLength)
{
    WriteDriveFile("C: /\n");
    const std::string expected = ExecutableAsDos(exe_);
    std::vector<char> exact(expected.size() + 1);
    EXPECT_EQ(DosQueryModuleName(0, ULONG(exact.size()), exact.data()), NO_ERROR);
    EXPECT_EQ(exact.data(), expected);
    std::vector<char> shorter(expected.size(), 'x');
    EXPECT_EQ(DosQueryModuleName(0, ULONG(shorter.size()), shorter.data()), ERROR_BAD_LENGTH);
    EXPECT_EQ(shorter[0], '\0');
}

TEST_F(ModuleNameTest, AnExecutableOutsideEveryDriveHasNoName)
{
    // Only the temporary tree is a drive.
    char name[4096] = "untouched";
    EXPECT_EQ(DosQueryModuleName(0, sizeof name, name), ERROR_PATH_NOT_FOUND);
    EXPECT_STREQ(name, "");
}

TEST_F(ModuleNameTest, RefusesOtherModulesAndNoBuffer)
{
    char name[16];
    EXPECT_EQ(DosQueryModuleName(1, sizeof name, name), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryModuleName(0, sizeof name, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(SleepTest, SleepsAtLeastTheTimeAskedAndZeroOnlyYields)
{
    EXPECT_EQ(DosSleep(0), NO_ERROR);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DosSleep(20), NO_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

struct Beep
{
    ULONG frequency;
    ULONG duration;
};

std::vector<Beep> beeps;

void RecordBeep(ULONG frequency, ULONG duration)
{
    beeps.push_back({frequency, duration});
}

TEST(BeepTest, BeepsGoToTheHandlerAndAreSilentWithoutOne)
{
    beeps.clear();
    EXPECT_EQ(DosBeep(2000, 100), NO_ERROR); // no handler: nothing to hear, no failure
    SetBeepHandler(RecordBeep);
    EXPECT_EQ(DosBeep(2000, 100), NO_ERROR);
    EXPECT_EQ(DosBeep(37, 0), NO_ERROR);
    EXPECT_EQ(DosBeep(32767, 5), NO_ERROR);
    EXPECT_EQ(DosBeep(36, 100), ERROR_INVALID_FREQUENCY);
    EXPECT_EQ(DosBeep(32768, 100), ERROR_INVALID_FREQUENCY);
    SetBeepHandler(nullptr);
    EXPECT_EQ(DosBeep(440, 10), NO_ERROR);
    ASSERT_EQ(beeps.size(), 3u);
    EXPECT_EQ(beeps[0].frequency, 2000u);
    EXPECT_EQ(beeps[0].duration, 100u);
    EXPECT_EQ(beeps[1].frequency, 37u);
    EXPECT_EQ(beeps[2].frequency, 32767u);
}

} // namespace
