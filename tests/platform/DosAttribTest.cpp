// The user.DOSATTRIB values that Samba writes, in their text and binary forms.
#include "dos/Attributes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>

namespace
{

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string value;
    for (const int byte : bytes)
    {
        value.push_back(static_cast<char>(byte));
    }
    return value;
}

std::string Text(const char* text)
{
    return std::string(text);
}

std::string TextWithZero(const char* text)
{
    return std::string(text) + '\0';
}

struct DecodeCase
{
    const char* what;
    std::string value;
    std::optional<ULONG> attributes;
};

class DecodeDosAttrib : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeDosAttrib, ReadsTheAttributeWord)
{
    EXPECT_EQ(dosfs::DecodeDosAttrib(GetParam().value), GetParam().attributes) << GetParam().what;
}

// Binary records: the text (here empty or "0x20") and its zero byte, at the
// next even offset the version twice, at the next multiple of four the
// version's fields.
INSTANTIATE_TEST_SUITE_P(
    Forms, DecodeDosAttrib,
    ::testing::Values(
        DecodeCase{"text", Text("0x20"), 0x20},
        DecodeCase{"text with its zero byte", TextWithZero("0x22"), 0x22},
        DecodeCase{"upper-case X and digits", Text("0X1F"), 0x1F},
        DecodeCase{"eight digits", Text("0x80000021"), 0x80000021},
        DecodeCase{"empty", Text(""), std::nullopt},
        DecodeCase{"no digits", Text("0x"), std::nullopt},
        DecodeCase{"no 0x", Text("20"), std::nullopt},
        DecodeCase{"not hex", Text("0x2g"), std::nullopt},
        DecodeCase{"nine digits", Text("0x123456789"), std::nullopt},
        DecodeCase{"version 1", Bytes({0, 0, 1, 0, 1, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0}), 0x21},
        DecodeCase{"version 2 through its pointer",
                   Bytes({0, 0, 2, 0, 2, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0, 0, 0, 0x06, 0, 0, 0}),
                   0x06},
        DecodeCase{"version 2 with a pointer past the end",
                   Bytes({0, 0, 2, 0, 2, 0, 0, 0, 40, 0, 0, 0}), std::nullopt},
        DecodeCase{"version 3 after its text",
                   Bytes({'0', 'x', '2',  '0', 0, 0, 3, 0, 3, 0, 0, 0, 0x11, 0,
                          0,   0,   0x22, 0,   0, 0, 1, 2, 3, 4, 5, 6, 7,    8}),
                   0x22},
        DecodeCase{"version 4 without text",
                   Bytes({0, 0, 4, 0, 4, 0, 0, 0, 0x11, 0, 0, 0, 0x20, 0, 0, 0,
                          1, 2, 3, 4, 5, 6, 7, 8, 1,    2, 3, 4, 5,    6, 7, 8}),
                   0x20},
        DecodeCase{"version 5", Bytes({0,    0, 5, 0, 5, 0, 0, 0, 0x01, 0, 0, 0,
                                       0x04, 0, 0, 0, 1, 2, 3, 4, 5,    6, 7, 8}),
                   0x04},
        DecodeCase{
            "attributes marked invalid, text kept",
            Bytes({'0', 'x', '2', '1', 0, 0, 3, 0, 3, 0, 0, 0, 0x10, 0, 0, 0, 0x06, 0, 0, 0}),
            0x21},
        DecodeCase{"attributes marked invalid, no text",
                   Bytes({0, 0, 4, 0, 4, 0, 0, 0, 0x10, 0, 0, 0, 0x06, 0, 0, 0}), std::nullopt},
        DecodeCase{"switch differs from the version",
                   Bytes({'0', 'x', '2', 0, 3, 0, 4, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x06, 0, 0, 0}),
                   0x2},
        DecodeCase{"cut short", Bytes({0, 0, 4, 0, 4, 0, 0, 0, 0x01, 0, 0}), std::nullopt},
        DecodeCase{"unknown version, text kept",
                   Bytes({'0', 'x', '1', 0, 9, 0, 9, 0, 0x01, 0, 0, 0, 0x06, 0, 0, 0}), 0x1}));

std::uint32_t WordAt(const std::string& value, std::size_t at)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(value[at + i])) << (8 * i);
    }
    return word;
}

TEST(EncodeDosAttrib, WritesTheTextFormWhereNoneExists)
{
    EXPECT_EQ(dosfs::EncodeDosAttrib("", 0x21), TextWithZero("0x21"));
    EXPECT_EQ(dosfs::EncodeDosAttrib("", 0), TextWithZero("0x0"));
}

TEST(EncodeDosAttrib, ReplacesTextAndValuesItCannotRead)
{
    EXPECT_EQ(dosfs::EncodeDosAttrib(TextWithZero("0x20"), 0x6), TextWithZero("0x6"));
    EXPECT_EQ(dosfs::EncodeDosAttrib("garbage", 0x20), TextWithZero("0x20"));
}

TEST(EncodeDosAttrib, KeepsEveryOtherFieldOfABinaryRecord)
{
    const std::string old = Bytes({0, 0, 4, 0, 4, 0, 0, 0, 0x10, 0,  0,  0,  0x20, 0,  0,  0,
                                   1, 2, 3, 4, 5, 6, 7, 8, 9,    10, 11, 12, 13,   14, 15, 16});
    const std::string updated = dosfs::EncodeDosAttrib(old, 0x06);
    ASSERT_EQ(updated.size(), old.size());
    EXPECT_EQ(WordAt(updated, 8), 0x11u) << "the attributes are marked valid";
    EXPECT_EQ(WordAt(updated, 12), 0x06u);
    EXPECT_EQ(updated.substr(16), old.substr(16)) << "times kept";
    EXPECT_EQ(dosfs::DecodeDosAttrib(updated), 0x06u);
}

TEST(EncodeDosAttrib, RealignsTheRecordWhenItsTextGrows)
{
    const std::string old = Bytes({'0', 'x', '2',  '0', 0, 0, 3, 0, 3, 0, 0, 0, 0x11, 0,
                                   0,   0,   0x20, 0,   0, 0, 1, 2, 3, 4, 5, 6, 7,    8});
    const std::string updated = dosfs::EncodeDosAttrib(old, 0x1234);
    ASSERT_EQ(updated.substr(0, 7), TextWithZero("0x1234"));
    EXPECT_EQ(updated.substr(8, 4), Bytes({3, 0, 3, 0}));
    EXPECT_EQ(WordAt(updated, 12), 0x11u);
    EXPECT_EQ(WordAt(updated, 16), 0x1234u);
    EXPECT_EQ(updated.substr(20), old.substr(20));
    EXPECT_EQ(dosfs::DecodeDosAttrib(updated), 0x1234u);
}

TEST(EncodeDosAttrib, WritesTheTextFormOverTheOldPointerRecord)
{
    const std::string old =
        Bytes({0, 0, 2, 0, 2, 0, 0, 0, 12, 0, 0, 0, 0xFF, 0, 0, 0, 0x06, 0, 0, 0});
    EXPECT_EQ(dosfs::EncodeDosAttrib(old, 0x20), TextWithZero("0x20"));
}

} // namespace

namespace
{

TEST(MergeAttributeWord, KeepsTheBitsItDoesNotKnow)
{
    struct Case
    {
        std::uint32_t old;
        ULONG attributes;
        std::uint32_t merged;
    };
    const Case cases[] = {
        {0x80, FILE_ARCHIVED, 0x20},                 // normal gives way
        {0x20, 0, 0x80},                             // nothing left is normal
        {0x820, FILE_SYSTEM | FILE_ARCHIVED, 0x824}, // compressed kept
        {0x10, 0, 0x10},                             // a directory stays one
        {0x27, FILE_HIDDEN, 0x02},
        {0x2000, FILE_DIRECTORY, 0x2000}, // the directory bit is not the caller's
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(dosfs::MergeAttributeWord(c.old, c.attributes), c.merged) << std::hex << c.old;
    }
}

} // namespace
