// Profiles shared by processes and threads: no change is lost, and a writer
// that dies at any moment leaves a whole file.
#include "ProfileFixture.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>

using namespace profiletest;

namespace
{

using PrfProcessTest = ProfileTest;

std::string KeyOf(int writer, int n)
{
    return "W" + std::to_string(writer) + "K" + std::to_string(n);
}

std::string ValueOf(int writer, int n)
{
    return "writer " + std::to_string(writer) + " value " + std::to_string(n) + '\0';
}

int WriteKeys(int writer, int count)
{
    for (int n = 0; n < count; ++n)
    {
        const std::string key = KeyOf(writer, n);
        if (!Put(HINI_USERPROFILE, "Race", key.c_str(), ValueOf(writer, n)))
        {
            return 1;
        }
        if (Get(HINI_USERPROFILE, "Race", key.c_str()) != ValueOf(writer, n))
        {
            return 2;
        }
    }
    return 0;
}

void ExpectAllKeys(int writers, int count)
{
    for (int w = 0; w < writers; ++w)
    {
        for (int n = 0; n < count; ++n)
        {
            EXPECT_EQ(Get(HINI_USERPROFILE, "Race", KeyOf(w, n).c_str()), ValueOf(w, n))
                << KeyOf(w, n);
        }
    }
    const auto keys = Get(HINI_USERPROFILE, "Race", nullptr);
    ASSERT_TRUE(keys);
    EXPECT_EQ(std::count(keys->begin(), keys->end(), '\0'), writers * count + 1);
}

TEST_F(PrfProcessTest, ProcessesWritingAtOnceKeepEachOthersKeys)
{
    constexpr int Writers = 3;
    constexpr int Count = 120;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(gate[1]);
            char c;
            while (read(gate[0], &c, 1) < 0 && errno == EINTR)
            {
            }
            _exit(WriteKeys(w, Count));
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]); // all start together
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ExpectAllKeys(Writers, Count);
    EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.tmp-").empty());
}

TEST_F(PrfProcessTest, ThreadsWritingAtOnceKeepEachOthersKeys)
{
    constexpr int Writers = 4;
    constexpr int Count = 50;
    std::vector<std::thread> threads;
    std::vector<int> results(Writers, -1);
    for (int w = 0; w < Writers; ++w)
    {
        threads.emplace_back([w, &results] { results[w] = WriteKeys(w, Count); });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    EXPECT_EQ(results, std::vector<int>(Writers, 0));
    ExpectAllKeys(Writers, Count);
}

// 32 KiB of one counter repeated, so a half-written value would show.
constexpr std::size_t PatternRepeats = 4096;

std::string Pattern(std::uint64_t counter)
{
    std::string bytes;
    for (std::size_t i = 0; i < PatternRepeats; ++i)
    {
        bytes.append(reinterpret_cast<const char*>(&counter), sizeof counter);
    }
    return bytes;
}

std::optional<std::uint64_t> CounterOf(const std::string& bytes)
{
    std::uint64_t counter = 0;
    if (bytes.size() != PatternRepeats * sizeof counter)
    {
        return std::nullopt;
    }
    std::memcpy(&counter, bytes.data(), sizeof counter);
    return bytes == Pattern(counter) ? std::optional(counter) : std::nullopt;
}

// Writes the pattern and then the counter as text, one change each, for ever;
// tells the parent once the first round is done.
[[noreturn]] void WriteForEver(std::uint64_t first, int ready)
{
    for (std::uint64_t i = first;; ++i)
    {
        const std::string text = std::to_string(i) + '\0';
        if (!Put(HINI_USERPROFILE, "Kill", "Pattern", Pattern(i)) ||
            !Put(HINI_USERPROFILE, "Kill", "Counter", text))
        {
            _exit(1);
        }
        if (i == first && write(ready, "x", 1) != 1)
        {
            _exit(2);
        }
    }
}

TEST_F(PrfProcessTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Kill", "Pattern", Pattern(0)));
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Kill", "Counter", std::string("0") + '\0'));
    std::mt19937 random(1234);
    std::uint64_t last = 0;
    for (int round = 0; round < 25; ++round)
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(ready[0]);
            WriteForEver(last + 1, ready[1]);
        }
        close(ready[1]);
        char c = 0;
        const ssize_t got = read(ready[0], &c, 1);
        close(ready[0]);
        usleep(random() % 5000); // somewhere inside a later write
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the writer failed, status " << status;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed, status " << status;

        const auto pattern = Get(HINI_USERPROFILE, "Kill", "Pattern");
        ASSERT_TRUE(pattern) << "round " << round;
        const auto counter = CounterOf(*pattern);
        ASSERT_TRUE(counter) << "a torn value in round " << round;
        char text[32] = {};
        PrfQueryProfileString(HINI_USERPROFILE, "Kill", "Counter", "", text, sizeof text);
        const std::uint64_t written = std::stoull(text);
        EXPECT_TRUE(written == *counter || written + 1 == *counter)
            << "pattern " << *counter << ", counter " << written;
        EXPECT_GT(*counter, last) << "round " << round;
        EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.damaged-").empty()) << "round " << round;
        last = *counter;
    }
    ASSERT_TRUE(Put(HINI_USERPROFILE, "Kill", "Done", "1"));
    EXPECT_TRUE(NamesStartingWith(Folder(), "user.ini.tmp-").empty())
        << "the next change removes what killed writers left";
}

} // namespace
