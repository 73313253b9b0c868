#include "foundation/String.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <string>

// Every String buffer comes from the nothrow array allocation. Replacing it lets the tests see the
// size asked for and make the next allocation fail.
namespace
{
bool failNextAllocation = false;
std::size_t lastAllocationSize = 0;
} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNextAllocation)
    {
        failNextAllocation = false;
        return nullptr;
    }
    lastAllocationSize = size;
    try
    {
        return ::operator new[](size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Also used by the time tests.
void FailNextAllocation()
{
    failNextAllocation = true;
}

namespace
{

constexpr LONG LongMin = std::numeric_limits<LONG>::min();
constexpr LONG LongMax = std::numeric_limits<LONG>::max();

// nullptr stands for the null String.
testing::AssertionResult Holds(const String& s, const char* expected)
{
    if (expected == nullptr)
    {
        if (s.Text() == nullptr)
        {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "holds \"" << s.Text() << "\", expected null";
    }
    if (s.Text() == nullptr)
    {
        return testing::AssertionFailure() << "is null, expected \"" << expected << "\"";
    }
    if (std::strcmp(s.Text(), expected) != 0)
    {
        return testing::AssertionFailure()
               << "holds \"" << s.Text() << "\", expected \"" << expected << "\"";
    }
    return testing::AssertionSuccess();
}

std::string Shown(const char* text)
{
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(String, NullAndEmptyBothHaveLengthZeroButDiffer)
{
    const String null;
    const String fromNullPointer(nullptr);
    const String empty("");

    EXPECT_TRUE(Holds(null, nullptr));
    EXPECT_TRUE(Holds(fromNullPointer, nullptr));
    EXPECT_TRUE(Holds(empty, ""));
    EXPECT_EQ(null.Length(), 0);
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(null.FirstChar(), 0);
    EXPECT_EQ(empty.FirstChar(), 0);
    EXPECT_TRUE(null == fromNullPointer);
    EXPECT_FALSE(null == empty);
    EXPECT_TRUE(null != empty);
    EXPECT_TRUE(empty != null);
}

TEST(String, ComparesNullFirstThenBytesAsUnsigned)
{
    struct Case
    {
        const char* left;
        const char* right;
        int sign;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0}, {nullptr, "", -1},  {"", nullptr, 1},      {"", "", 0},
        {"abc", "abc", 0},     {"abc", "abd", -1}, {"abd", "abc", 1},     {"ab", "abc", -1},
        {"abc", "ab", 1},      {"a", "A", 1},      {"\xE9", "e", 1},      {"e", "\xE9", -1},
        {"\x80z", "\x7Fz", 1}, {"", "a", -1},      {"x\xFF", "x\x01", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.left) + " vs " + Shown(c.right));
        const String left(c.left);
        const String right(c.right);
        EXPECT_EQ(Sign(left.Compare(right)), c.sign);
        EXPECT_EQ(left == right, c.sign == 0);
        EXPECT_EQ(left != right, c.sign != 0);
    }
}

TEST(String, CompareGivesTheDifferenceOfTheFirstDifferingBytes)
{
    EXPECT_EQ(String("ab").Compare("ad"), 'b' - 'd');
    EXPECT_EQ(String("abc").Compare("ab"), 'c');
    EXPECT_EQ(String("\xE9").Compare("e"), 0xE9 - 'e');
}

TEST(String, CopiesAreDeepAndExactlySized)
{
    String original("pattern");
    const String copy(original);
    EXPECT_EQ(lastAllocationSize, 8u);
    EXPECT_NE(copy.Text(), original.Text());

    String assigned("x");
    assigned = original;
    EXPECT_EQ(lastAllocationSize, 8u);
    EXPECT_NE(assigned.Text(), original.Text());

    original = "changed";
    EXPECT_TRUE(Holds(copy, "pattern"));
    EXPECT_TRUE(Holds(assigned, "pattern"));

    String fromNull("text");
    fromNull = String();
    EXPECT_TRUE(Holds(fromNull, nullptr));
}

TEST(String, AssignmentFromItselfOrItsOwnTextIsSafe)
{
    String s("abcdef");
    const String& same = s;
    s = same;
    EXPECT_TRUE(Holds(s, "abcdef"));

    s = s.Text() + 2;
    EXPECT_TRUE(Holds(s, "cdef"));
}

TEST(String, MoveLeavesTheSourceNull)
{
    String source("abc");
    const char* buffer = source.Text();

    String moved(std::move(source));
    EXPECT_EQ(moved.Text(), buffer);
    EXPECT_TRUE(Holds(source, nullptr));

    String target("old");
    target = std::move(moved);
    EXPECT_EQ(target.Text(), buffer);
    EXPECT_TRUE(Holds(moved, nullptr));
}

TEST(String, ClearMakesNull)
{
    String s("abc");
    s.Clear();
    EXPECT_TRUE(Holds(s, nullptr));
    s.Clear();
    EXPECT_TRUE(Holds(s, nullptr));
}

TEST(String, FailedAllocationGivesNull)
{
    const String text(" abc ");
    struct Case
    {
        const char* operation;
        std::function<String()> produce;
    };
    const Case cases[] = {
        {"from a pointer", [] { return String("abc"); }},
        {"copy", [&] { return String(text); }},
        {"FromBuffer", [] { return String::FromBuffer("ab", 5); }},
        {"FromInt", [] { return String::FromInt(-12); }},
        {"concatenation", [&] { return text + text; }},
        {"concatenation of nulls", [] { return String() + String(); }},
        {"Mid", [&] { return text.Mid(1, 2); }},
        {"Right", [&] { return text.Right(2); }},
        {"Trim", [&] { return text.Trim(); }},
        {"ToUpper", [&] { return text.ToUpper(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operation);
        FailNextAllocation();
        EXPECT_TRUE(Holds(c.produce(), nullptr));
    }
}

TEST(String, FailedAssignmentLeavesTheTargetNull)
{
    const String source("new");
    String fromString("old");
    FailNextAllocation();
    fromString = source;
    EXPECT_TRUE(Holds(fromString, nullptr));

    String fromPointer("old");
    FailNextAllocation();
    fromPointer = "new";
    EXPECT_TRUE(Holds(fromPointer, nullptr));
}

TEST(String, FirstCharIsTheFirstByteUnsigned)
{
    EXPECT_EQ(String("abc").FirstChar(), 'a');
    EXPECT_EQ(String("\xE9t\xE9").FirstChar(), 0xE9);
}

TEST(StringConcatenation, NullCountsAsEmptyAndBuffersAreExact)
{
    struct Case
    {
        const char* left;
        const char* right;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, ""}, {"", "", ""},         {"ab", nullptr, "ab"},
        {nullptr, "cd", "cd"},  {"ab", "cd", "abcd"}, {"*.c", "|*.h", "*.c|*.h"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.left) + " + " + Shown(c.right));
        const String left(c.left);
        const String right(c.right);
        const String sum = left + right;
        EXPECT_TRUE(Holds(sum, c.expected));
        EXPECT_EQ(lastAllocationSize, std::strlen(c.expected) + 1);
        EXPECT_TRUE(Holds(left, c.left));
        EXPECT_TRUE(Holds(right, c.right));
    }
}

TEST(StringFind, PositionAtOrAfterStart)
{
    struct Case
    {
        const char* text;
        const char* needle;
        LONG start;
        LONG expected;
    };
    const Case cases[] = {
        {"*.c|*.h", "|", 0, 3},
        {"*.c|*.h", "|", 3, 3},
        {"*.c|*.h", "|", 4, -1},
        {nullptr, "|", 0, -1},
        {"*.c|*.h", nullptr, 0, -1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "abc", 3, 3},
        {"abcabc", "abc", 4, -1},
        {"abc", "abcd", 0, -1},
        {"abc", "C", 0, -1},
        {"abc", "", 0, 0},
        {"abc", "", 3, 3},
        {"abc", "", 4, -1},
        {"", "", 0, 0},
        {"", "a", 0, -1},
        {"aaab", "aab", 0, 1},
        {"abc", "a", -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.needle) + " in " + Shown(c.text) + " from " + std::to_string(c.start));
        EXPECT_EQ(String(c.text).Find(c.needle, c.start), c.expected);
    }
}

TEST(StringMid, CountCharactersFromStart)
{
    struct Case
    {
        const char* text;
        LONG start;
        LONG count;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 1, 3, "bcd"},       {"abcdef", 0, 6, "abcdef"}, {"abcdef", 2, 100, "cdef"},
        {"abcdef", 6, 1, ""},          {"abcdef", 7, 1, nullptr},  {"abcdef", 2, 0, ""},
        {"abcdef", 0, -1, nullptr},    {"abcdef", -1, 2, nullptr}, {"abcdef", LongMin, 2, nullptr},
        {"abcdef", 3, LongMax, "def"}, {nullptr, 0, 1, nullptr},   {"", 0, 5, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.text) + ".Mid(" + std::to_string(c.start) + ", " +
                     std::to_string(c.count) + ")");
        EXPECT_TRUE(Holds(String(c.text).Mid(c.start, c.count), c.expected));
    }
}

TEST(StringRight, LastCharacters)
{
    struct Case
    {
        const char* text;
        LONG n;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 2, "ef"},           {"abcdef", 0, ""},
        {"abcdef", 6, "abcdef"},       {"abcdef", 7, "abcdef"},
        {"abcdef", LongMax, "abcdef"}, {"abcdef", -1, nullptr},
        {nullptr, 1, nullptr},         {"", 3, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.text) + ".Right(" + std::to_string(c.n) + ")");
        EXPECT_TRUE(Holds(String(c.text).Right(c.n), c.expected));
    }
}

TEST(StringTrim, BlanksOnlyAtBothEnds)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"  a b  ", "a b"}, {"   ", ""},  {"", ""},       {"\ta ", "\ta"},
        {" a\t", "a\t"},    {"ab", "ab"}, {" \n ", "\n"}, {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.text));
        const String text(c.text);
        EXPECT_TRUE(Holds(text.Trim(), c.expected));
        EXPECT_TRUE(Holds(text, c.text));
    }
}

TEST(StringToUpper, ChangesOnlyTheLettersAToZ)
{
    char every[256];
    for (int i = 1; i < 256; ++i)
    {
        every[i - 1] = static_cast<char>(i);
    }
    every[255] = '\0';
    const String text(every);

    const String upper = text.ToUpper();

    ASSERT_EQ(upper.Length(), 255);
    for (int i = 1; i < 256; ++i)
    {
        SCOPED_TRACE(i);
        const int expected = i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i;
        EXPECT_EQ(static_cast<UCHAR>(upper.Text()[i - 1]), expected);
    }
    EXPECT_TRUE(Holds(text, every));
    EXPECT_TRUE(Holds(String().ToUpper(), nullptr));
    EXPECT_TRUE(Holds(String("").ToUpper(), ""));
}

TEST(StringFromInt, SignedDecimalWithoutPadding)
{
    struct Case
    {
        LONG value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-12, "-12"},
        {4096, "4096"},
        {-100, "-100"},
        {LongMax, "2147483647"},
        {LongMin, "-2147483648"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(Holds(String::FromInt(c.value), c.expected));
        EXPECT_EQ(lastAllocationSize, std::strlen(c.expected) + 1);
    }
}

TEST(StringFromBuffer, TextUpToTheZeroWithRoomForN)
{
    struct Case
    {
        const char* buffer;
        LONG n;
        const char* expected;
    };
    const Case cases[] = {
        {"ab", 5, "ab"}, {"abcdefg", 3, "abc"}, {"abc", 3, "abc"},
        {"abc", 0, ""},  {"", 4, ""},           {nullptr, 4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Shown(c.buffer) + ", " + std::to_string(c.n));
        String s = String::FromBuffer(c.buffer, c.n);
        EXPECT_TRUE(Holds(s, c.expected));
        const auto room = static_cast<std::size_t>(c.n);
        EXPECT_EQ(lastAllocationSize, room + 1);
        std::string expectedBuffer(c.expected);
        expectedBuffer.resize(room + 1, '\0');
        ASSERT_NE(s.Text(), nullptr);
        EXPECT_EQ(std::string(s.Text(), room + 1), expectedBuffer);
    }
    EXPECT_TRUE(Holds(String::FromBuffer("ab", -1), nullptr));
}

TEST(StringFromBuffer, TheRoomCanBeFilled)
{
    String s = String::FromBuffer("ab", 5);
    std::memcpy(s.Text(), "vwxyz", 5);
    EXPECT_TRUE(Holds(s, "vwxyz"));
    EXPECT_EQ(s.Length(), 5);
}

} // namespace
