#include "platform/msgfmt.h"
#include "tools/msgc/Msgc.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Buffer = std::vector<std::byte>;

// Two messages: header 16 bytes, entries at 16 and 28, texts from 40.
Buffer SmallMessageFile()
{
    const tools::msgc::Message messages[] = {{3, "Error.\r\n"}, {14, "Delete?\nSure?\r\n"}};
    return tools::msgc::WriteMessageFile(messages);
}

// Two panels: header 24 bytes, entries at 24 and 44, texts from 64.
Buffer SmallHelpLibrary()
{
    tools::msgc::HelpSource help{"Help",
                                 {{5000, "Name", "One.\n\n- a\n- b"}, {5001, "Date", "Two."}}};
    return tools::msgc::WriteHelpLibrary(help);
}

void PatchU16(Buffer& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::byte>(value & 0xFF);
    bytes.at(offset + 1) = static_cast<std::byte>(value >> 8);
}

void PatchU32(Buffer& bytes, std::size_t offset, std::uint32_t value)
{
    PatchU16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    PatchU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

bool LiesWithin(std::string_view text, const Buffer& bytes)
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return text.data() >= begin && text.size() <= bytes.size() &&
           text.data() - begin <= static_cast<std::ptrdiff_t>(bytes.size() - text.size());
}

// An accepted file must only hand out texts inside its bytes, and find what it lists.
void ExpectConsistent(const res::MessageFile& file, const Buffer& bytes)
{
    for (const res::MessageEntry& entry : file.Messages())
    {
        EXPECT_TRUE(LiesWithin(entry.text, bytes));
        EXPECT_EQ(file.Find(entry.number), entry.text);
    }
}

void ExpectConsistent(const res::HelpLibrary& library, const Buffer& bytes)
{
    EXPECT_TRUE(LiesWithin(library.Title(), bytes));
    for (const res::HelpPanel& panel : library.Panels())
    {
        EXPECT_TRUE(LiesWithin(panel.title, bytes));
        EXPECT_TRUE(LiesWithin(panel.text, bytes));
        ASSERT_TRUE(library.Find(panel.id));
        EXPECT_EQ(library.Find(panel.id)->text, panel.text);
    }
}

TEST(MessageFormatReader, SmallFilesAreReadBack)
{
    const Buffer messageBytes = SmallMessageFile();
    const auto messages = res::ParseMessageFile(messageBytes);
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->Find(14), "Delete?\nSure?\r\n");

    const Buffer helpBytes = SmallHelpLibrary();
    const auto help = res::ParseHelpLibrary(helpBytes);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->Title(), "Help");
    EXPECT_EQ(help->Find(5000)->text, "One.\n\n- a\n- b");
}

TEST(MessageFormatReader, EveryTruncationIsRejected)
{
    const Buffer messages = SmallMessageFile();
    const Buffer help = SmallHelpLibrary();
    // Each prefix gets a buffer of its own size, so that a read past its end is a read past
    // the end of the allocation.
    for (std::size_t size = 0; size < messages.size(); ++size)
    {
        const Buffer prefix(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(res::ParseMessageFile(prefix)) << "message file cut to " << size << " bytes";
    }
    for (std::size_t size = 0; size < help.size(); ++size)
    {
        const Buffer prefix(help.begin(), help.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(res::ParseHelpLibrary(prefix)) << "help library cut to " << size << " bytes";
    }
}

TEST(MessageFormatReader, AppendedBytesAreRejected)
{
    Buffer messages = SmallMessageFile();
    messages.push_back(std::byte{0});
    EXPECT_FALSE(res::ParseMessageFile(messages));

    Buffer help = SmallHelpLibrary();
    help.push_back(std::byte{0});
    EXPECT_FALSE(res::ParseHelpLibrary(help));
}

struct Damage
{
    const char* name;
    std::function<void(Buffer&)> apply;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Damage& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class DamagedMessageFile : public testing::TestWithParam<Damage>
{
};

TEST_P(DamagedMessageFile, IsRejected)
{
    Buffer bytes = SmallMessageFile();
    GetParam().apply(bytes);
    EXPECT_FALSE(res::ParseMessageFile(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedMessageFile,
    testing::Values(
        Damage{"WrongMagic", [](Buffer& b) { PatchU32(b, 0, res::kHelpLibraryMagic); }},
        Damage{"NewerVersion", [](Buffer& b) { PatchU16(b, 4, res::kMessageFileVersion + 1); }},
        Damage{"ReservedWordSet", [](Buffer& b) { PatchU16(b, 6, 1); }},
        Damage{"FileSizeTooLarge", [](Buffer& b) { PatchU32(b, 8, std::uint32_t(b.size() + 1)); }},
        Damage{"CountBeyondFile", [](Buffer& b) { PatchU32(b, 12, 0xFFFFFFFF); }},
        Damage{"IndexOverlapsTexts", [](Buffer& b) { PatchU32(b, 12, 3); }},
        Damage{"TextInHeader", [](Buffer& b) { PatchU32(b, 20, 0); }},
        Damage{"TextInIndex", [](Buffer& b) { PatchU32(b, 20, 30); }},
        Damage{"TextStartsPastEnd",
               [](Buffer& b) { PatchU32(b, 20, std::uint32_t(b.size() + 1)); }},
        Damage{"TextRunsPastEnd", [](Buffer& b) { PatchU32(b, 24, std::uint32_t(b.size())); }},
        Damage{"TextLengthWrapsAround", [](Buffer& b) { PatchU32(b, 24, 0xFFFFFFFF); }},
        Damage{"NumbersDescending", [](Buffer& b) { PatchU32(b, 28, 2); }},
        Damage{"NumberTwice", [](Buffer& b) { PatchU32(b, 28, 3); }},
        Damage{"TextNotUtf8", [](Buffer& b) { b.at(40) = std::byte{0xFF}; }}),
    [](const testing::TestParamInfo<Damage>& testCase)
    { return std::string(testCase.param.name); });

class DamagedHelpLibrary : public testing::TestWithParam<Damage>
{
};

TEST_P(DamagedHelpLibrary, IsRejected)
{
    Buffer bytes = SmallHelpLibrary();
    GetParam().apply(bytes);
    EXPECT_FALSE(res::ParseHelpLibrary(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedHelpLibrary,
    testing::Values(
        Damage{"WrongMagic", [](Buffer& b) { PatchU32(b, 0, res::kMessageFileMagic); }},
        Damage{"NewerVersion", [](Buffer& b) { PatchU16(b, 4, res::kHelpLibraryVersion + 1); }},
        Damage{"FileSizeTooSmall", [](Buffer& b) { PatchU32(b, 8, std::uint32_t(b.size() - 1)); }},
        Damage{"TitleInHeader", [](Buffer& b) { PatchU32(b, 12, 8); }},
        Damage{"TitleRunsPastEnd", [](Buffer& b) { PatchU32(b, 16, 0xFFFFFFF0); }},
        Damage{"CountBeyondFile", [](Buffer& b) { PatchU32(b, 20, 0x10000000); }},
        Damage{"PanelZero", [](Buffer& b) { PatchU16(b, 24, 0); }},
        Damage{"ReservedWordSet", [](Buffer& b) { PatchU16(b, 26, 7); }},
        Damage{"PanelTitleInIndex", [](Buffer& b) { PatchU32(b, 28, 44); }},
        Damage{"PanelTextRunsPastEnd", [](Buffer& b) { PatchU32(b, 40, std::uint32_t(b.size())); }},
        Damage{"PanelTwice", [](Buffer& b) { PatchU16(b, 44, 5000); }},
        Damage{"PanelsDescending", [](Buffer& b) { PatchU16(b, 44, 4999); }},
        Damage{"TitleNotUtf8", [](Buffer& b) { b.at(64) = std::byte{0xC3}; }}),
    [](const testing::TestParamInfo<Damage>& testCase)
    { return std::string(testCase.param.name); });

// Whatever single byte is damaged, the readers neither read outside the bytes nor hand out a
// text that lies outside them.
TEST(MessageFormatReader, AnyDamagedByteIsRejectedOrReadConsistently)
{
    const Buffer messages = SmallMessageFile();
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        for (const std::byte mask : {std::byte{0x01}, std::byte{0x80}, std::byte{0xFF}})
        {
            Buffer damaged = messages;
            damaged[i] ^= mask;
            if (const auto file = res::ParseMessageFile(damaged))
            {
                ExpectConsistent(*file, damaged);
            }
        }
    }
    const Buffer help = SmallHelpLibrary();
    for (std::size_t i = 0; i < help.size(); ++i)
    {
        for (const std::byte mask : {std::byte{0x01}, std::byte{0x80}, std::byte{0xFF}})
        {
            Buffer damaged = help;
            damaged[i] ^= mask;
            if (const auto library = res::ParseHelpLibrary(damaged))
            {
                ExpectConsistent(*library, damaged);
            }
        }
    }
}

TEST(MessageFormatReader, EmptyTextsAtTheEndOfTheFileAreValid)
{
    const Buffer bytes = tools::msgc::WriteHelpLibrary(tools::msgc::HelpSource{});
    ASSERT_EQ(bytes.size(), res::kHelpLibraryHeaderSize);

    const auto library = res::ParseHelpLibrary(bytes);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->Title(), "");
    EXPECT_TRUE(library->Panels().empty());
    EXPECT_EQ(library->Find(1), std::nullopt);
}

} // namespace
