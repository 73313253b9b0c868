// The resource compiler: scripts compile into sections whose resources read
// back field by field, control data takes the exact byte layouts, and a
// malformed script is refused with the place and the reason.
#include "framework/ControlData.h"
#include "platform/resfmt.h"
#include "platform/styles.h"
#include "tools/rc/Compiler.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace std::string_view_literals;

// Every image is 2 x 1 pixels: the name's length, then its first character.
std::optional<rc::Image> FakeImage(const std::string& file, std::string& error)
{
    if (file == "missing.png")
    {
        error = "file not found";
        return std::nullopt;
    }
    return rc::Image{2, 1, {std::uint32_t(file.size()), std::uint32_t(file[0])}};
}

struct Compiled
{
    std::vector<std::byte> bytes;
    std::optional<res::Section> section;

    res::Bytes Find(ULONG type, ULONG id) const
    {
        auto found = section->Find(type, id);
        EXPECT_TRUE(found) << "resource " << type << ":" << id;
        return found.value_or(res::Bytes());
    }
};

Compiled CompileOk(const std::string& script)
{
    auto result = rc::Compile(script, "test.rc", FakeImage);
    for (const auto& diagnostic : result.diagnostics)
    {
        ADD_FAILURE() << tools::FormatDiagnostic(diagnostic);
    }
    Compiled compiled{result.section, {}};
    compiled.section = res::Section::Parse(res::Bytes(
        reinterpret_cast<const std::byte*>(compiled.bytes.data()), compiled.bytes.size()));
    EXPECT_TRUE(compiled.section);
    return compiled;
}

std::vector<std::uint8_t> Copy(res::Bytes bytes)
{
    std::vector<std::uint8_t> out;
    for (std::byte b : bytes)
    {
        out.push_back(std::to_integer<std::uint8_t>(b));
    }
    return out;
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(U16(b, at)) | std::uint32_t(U16(b, at + 2)) << 16;
}

const char* kDialogScript = R"(
dialog 100
{
    item 100 WC_FRAME "Frame ~title" at 10, 20 size 300, 200
        style FS_ICON | WS_CLIPSIBLINGS
        frame FCF_TITLEBAR | FCF_NOBYTEALIGN
    {
        item FID_CLIENT FRMMain none at 0, 0 size 0, 0 style WS_VISIBLE
        {
            item 101 GUIENTRYFIELD "C:\\" at -5, 19 size 224, 6
                style ES_LEFT | ES_MARGIN | WS_TABSTOP
                pp PP_FONTNAMESIZE "8.Helv"
                pp PP_FOREGROUNDCOLOR rgb(255, 96, 84)
                pp PP_BACKGROUNDCOLORINDEX -3
                entryfield limit 1024
        }
        item 102 "My Class" "" at 1, 2 size 3, 4 style 0x0515
    }
}
)";

TEST(ResourceCompiler, DialogItemsReadBackWithTheirTreeAndFields)
{
    auto compiled = CompileOk(kDialogScript);
    auto dialog = res::ParseDialog(compiled.Find(RT_DIALOG, 100));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->codePage, CP_UTF8);
    ASSERT_EQ(dialog->items.size(), 4u);

    const auto& frame = dialog->items[0];
    EXPECT_EQ(frame.parent, res::kNoParent);
    EXPECT_EQ(frame.className, WC_FRAME);
    EXPECT_EQ(frame.text, "Frame ~title");
    EXPECT_EQ(frame.style, FS_ICON | WS_CLIPSIBLINGS);
    EXPECT_EQ(std::vector<SHORT>({frame.x, frame.y, frame.cx, frame.cy}),
              std::vector<SHORT>({10, 20, 300, 200}));
    EXPECT_EQ(Copy(frame.ctlData), std::vector<std::uint8_t>({0x01, 0x10, 0x00, 0x00}));

    const auto& client = dialog->items[1];
    EXPECT_EQ(client.parent, 0);
    EXPECT_EQ(client.id, FID_CLIENT);
    EXPECT_EQ(client.className, "FRMMain");
    EXPECT_FALSE(client.text) << "'none' is no text at all";
    EXPECT_TRUE(client.ctlData.empty());

    const auto& entry = dialog->items[2];
    EXPECT_EQ(entry.parent, 1) << "a child of the client";
    EXPECT_EQ(entry.text, "C:\\");
    EXPECT_EQ(entry.x, -5);
    ASSERT_EQ(entry.presParams.size(), 3u);
    EXPECT_EQ(entry.presParams[0].id, PP_FONTNAMESIZE);
    EXPECT_EQ(Copy(entry.presParams[0].value),
              std::vector<std::uint8_t>({'8', '.', 'H', 'e', 'l', 'v', 0}));
    EXPECT_EQ(entry.presParams[1].id, PP_FOREGROUNDCOLOR);
    EXPECT_EQ(Copy(entry.presParams[1].value), std::vector<std::uint8_t>({84, 96, 255, 0}));
    EXPECT_EQ(Copy(entry.presParams[2].value), std::vector<std::uint8_t>({0xFD, 0xFF, 0xFF, 0xFF}));
    // ENTRYFDATA: its size, the text limit, no selection.
    EXPECT_EQ(Copy(entry.ctlData), std::vector<std::uint8_t>({8, 0, 0x00, 0x04, 0, 0, 0, 0}));

    const auto& last = dialog->items[3];
    EXPECT_EQ(last.parent, 0);
    EXPECT_EQ(last.className, "My Class");
    EXPECT_EQ(last.text, "") << "an empty text is still a text";
    EXPECT_EQ(last.style, 0x0515u);
}

TEST(ResourceCompiler, NotebookControlDataKeepsDefaultsAsMarkers)
{
    auto compiled = CompileOk(R"(
dialog 1 { item 1 WC_FRAME none at 0, 0 size 1, 1 {
    item 2 GUINOTEBOOK "Text" at 0, 0 size 1, 1
        notebook { majortab 120, 32 minortab default pagebutton 25, 20 } } })");
    auto dialog = res::ParseDialog(compiled.Find(RT_DIALOG, 1));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(Copy(dialog->items[1].ctlData),
              std::vector<std::uint8_t>(
                  {16, 0, 0, 0, 120, 0, 32, 0, 0xFF, 0xFF, 0xFF, 0xFF, 25, 0, 20, 0}));
}

TEST(ResourceCompiler, ContainerControlDataHasTheSettingsThenTheColumns)
{
    auto compiled = CompileOk(R"(
dialog 1 { item 1 WC_FRAME none at 0, 0 size 1, 1 {
    item 2 GUICONTAINER none at 0, 0 size 1, 1
        container
        {
            attributes CV_DETAIL | CA_TREELINE
            origin -1, 2
            delta 3
            icon 4, 5
            treeicon 6, 7
            expanded 8
            collapsed none
            linespacing default
            treeindent 9
            treeline default
            splitbar none
            column "Ab" data CFA_STRING | CFA_LEFT title CFA_CENTER width 12
            column image 77 data CFA_ULONG title CFA_BITMAPORICON object lastleft
        } } })");
    auto dialog = res::ParseDialog(compiled.Find(RT_DIALOG, 1));
    ASSERT_TRUE(dialog);
    auto b = Copy(dialog->items[1].ctlData);
    std::size_t firstColumn = ContainerCtlData::kColumns;
    std::size_t secondColumn = firstColumn + 4 + 4 + 4 + 3 + 4 + 2 + 2;
    ASSERT_EQ(b.size(), secondColumn + 4 + 4 + 2 + 4 + 2 + 2);
    EXPECT_EQ(U16(b, ContainerCtlData::kLength), b.size());
    EXPECT_EQ(U16(b, ContainerCtlData::kReserved), 0);
    EXPECT_EQ(U32(b, ContainerCtlData::kAttributes), CV_DETAIL | CA_TREELINE);
    EXPECT_EQ(std::int32_t(U32(b, ContainerCtlData::kOriginX)), -1);
    EXPECT_EQ(U32(b, ContainerCtlData::kOriginY), 2u);
    EXPECT_EQ(U32(b, ContainerCtlData::kDelta), 3u);
    EXPECT_EQ(U32(b, ContainerCtlData::kIconWidth), 4u);
    EXPECT_EQ(U32(b, ContainerCtlData::kIconHeight), 5u);
    EXPECT_EQ(U32(b, ContainerCtlData::kTreeIconWidth), 6u);
    EXPECT_EQ(U32(b, ContainerCtlData::kTreeIconHeight), 7u);
    EXPECT_EQ(U16(b, ContainerCtlData::kExpandedImage), 8);
    EXPECT_EQ(U16(b, ContainerCtlData::kCollapsedImage), 0);
    EXPECT_EQ(std::int32_t(U32(b, ContainerCtlData::kLineSpacing)), -1);
    EXPECT_EQ(U32(b, ContainerCtlData::kTreeIndent), 9u);
    EXPECT_EQ(std::int32_t(U32(b, ContainerCtlData::kTreeLine)), -1);
    EXPECT_EQ(std::int32_t(U32(b, ContainerCtlData::kSplitBar)), -1);
    EXPECT_EQ(U32(b, ContainerCtlData::kColumnCount), 2u);

    EXPECT_EQ(U32(b, firstColumn), CFA_STRING | CFA_LEFT);
    EXPECT_EQ(U32(b, firstColumn + 4), CFA_CENTER);
    EXPECT_EQ(U32(b, firstColumn + 8), 3u) << "the title's size with its zero byte";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[firstColumn + 12])), "Ab");
    EXPECT_EQ(U32(b, firstColumn + 15), 12u);
    EXPECT_EQ(U16(b, firstColumn + 19), 0);
    EXPECT_EQ(U16(b, firstColumn + 21), 0);

    EXPECT_EQ(U32(b, secondColumn), CFA_ULONG);
    EXPECT_EQ(U32(b, secondColumn + 4), CFA_BITMAPORICON);
    EXPECT_EQ(U16(b, secondColumn + 8), 77) << "a title image has only its id";
    EXPECT_EQ(U32(b, secondColumn + 10), 0u);
    EXPECT_EQ(U16(b, secondColumn + 14), 1);
    EXPECT_EQ(U16(b, secondColumn + 16), 1);
}

TEST(ResourceCompiler, PictureButtonControlDataListsItsFrames)
{
    auto compiled = CompileOk(R"(
dialog 1 { item 1 WC_FRAME none at 0, 0 size 1, 1 {
    item 2 GUIPICBUTTON none at 0, 0 size 1, 1
        picbutton
        {
            linetype 2 border 3 bevel -4 pattern 5 kept 6, -7, 8, 9 interval 80
            frame 1003 flags 0x0521 type GRAPHIC_ICON
            frame 1010 flags PFF_STOPFRAME type GRAPHIC_BITMAP
        } } })");
    auto dialog = res::ParseDialog(compiled.Find(RT_DIALOG, 1));
    ASSERT_TRUE(dialog);
    auto b = Copy(dialog->items[1].ctlData);
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
    {
        words.push_back(U16(b, i));
    }
    EXPECT_EQ(words, std::vector<std::uint16_t>({24 + 12, 30, 2, 3, std::uint16_t(-4), 5, 6,
                                                 std::uint16_t(-7), 80, 2, 8, 9, 1003, 0x0521, 1,
                                                 1010, 0x0020, 3}));
}

TEST(ResourceCompiler, StringsAreStoredInBundlesOfSixteen)
{
    auto compiled =
        CompileOk(R"(strings { 1000 "Tandrel 1.3" 1001 "Files found : " 1015 "" 1016 "x" })");
    EXPECT_FALSE(compiled.section->Find(RT_STRING, 62));
    auto bundle63 = compiled.Find(RT_STRING, 63);
    auto bundle64 = compiled.Find(RT_STRING, 64);
    EXPECT_EQ(res::StringBundleId(1000), 63);
    EXPECT_EQ(res::StringBundleId(1016), 64);

    // 992..1007: the code page, then one length byte (length + 1) and the text with its zero.
    auto b = Copy(bundle63);
    EXPECT_EQ(U16(b, 0), CP_UTF8);
    std::vector<std::uint8_t> expected = {0xB8, 0x04};
    for (int slot = 0; slot < 8; ++slot)
    {
        expected.insert(expected.end(), {1, 0});
    }
    expected.push_back(12);
    expected.insert(expected.end(), {'T', 'a', 'n', 'd', 'r', 'e', 'l', ' ', '1', '.', '3', 0});
    expected.push_back(15);
    for (char c : std::string("Files found : "))
    {
        expected.push_back(std::uint8_t(c));
    }
    expected.push_back(0);
    for (int slot = 10; slot < 16; ++slot)
    {
        expected.insert(expected.end(), {1, 0});
    }
    EXPECT_EQ(b, expected);

    EXPECT_EQ(res::BundleString(bundle63, 1001), "Files found : ");
    EXPECT_EQ(res::BundleString(bundle63, 1015), "");
    EXPECT_EQ(res::BundleString(bundle63, 999), "") << "an id the table lacks is empty";
    EXPECT_EQ(res::BundleString(bundle64, 1016), "x");
}

TEST(ResourceCompiler, PointersHoldTheirImagesAndAliasesShareThem)
{
    auto compiled = CompileOk(R"(
pointer 1 { image "a.png" image "bb.png" hotspot 0, -1 }
pointer 3000 same 1)");
    auto images = res::ParsePointer(compiled.Find(RT_POINTER, 1));
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].cx, 2);
    EXPECT_EQ((*images)[0].cy, 1);
    EXPECT_EQ((*images)[0].xHotspot, 1) << "the centre by default";
    EXPECT_EQ((*images)[0].yHotspot, 0);
    EXPECT_EQ((*images)[1].xHotspot, 0);
    EXPECT_EQ((*images)[1].yHotspot, -1);
    EXPECT_EQ(Copy((*images)[1].pixels), std::vector<std::uint8_t>({6, 0, 0, 0, 'b', 0, 0, 0}));
    EXPECT_EQ(compiled.Find(RT_POINTER, 3000).data(), compiled.Find(RT_POINTER, 1).data());
}

TEST(ResourceCompiler, HelpTablesEndWithAZeroWord)
{
    auto compiled = CompileOk(R"(
helptable 4000 { window 3000 subtable 4001 extended 5012 window 4 subtable 4010 extended none }
helpsubtable 4001 { }
helpsubtable 4010 { controls 6, 7 to 8 panel 5007 controls 3 panel 1 })");
    EXPECT_EQ(Copy(compiled.Find(RT_HELPTABLE, 4000)),
              std::vector<std::uint8_t>({0xB8, 0x0B, 0xA1, 0x0F, 0xFF, 0xFF, 0x94, 0x13, 4, 0, 0xAA,
                                         0x0F, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(Copy(compiled.Find(RT_HELPSUBTABLE, 4001)), std::vector<std::uint8_t>({2, 0, 0, 0}));
    auto entries = res::ParseHelpSubtable(compiled.Find(RT_HELPSUBTABLE, 4010));
    ASSERT_TRUE(entries);
    std::vector<std::pair<int, int>> pairs;
    for (const auto& entry : *entries)
    {
        pairs.emplace_back(entry.control, entry.panel);
    }
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{6, 5007}, {7, 5007}, {8, 5007}, {3, 1}}));
}

struct BadScript
{
    std::string_view script;
    const char* diagnostic;
};

void PrintTo(const BadScript& bad, std::ostream* os)
{
    *os << bad.script;
}

class MalformedScript : public testing::TestWithParam<BadScript>
{
};

TEST_P(MalformedScript, IsRefusedWithThePlaceAndTheReason)
{
    auto result = rc::Compile(GetParam().script, "bad.rc", FakeImage);
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.section.empty());
    ASSERT_FALSE(result.diagnostics.empty());
    EXPECT_EQ(tools::FormatDiagnostic(result.diagnostics.front()), GetParam().diagnostic);
}

INSTANTIATE_TEST_SUITE_P(
    Diagnostics, MalformedScript,
    testing::Values(
        BadScript{"strings {\n 1000 \"open\n}",
                  "bad.rc:2:7: error: text without its closing quote"},
        BadScript{"strings { 1000 \"a\\q\" }",
                  "bad.rc:1:19: error: unknown escape '\\q' in a text"},
        BadScript{"dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1, 1 style WS_VISBLE\n}",
                  "bad.rc:2:47: error: unknown name 'WS_VISBLE'"},
        BadScript{"dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1 1\n}",
                  "bad.rc:2:38: error: expected ',', found the number 1"},
        BadScript{"dialog 70000 { }",
                  "bad.rc:1:8: error: dialog id 70000 is out of range (0 to 65535)"},
        BadScript{"dialog 1 {\n item 1 WC_FRAME none at 0, 40000 size 1, 1\n}",
                  "bad.rc:2:29: error: position 40000 is out of range (-32768 to 32767)"},
        BadScript{"dialog 1 {\n item 1 GUIBUTTON none at 0, 0 size 1, 1\n}",
                  "bad.rc:2:2: error: the first item of dialog 1 must be a WC_FRAME"},
        BadScript{
            "dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1, 1\n item 2 WC_FRAME none at 0, 0 "
            "size 1, 1\n}",
            "bad.rc:3:2: error: a dialog holds one frame item; put the others inside its braces"},
        BadScript{
            "dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1, 1 frame 1 entryfield limit 2\n}",
            "bad.rc:2:49: error: item 1 already has control data"},
        BadScript{"strings {\n 5 \"a\"\n 5 \"b\"\n}",
                  "bad.rc:3:2: error: string 5 is defined twice (first at line 2)"},
        BadScript{"strings { 5 \"\xC3\x28\" }", "bad.rc:1:11: error: the text is not valid UTF-8"},
        BadScript{"pointer 2 same 1", "bad.rc:1:1: error: pointer 2 is the same as pointer 1, "
                                      "which has no images of its own"},
        BadScript{"pointer 1 {\n image \"missing.png\"\n}",
                  "bad.rc:2:2: error: image \"missing.png\": file not found"},
        BadScript{"helptable 4000 {\n window 3000 subtable 4001 extended none\n}",
                  "bad.rc:2:2: error: help table 4000 names subtable 4001, which is not defined"},
        BadScript{"helpsubtable 1 { controls 9 to 3 panel 5 }",
                  "bad.rc:1:27: error: the range 9 to 3 is empty"},
        BadScript{"menu 1 { }", "bad.rc:1:1: error: expected a resource (strings, pointer, dialog, "
                                "helptable or helpsubtable), found 'menu'"},
        BadScript{"dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1, 1 notebook { majortab 1, 2 "
                  "tabs 3 }\n}",
                  "bad.rc:2:66: error: expected majortab, minortab or pagebutton, found 'tabs'"},
        BadScript{"dialog 1 { item 1 WC_FRAME none at 0, 0 size 1, 1",
                  "bad.rc:1:50: error: expected "
                  "'}', found the end of the file"},
        // Texts the resources store zero-terminated would read back cut.
        BadScript{"dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1, 1\n"
                  " { item 2 \"a\0b\" none at 0, 0 size 1, 1 }\n}"sv,
                  "bad.rc:3:11: error: a window class name cannot hold a zero byte"},
        BadScript{"dialog 1 {\n item 1 WC_FRAME none at 0, 0 size 1, 1\n"
                  " pp PP_FONTNAMESIZE \"8.\0Helv\"\n}"sv,
                  "bad.rc:3:21: error: a presentation parameter's text cannot hold a zero byte"},
        BadScript{"dialog 1 { item 1 WC_FRAME none at 0, 0 size 1, 1 {\n"
                  " item 2 GUICONTAINER none at 0, 0 size 1, 1 container {\n"
                  "  column \"A\0b\" data CFA_STRING title CFA_CENTER width 1\n} } }"sv,
                  "bad.rc:3:10: error: a column title cannot hold a zero byte"}));

// A dialog of items inside items, depth deep.
std::string NestedDialog(int depth)
{
    std::string script = "dialog 1 {";
    for (int i = 0; i < depth; ++i)
    {
        script += "\nitem 1 WC_FRAME none at 0, 0 size 1, 1 {";
    }
    return script + std::string(std::size_t(depth), '}') + "}";
}

// Deeper trees than any dialog needs are refused before they run the compiler out of stack.
TEST(ResourceCompiler, ItemsNestAtMostAHundredDeep)
{
    EXPECT_TRUE(rc::Compile(NestedDialog(100), "deep.rc", FakeImage).Ok());
    for (int depth : {101, 50000})
    {
        auto result = rc::Compile(NestedDialog(depth), "deep.rc", FakeImage);
        EXPECT_TRUE(result.section.empty());
        ASSERT_FALSE(result.diagnostics.empty()) << depth << " deep";
        EXPECT_EQ(tools::FormatDiagnostic(result.diagnostics.front()),
                  "deep.rc:102:1: error: items nest at most 100 deep");
    }
}

// Every truncation of a valid section must be rejected or read within bounds.
TEST(ResourceReaders, SurviveEveryTruncation)
{
    std::string script = std::string(kDialogScript) + R"(
strings { 1 "one" 17 "seventeen" }
pointer 1 { image "a.png" }
helptable 1 { window 1 subtable 2 extended 3 }
helpsubtable 2 { controls 1 panel 2 })";
    auto compiled = CompileOk(script);
    const auto& bytes = compiled.bytes;
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        res::Bytes cut(bytes.data(), length);
        auto section = res::Section::Parse(cut);
        if (!section)
        {
            continue;
        }
        for (const auto& entry : section->Entries())
        {
            EXPECT_LE(entry.data.data() + entry.data.size(), cut.data() + cut.size());
        }
    }

    // The resources themselves, cut short, are refused.
    for (auto [type, id] : std::vector<std::pair<ULONG, ULONG>>{
             {RT_DIALOG, 100}, {RT_POINTER, 1}, {RT_HELPTABLE, 1}, {RT_HELPSUBTABLE, 2}})
    {
        auto whole = compiled.Find(type, id);
        for (std::size_t length = 0; length < whole.size(); ++length)
        {
            auto cut = whole.first(length);
            SCOPED_TRACE(testing::Message() << "type " << type << " cut at " << length);
            switch (type)
            {
            case RT_DIALOG:
                EXPECT_FALSE(res::ParseDialog(cut));
                break;
            case RT_POINTER:
                EXPECT_FALSE(res::ParsePointer(cut));
                break;
            case RT_HELPTABLE:
                EXPECT_FALSE(res::ParseHelpTable(cut));
                break;
            default:
                EXPECT_FALSE(res::ParseHelpSubtable(cut));
            }
        }
    }
}

} // namespace
