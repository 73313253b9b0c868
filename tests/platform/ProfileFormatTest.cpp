#include "prf/ProfileFormat.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace std::string_literals;

namespace
{

struct Encoded
{
    std::string bytes;
    std::string text;
};

// The readable form is a promise: text where the bytes are text, hex where not.
TEST(ProfileFormat, ValuesAreTextWhereTheyAreTextAndHexWhereNot)
{
    const Encoded cases[] = {
        {"E.EXE\0"s, "text:E.EXE\\0"},
        {"a\0bc\0"s, "text:a\\0bc\\0"},
        {"\x01\x00"s, "hex:0100"},
        {"\0\0"s, "hex:0000"},
        {"\0"s, "hex:00"},
        {"tab\there\r\n"s, "text:tab\\there\\r\\n"},
        {"back\\slash"s, "text:back\\\\slash"},
        {" padded "s, "text: padded "},
        {"Grüße ☺"s, "text:Grüße ☺"},
        {"   "s, "hex:202020"},
        {"\xff"s, "hex:ff"},
        {"x\x7f"s, "hex:787f"},
        {"a\u2028b"s, "hex:61e280a862"},
        {"\xed\xa0\x80"s, "hex:eda080"}, // a surrogate is not UTF-8
    };
    for (const Encoded& c : cases)
    {
        EXPECT_EQ(prf::EncodeValue(c.bytes), c.text);
        EXPECT_EQ(prf::DecodeValue(c.text), c.bytes) << c.text;
    }
}

TEST(ProfileFormat, NamesEscapeOnlyWhatAKeyFileCannotHold)
{
    const Encoded cases[] = {
        {"Settings", "Settings"},
        {"two words", "two words"},
        {"a=b", "a\\x3db"},
        {"[x]", "\\x5bx\\x5d"},
        {"key[de]", "key\\x5bde\\x5d"},
        {"#hash", "\\x23hash"},
        {"hash#", "hash#"},
        {" both ", "\\x20both\\x20"},
        {"back\\slash", "back\\\\slash"},
        {"new\nline", "new\\x0aline"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"Größe", "Größe"},
        {"Encoding", "\\x45ncoding"},
        {"Encodings", "Encodings"},
    };
    for (const Encoded& c : cases)
    {
        EXPECT_EQ(prf::EncodeName(c.bytes), c.text);
        EXPECT_EQ(prf::DecodeName(c.text), c.bytes) << c.text;
    }
}

// The key file parser gives a key of this name in the first group a meaning
// of its own.
TEST(ProfileFormat, AKeyNamedEncodingComesBackFromTheFirstApplication)
{
    prf::Document document;
    document.Set("First", "Encoding", "text");
    document.Set("First", "encoding", "lower");
    const auto parsed = prf::ParseDocument(prf::FormatDocument(document));
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->Find("First", "Encoding"));
    EXPECT_EQ(*parsed->Find("First", "Encoding"), "text");
    ASSERT_TRUE(parsed->Find("First", "encoding"));
    EXPECT_EQ(*parsed->Find("First", "encoding"), "lower");
}

std::vector<std::string> AwkwardBytes()
{
    std::vector<std::string> cases = {
        "E.EXE\0"s, "text:fake"s, "hex:00"s, "\\x41"s,  "\\0"s,  "[group]"s,  "k=v"s,
        "#c"s,      ";c"s,        " lead"s,  "trail "s, "\xc3"s, "\xc3\xa9"s,
    };
    std::string all;
    for (int b = 0; b < 256; ++b)
    {
        cases.push_back(std::string(1, static_cast<char>(b)));
        all.push_back(static_cast<char>(b));
    }
    cases.push_back(all);
    std::mt19937 random(20240611);
    for (int n = 0; n < 200; ++n)
    {
        std::string bytes(1 + random() % 24, '\0');
        for (char& c : bytes)
        {
            c = static_cast<char>(random() % 256);
        }
        cases.push_back(bytes);
    }
    return cases;
}

TEST(ProfileFormat, EveryValueAndNameComesBackThroughTheKeyFile)
{
    prf::Document document;
    int n = 0;
    for (const std::string& bytes : AwkwardBytes())
    {
        const std::string counter = std::to_string(n++);
        document.Set("Values", counter, bytes);
        std::string name = bytes;
        std::erase(name, '\0');
        if (!name.empty())
        {
            document.Set(name, "Key" + counter, counter);
            document.Set("Keys", name, counter);
        }
    }
    const auto parsed = prf::ParseDocument(prf::FormatDocument(document));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->applications.size(), document.applications.size());
    for (std::size_t a = 0; a < document.applications.size(); ++a)
    {
        const prf::Application& want = document.applications[a];
        const prf::Application& got = parsed->applications[a];
        EXPECT_EQ(got.name, want.name);
        ASSERT_EQ(got.values.size(), want.values.size()) << want.name;
        for (std::size_t k = 0; k < want.values.size(); ++k)
        {
            EXPECT_EQ(got.values[k].key, want.values[k].key);
            EXPECT_EQ(got.values[k].bytes, want.values[k].bytes);
        }
    }
}

TEST(ProfileFormat, TextThatIsNoProfileIsRefused)
{
    const struct
    {
        std::string text;
        const char* fault;
    } cases[] = {
        {"Key=text:x\n", "no group"},
        {"[A\nKey=text:x\n", "no closing bracket"},
        {"[A]\nno pair\n", "no key and value"},
        {"[A]\nKey=plain\n", "no form"},
        {"[A]\nKey=text:\n", "empty text"},
        {"[A]\nKey=hex:\n", "empty hex"},
        {"[A]\nKey=text:bad\\q\n", "unknown escape"},
        {"[A]\nKey=text:cut\\\n", "escape cut off"},
        {"[A]\nKey=text:\\x4\n", "one hex digit"},
        {"[A]\nKey=hex:123\n", "odd digits"},
        {"[A]\nKey=hex:zz\n", "no hex digits"},
        {"[A]\nK\\q=text:x\n", "unknown escape in a name"},
        {"[\\x00]\nKey=text:x\n", "zero byte in a name"},
        {"[A]\nKey=text:x\0y\n"s, "raw zero byte"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(prf::ParseDocument(c.text)) << c.fault;
    }
}

TEST(ProfileFormat, ReadingKeepsTheOrderOfTheFileAndDropsEmptyGroups)
{
    const auto document = prf::ParseDocument("# a comment\n"
                                             "[B]\nz=text:1\na=text:2\n"
                                             "[Empty]\n"
                                             "[A]\nm=hex:01\n");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->applications.size(), 2u);
    EXPECT_EQ(document->applications[0].name, "B");
    EXPECT_EQ(document->applications[0].values[0].key, "z");
    EXPECT_EQ(document->applications[0].values[1].key, "a");
    EXPECT_EQ(document->applications[1].name, "A");
    EXPECT_EQ(*document->Find("A", "m"), "\x01");
    EXPECT_TRUE(prf::ParseDocument(""));
}

TEST(ProfileFormat, RemovingTheLastKeyRemovesTheApplication)
{
    prf::Document document;
    EXPECT_TRUE(document.Set("A", "k", "1"));
    EXPECT_FALSE(document.Set("A", "k", "1"));
    EXPECT_TRUE(document.Set("A", "k", "2"));
    EXPECT_FALSE(document.Remove("A", "other"));
    EXPECT_TRUE(document.Remove("A", "k"));
    EXPECT_EQ(document.FindApplication("A"), nullptr);
    EXPECT_FALSE(document.RemoveApplication("A"));
}

} // namespace
