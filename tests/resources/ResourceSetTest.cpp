// The program's own resource set, as linked into the executable: every
// dialog item with its class, id, text and place, the string table, the
// pictures and the help tables.
#include "framework/ControlData.h"
#include "platform/dos.h"
#include "platform/resfmt.h"
#include "platform/styles.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{

// Address and size come from two separate calls on module 0, the program itself. A failure is
// reported but doesn't stop the test: if no data was found, the size is taken as 0 and the caller
// gets an empty range. Nothing is copied, so the result points straight at the stored resource.
res::Bytes Resource(ULONG type, ULONG id)
{
    PVOID data = nullptr;
    ULONG size = 0;
    EXPECT_EQ(DosGetResource(0, type, id, &data), NO_ERROR) << "resource " << type << ":" << id;
    EXPECT_EQ(DosQueryResourceSize(0, type, id, &size), NO_ERROR);
    return res::Bytes(static_cast<const std::byte*>(data), data ? size : 0);
}

// Parses the template anew on each call. The check is an EXPECT because ASSERT can't be used in a
// function that returns a value; after a failure the caller gets a template without items.
res::DialogTemplate Dialog(ULONG id)
{
    auto dialog = res::ParseDialog(Resource(RT_DIALOG, id));
    EXPECT_TRUE(dialog) << "dialog " << id;
    return dialog.value_or(res::DialogTemplate{});
}

// Returns the first item with the id, or null. The pointer leads into dialog.items, so the caller
// must keep the template in a variable for as long as the item is used.
const res::DialogItem* FindItem(const res::DialogTemplate& dialog, USHORT id)
{
    for (const auto& item : dialog.items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// A copy of one item of a dialog; its texts and data point into the resource
// section, which lives as long as the program.
res::DialogItem Item(ULONG dialog, USHORT id)
{
    auto loaded = Dialog(dialog);
    const res::DialogItem* item = FindItem(loaded, id);
    EXPECT_NE(item, nullptr) << "dialog " << dialog << " item " << id;
    // The item is copied here, before the template it was found in goes out of scope. A missing
    // item has been reported by now and yields an empty one.
    return item != nullptr ? *item : res::DialogItem{};
}

// Gives plain numbers in a vector of its own, which can be compared with == and which the test
// framework prints readably.
std::vector<std::uint8_t> Copy(res::Bytes bytes)
{
    std::vector<std::uint8_t> out;
    for (std::byte b : bytes)
    {
        out.push_back(std::to_integer<std::uint8_t>(b));
    }
    return out;
}

struct ExpectedItem
{
    // Dialog and id together name an item. The id alone isn't enough: 3032 and 1 each occur in two
    // dialogs.
    ULONG dialog;
    USHORT id;
    const char* className;
    const char* text; // nullptr: no text
    // Left edge, bottom edge, width and height, in that order, since PM counts y upwards from the
    // bottom.
    SHORT place[4];
};

// The frame opens each dialog's rows and has the dialog's own number as its id. The number of rows
// per dialog is checked as well, so a control added to or taken from a template needs the same
// change here.
const ExpectedItem kItems[] = {
    {3000, 3000, WC_FRAME, "Tandrel Version 1.3", {73, 20, 297, 173}},
    {3000, FID_CLIENT, "FRMMain", nullptr, {0, 0, 0, 0}},
    {3000, 3001, "GUINOTEBOOK", "Text", {0, 0, 297, 173}},
    {3002, 3002, WC_FRAME, "~Search", {142, 60, 295, 134}},
    {3002, 3003, "GUIBUTTON", "Name", {5, 104, 36, 10}},
    {3002, 3004, "GUICOMBOBOX", "*.*", {42, 74, 94, 40}},
    {3002, 3005, "GUIBUTTON", "Date", {5, 88, 36, 10}},
    {3002, 3006, "GUICOMBOBOX", "=", {42, 68, 21, 30}},
    {3002, 3007, "GUISPINBUTTON", "Text", {67, 89, 16, 9}},
    {3002, 3008, "GUISTATIC", ":", {83, 88, 4, 10}},
    {3002, 3009, "GUISPINBUTTON", "Text", {86, 89, 16, 9}},
    {3002, 3010, "GUISTATIC", ":", {102, 88, 4, 10}},
    {3002, 3011, "GUISPINBUTTON", "Text", {106, 89, 30, 9}},
    {3002, 3012, "GUIBUTTON", "Time", {5, 72, 36, 10}},
    {3002, 3013, "GUICOMBOBOX", "=", {42, 52, 21, 30}},
    {3002, 3014, "GUISPINBUTTON", "Text", {88, 73, 16, 9}},
    {3002, 3015, "GUISTATIC", ":", {106, 72, 4, 10}},
    {3002, 3016, "GUISPINBUTTON", "Text", {111, 73, 25, 9}},
    {3002, 3017, "GUIBUTTON", "Size", {146, 104, 36, 10}},
    {3002, 3018, "GUICOMBOBOX", "=", {183, 84, 21, 30}},
    {3002, 3019, "GUISPINBUTTON", "Text", {211, 105, 42, 9}},
    {3002, 3020, "GUISTATIC", "Bytes", {257, 105, 25, 9}},
    {3002, 3021, "GUIBUTTON", "Attributes", {146, 88, 40, 10}},
    {3002, 3022, "GUIBUTTON", "R", {186, 88, 18, 10}},
    {3002, 3023, "GUIBUTTON", "S", {208, 88, 18, 10}},
    {3002, 3024, "GUIBUTTON", "H", {228, 88, 18, 10}},
    {3002, 3025, "GUIBUTTON", "A", {248, 88, 18, 10}},
    {3002, 3026, "GUIBUTTON", "EA", {268, 88, 24, 10}},
    {3002, 3027, "GUISTATIC", "Start Paths:", {5, 58, 60, 8}},
    {3002, 3028, "GUILISTBOX", "Text", {4, 28, 227, 30}},
    {3002, 3029, "GUIENTRYFIELD", "C:\\", {5, 19, 224, 6}},
    {3002, 1, "GUIBUTTON", "A~dd...", {7, 4, 37, 12}},
    {3002, 3031, "GUIBUTTON", "~Delete", {47, 4, 37, 12}},
    {3002, 3032, "GUIBUTTON", "A~ll", {94, 4, 37, 12}},
    {3002, 3033, "GUIBUTTON", "All Dri~ves", {145, 4, 60, 12}},
    {3002, 3034, "GUIBUTTON", "~Go!", {252, 67, 40, 14}},
    {3002, 3035, "GUIBUTTON", "~Stop", {252, 52, 40, 14}},
    {3002, 3036, "GUIPICBUTTON", nullptr, {259, 34, 26, 18}},
    {3002, 3037, "GUIBUTTON", "~Help", {252, 19, 40, 14}},
    {3002, 3038, "GUIBUTTON", "~About...", {252, 4, 40, 14}},
    {3002, 3039, "GUISTATIC", nullptr, {140, 70, 2, 48}},
    {3040, 3040, WC_FRAME, "About Tandrel", {264, 41, 176, 138}},
    {3040, 0, "GUISTATIC", nullptr, {3, 18, 170, 118}},
    {3040, 3041, "GUISTATIC", "Tandrel 1.3", {7, 108, 162, 13}},
    {3040, 3042, "GUISTATIC", "A file finder for the Linux desktop", {7, 78, 162, 20}},
    {3040, 1, "GUIBUTTON", "~OK", {65, 2, 46, 14}},
    {3048, 3048, WC_FRAME, "~Results", {77, 70, 295, 134}},
    {3048, 3049, "GUIBUTTON", "~Edit", {4, 4, 30, 14}},
    {3048, 3050, "GUIBUTTON", "~Run", {36, 4, 30, 14}},
    {3048, 3032, "GUIBUTTON", "~All", {80, 4, 30, 14}},
    {3048, 3051, "GUIBUTTON", "~None", {112, 4, 30, 14}},
    {3048, 3052, "GUIBUTTON", "~Help", {252, 4, 40, 14}},
    {3048, 3053, "GUICONTAINER", "Files matching search pattern", {0, 21, 295, 113}},
    {3054, 3054, WC_FRAME, "~Preferences", {160, 80, 295, 134}},
    {3054, 3055, "GUISTATIC", "Program Start Parameters:", {10, 121, 92, 10}},
    {3054, 3056, "GUIBUTTON", "~All Drives selected after Start", {20, 109, 115, 12}},
    {3054, 3057, "GUIBUTTON", "Skip ~CD-ROM Drives", {138, 109, 130, 12}},
    {3054, 3058, "GUIBUTTON", "Skip ~Network Drives", {138, 97, 130, 12}},
    {3054, 3059, "GUISTATIC", "My favourite ~Editor:", {10, 89, 92, 10}},
    {3054, 3060, "GUIENTRYFIELD", "E.EXE", {22, 79, 137, 8}},
    {3054, 3061, "GUIBUTTON", "~Browse...", {170, 76, 50, 14}},
    {3054, 3062, "GUIBUTTON", "Multiple ~Files", {230, 77, 57, 12}},
    {3054, 3063, "GUISTATIC", "Command Line ~Prefix:", {20, 64, 82, 10}},
    {3054, 3064, "GUIENTRYFIELD", nullptr, {106, 65, 53, 8}},
    {3054, 3065, "GUIBUTTON", "~Prefix per File", {170, 63, 57, 12}},
    {3054, 3066, "GUISTATIC", "Command Line ~Suffix:", {20, 51, 82, 10}},
    {3054, 3067, "GUIENTRYFIELD", nullptr, {106, 52, 53, 8}},
    {3054, 3068, "GUIBUTTON", "~Suffix per File", {170, 50, 57, 12}},
    {3054, 3069, "GUISTATIC", "Search-Thread Priority:", {10, 36, 85, 10}},
    {3054, 3070, "GUIBUTTON", "~Idle Time", {20, 26, 70, 10}},
    {3054, 3071, "GUIBUTTON", "~Regular", {20, 14, 70, 10}},
    {3054, 3072, "GUIBUTTON", "~Time Critical", {20, 2, 70, 10}},
    {3054, 3073, "GUISTATIC", "Date Style:", {100, 36, 57, 10}},
    {3054, 3074, "GUIBUTTON", "~DD/MM/YYYY", {110, 26, 70, 10}},
    {3054, 3075, "GUIBUTTON", "~MM/DD/YYYY", {110, 14, 70, 10}},
    {3054, 3076, "GUIBUTTON", "~Help", {252, 4, 40, 14}},
};

TEST(ResourceSet, EveryDialogItemIsThereWithItsClassTextAndPlace)
{
    std::map<ULONG, std::size_t> expectedCount;
    for (const auto& expected : kItems)
    {
        SCOPED_TRACE(testing::Message() << "dialog " << expected.dialog << " item " << expected.id);
        ++expectedCount[expected.dialog];
        // Held in a variable because the item found next points into it.
        auto dialog = Dialog(expected.dialog);
        const res::DialogItem* item = FindItem(dialog, expected.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->className, expected.className);
        // No text at all is something other than an empty text, so it is checked on the optional
        // itself.
        if (expected.text == nullptr)
        {
            EXPECT_FALSE(item->text);
        }
        else
        {
            EXPECT_EQ(item->text, expected.text);
        }
        // Compared as whole vectors, so that one failure shows all four numbers of both sides.
        EXPECT_EQ(std::vector<SHORT>({item->x, item->y, item->cx, item->cy}),
                  std::vector<SHORT>(std::begin(expected.place), std::end(expected.place)));
    }
    // Each row was found above, so an equal count proves that the template holds nothing the table
    // doesn't list.
    for (auto [id, count] : expectedCount)
    {
        EXPECT_EQ(Dialog(id).items.size(), count) << "dialog " << id << " has no other items";
    }
}

TEST(ResourceSet, TemplatesHaveTheirFrameFirstAndTheirControlsInside)
{
    for (ULONG id : {3000u, 3002u, 3040u, 3048u, 3054u})
    {
        auto dialog = Dialog(id);
        // Must be fatal, since the first item is read next.
        ASSERT_FALSE(dialog.items.empty());
        EXPECT_EQ(dialog.items[0].className, WC_FRAME);
        EXPECT_EQ(dialog.items[0].id, id);
        for (std::size_t i = 1; i < dialog.items.size(); ++i)
        {
            // A parent is given as a position in the item list. Position 0 is the frame; the
            // notebook 3001 sits in the client window, which comes second in dialog 3000.
            USHORT expectedParent = id == 3000 && dialog.items[i].id == 3001 ? 1 : 0;
            EXPECT_EQ(dialog.items[i].parent, expectedParent) << "item " << dialog.items[i].id;
        }
    }
}

TEST(ResourceSet, FramesCarryTheirCreationFlags)
{
    std::map<ULONG, ULONG> flags = {
        {3000, 0x5033}, {3002, 0x1000}, {3040, 0x5003}, {3048, 0x1000}, {3054, 0x1000}};
    for (auto [id, expected] : flags)
    {
        // Takes a copy, since the template returned by Dialog is gone at the end of the statement.
        // If parsing failed, at(0) throws instead of reading past an empty list.
        auto frame = Dialog(id).items.at(0);
        // The frame's control data is exactly one ULONG, the creation flags.
        ASSERT_EQ(frame.ctlData.size(), 4u);
        res::ByteReader in(frame.ctlData);
        EXPECT_EQ(in.U32(0), expected) << "dialog " << id;
    }
    // Spells out the flags of dialog 3000 by name, which ties the bare number in the map above to
    // the constants.
    EXPECT_EQ(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_NOBYTEALIGN |
                  FCF_ICON,
              0x5033u);
}

TEST(ResourceSet, OnlyTheSearchAnimationStartsHiddenAndOnlyThePatternsStartDisabled)
{
    for (ULONG id : {3002u, 3040u, 3048u, 3054u})
    {
        // Naming a member directly on the returned template keeps the whole template alive while
        // the loop runs.
        for (const auto& item : Dialog(id).items)
        {
            // The rule is about controls, so the frames are passed over.
            if (item.className == WC_FRAME)
            {
                continue;
            }
            bool visible = (item.style & WS_VISIBLE) != 0;
            // Each comparison works both ways: the one exception must differ, and every other
            // control must not.
            EXPECT_EQ(visible, item.id != 3036) << "item " << item.id;
            EXPECT_EQ((item.style & WS_DISABLED) != 0, item.id == 3004) << "item " << item.id;
        }
    }
    // The whole style is compared, so no bit beyond these may be set, WS_VISIBLE included.
    EXPECT_EQ(Item(3002, 3036).style, 0x0515u);
}

TEST(ResourceSet, SearchAnimationControlDataHasItsEightFrames)
{
    const auto item = Item(3002, 3036);
    // The twelve words here take 24 bytes, and each of the eight frames adds three words, or 6
    // bytes. The first word is the length of the whole: 24 + 48 = 72.
    std::vector<std::uint16_t> expected = {24 + 6 * 8, 30, 0, 0, 0, 0, 0, 0, 80, 8, 0, 0};
    // The order is part of what is checked, and it isn't the order of the ids: 1010 comes second,
    // between 1003 and 1004.
    for (USHORT frame : {1003, 1010, 1004, 1005, 1006, 1007, 1008, 1009})
    {
        expected.insert(expected.end(), {frame, 0x0521, 1});
    }
    res::ByteReader in(item.ctlData);
    std::vector<std::uint16_t> words;
    // Reads to the end of the data, so surplus words would make the vectors differ in length. If a
    // last word were cut short, value() would throw.
    for (std::size_t at = 0; at < in.Size(); at += 2)
    {
        words.push_back(in.U16(at).value());
    }
    EXPECT_EQ(words, expected);
}

TEST(ResourceSet, ResultsContainerControlDataHasItsSevenColumns)
{
    const auto item = Item(3048, 3053);
    res::ByteReader in(item.ctlData);
    // The data begins with its own length, which must agree with the number of bytes really
    // stored.
    EXPECT_EQ(in.U16(ContainerCtlData::kLength), in.Size());
    // Exact equality, so an additional attribute fails just as a missing one does.
    EXPECT_EQ(in.U32(ContainerCtlData::kAttributes),
              CV_DETAIL | CV_MINI | CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLECENTER |
                  CA_DETAILSVIEWTITLES | CA_DRAWICON | CA_TITLEREADONLY | CA_TREELINE);
    for (std::size_t zero :
         {ContainerCtlData::kOriginX, ContainerCtlData::kOriginY, ContainerCtlData::kDelta,
          ContainerCtlData::kIconWidth, ContainerCtlData::kIconHeight,
          ContainerCtlData::kTreeIconWidth, ContainerCtlData::kTreeIconHeight})
    {
        EXPECT_EQ(in.U32(zero), 0u) << "offset " << zero;
    }
    // Checked apart from the fields above because these two are only 16 bits wide.
    EXPECT_EQ(in.U16(ContainerCtlData::kExpandedImage), 0);
    EXPECT_EQ(in.U16(ContainerCtlData::kCollapsedImage), 0);
    for (std::size_t byDefault : {ContainerCtlData::kLineSpacing, ContainerCtlData::kTreeIndent,
                                  ContainerCtlData::kTreeLine, ContainerCtlData::kSplitBar})
    {
        // Any negative number will do. The call to value() matters: an empty optional counts as
        // less than 0, so without it an unreadable field would pass.
        EXPECT_LT(in.S32(byDefault).value(), 0) << "offset " << byDefault;
    }
    // Must be fatal, because the walk over the columns below makes sense only if there are seven.
    ASSERT_EQ(in.U32(ContainerCtlData::kColumnCount), 7u);

    struct Column
    {
        // The blanks on both sides belong to the stored title and count towards its length.
        const char* title;
        ULONG flData;
    };
    const ULONG common = CFA_VCENTER | CFA_HORZSEPARATOR;
    // The name is the one column without CFA_FIREADONLY, and the full path, being last, is the one
    // without CFA_SEPARATOR. The EA size is kept as a string, the file size as a number.
    const Column columns[] = {
        {"   Name   ", CFA_STRING | CFA_LEFT | CFA_SEPARATOR | common},
        {"   Date   ", CFA_DATE | CFA_RIGHT | CFA_SEPARATOR | CFA_FIREADONLY | common},
        {"   Time   ", CFA_TIME | CFA_RIGHT | CFA_SEPARATOR | CFA_FIREADONLY | common},
        {"   Attributes   ", CFA_STRING | CFA_RIGHT | CFA_SEPARATOR | CFA_FIREADONLY | common},
        {"   EA Size (Bytes)   ", CFA_STRING | CFA_RIGHT | CFA_SEPARATOR | CFA_FIREADONLY | common},
        {"   Size   ", CFA_ULONG | CFA_RIGHT | CFA_SEPARATOR | CFA_FIREADONLY | common},
        {"   Full Path   ", CFA_STRING | CFA_LEFT | CFA_FIREADONLY | common},
    };
    // Columns follow each other without padding and vary in length, so the position of each
    // depends on the titles before it. One column is 12 bytes, the title with its zero, and 8
    // bytes more: for "   Name   " that is 12 + 11 + 8 = 31.
    std::size_t at = ContainerCtlData::kColumns;
    for (const auto& column : columns)
    {
        SCOPED_TRACE(column.title);
        EXPECT_EQ(in.U32(at), column.flData);
        EXPECT_EQ(in.U32(at + 4), CFA_CENTER | CFA_VCENTER | CFA_FITITLEREADONLY);
        EXPECT_EQ(in.CString(at + 12), column.title);
        // Steps over the fixed part, the title and its terminating zero, to the fields behind it.
        at += 12 + std::string_view(column.title).size() + 1;
        EXPECT_EQ(in.U32(at), 0u) << "as wide as the data";
        EXPECT_EQ(in.U16(at + 4), 0);
        EXPECT_EQ(in.U16(at + 6), 0);
        at += 8;
    }
    // The walk must end exactly where the data ends. This also catches a wrong step that happened
    // to land on matching values.
    EXPECT_EQ(at, in.Size());
}

TEST(ResourceSet, NotebookControlDataAndEntryFieldLimits)
{
    const auto notebook = Item(3000, 3001);
    // Compared byte by byte and not through ByteReader, so the stored byte order is fixed as well.
    EXPECT_EQ(Copy(notebook.ctlData), std::vector<std::uint8_t>({16, 0, 0, 0, 120, 0, 32, 0, 0xFF,
                                                                 0xFF, 0xFF, 0xFF, 25, 0, 20, 0}));
    // The field for the start path takes up to 1024 characters, the three fields of the
    // preferences 255 each.
    for (auto [dialog, id, limit] : std::vector<std::tuple<ULONG, USHORT, USHORT>>{
             {3002, 3029, 1024}, {3054, 3060, 255}, {3054, 3064, 255}, {3054, 3067, 255}})
    {
        // The copied item is gone after this line, but the reader stays valid because the control
        // data itself lies in the resource section.
        res::ByteReader in(Item(dialog, id).ctlData);
        EXPECT_EQ(in.U16(0), sizeof(ENTRYFDATA));
        EXPECT_EQ(in.U16(2), limit) << "entry field " << id;
    }
}

TEST(ResourceSet, PresentationParametersOfTheTemplates)
{
    // Looks for the first font parameter and returns an empty string if the item has none.
    auto fontOf = [](const res::DialogItem& item) -> std::string
    {
        for (const auto& param : item.presParams)
        {
            if (param.id == PP_FONTNAMESIZE)
            {
                // The constructor reads up to the first zero byte, so the stored parameter has to
                // include its terminator.
                return std::string(reinterpret_cast<const char*>(param.value.data()));
            }
        }
        return "";
    };
    // Returns an optional because 0 is a real colour, black, and couldn't stand for a missing one.
    auto colourOf = [](const res::DialogItem& item) -> std::optional<ULONG>
    {
        for (const auto& param : item.presParams)
        {
            if (param.id == PP_FOREGROUNDCOLOR)
            {
                return res::ByteReader(param.value).U32(0);
            }
        }
        return std::nullopt;
    };
    auto notebook = Item(3000, 3001);
    EXPECT_EQ(fontOf(notebook), "8.Helv");
    // PM keeps colours as red, green, blue from the top down, so this is red FF, green 60, blue
    // 54.
    EXPECT_EQ(colourOf(notebook), 0xFF6054u);
    EXPECT_EQ(colourOf(Item(3002, 3008)), 0x040404u);
    EXPECT_EQ(fontOf(Item(3040, 3041)), "18.Times New Roman Italic");
    EXPECT_EQ(fontOf(Item(3040, 3042)), "12.Times New Roman Italic");
    EXPECT_EQ(fontOf(Item(3002, 3034)), "") << "Go! keeps the inherited font";
}

// Ids left out, such as 1024 to 1027, aren't ignored: the test below expects an empty text for
// them. A string added to the resources therefore needs an entry here.
const std::map<USHORT, std::string> kStrings = {
    {1000, "Tandrel 1.3"},
    {1001, "Files found : "},
    {1002, "Cancelled - goto Results to see files so far."},
    {1003, "No matching files found."},
    {1004, "Path does not exist!"},
    {1005, "An error occurred!"},
    {1006, "Name"},
    {1007, "Date"},
    {1008, "Time"},
    {1009, "Attributes"},
    {1010, "Size"},
    {1011, "Include Subdirectories"},
    {1012, "~Go!"},
    {1013, "~Stop"},
    {1014, "~Edit"},
    {1015, "~About..."},
    {1016, "Searching Files..."},
    {1017, "Nothing to do!"},
    {1018, "A~ll"},
    {1019, "~None"},
    {1020, "A~dd..."},
    {1021, "~Delete"},
    {1022, "Tandrel"},
    {1023, "Path already in List of search paths!"},
    {1028, "File not found : "},
    {1029, "files matching search pattern"},
    {1030, "Failed to delete file : "},
    {1031, "All Dri~ves"},
    {1032, "~Help"},
    {1033, "About Tandrel"},
    {1034, "Search Results"},
    {1035, "Name"},
    {1036, "Date"},
    {1037, "Time"},
    {1038, "Attributes"},
    {1039, "Size"},
    {1040, "Full Path"},
    {1041, "~Run"},
    {1044, "Bytes"},
    {1045, "~OK"},
    {1046, "please wait..."},
    {1047, "~Search"},
    {1048, "~Results"},
    {1049, "~Preferences"},
    {1050, "Start Paths:"},
    {1051, "Tandrel"},
    {1055, "WNDResults"},
    {1056, "DLGMain"},
    {1057, "Editor"},
    {1058, "EditorSuffix"},
    {1059, "EditorMultiFile"},
    {1060, "ThreadPriority"},
    {1061, "DateStyle"},
    {1062, "AllDrvsOnInit"},
    {1063, "~Browse..."},
    {1064, "~All Drives selected after Start"},
    {1065, "Multiple ~Files"},
    {1066, "My favourite ~Editor:"},
    {1067, "Program Start Parameters"},
    {1068, "Command Line ~Suffix"},
    {1069, "Date Style:"},
    {1070, "Search Thread Priority:"},
    {1071, "~DD/MM/YY"},
    {1072, "~MM/DD/YY"},
    {1073, "~Idle Time"},
    {1074, "~Regular"},
    {1075, "~Time Critical"},
    {1076, "Skip ~CD-ROM Drives"},
    {1077, "Skip ~Network Drives"},
    {1078, "SkipCDDrvs"},
    {1079, "SkipNetDrvs"},
    {1080, "Failed to set Thread-Priority!"},
    {1081, "EditorPrefix"},
    {1082, "EditorPrefixPerFile"},
    {1083, "EditorSuffixPerFile"},
    {1084, "~Prefix per File"},
    {1085, "~Suffix per File"},
    {1086, "Command Line ~Prefix"},
    {1087, "EA Size"},
    {1088, "My favourite Editor"},
    {1090, "WNDSearch"},
    {1091, "WNDSettings"},
    {1092, "Current Path : "},
    {1093, "N/A"},
};

TEST(ResourceSet, StringTableHoldsEveryTextInBundles63To69)
{
    // A bundle holds 16 strings, and string id belongs to bundle id / 16 + 1. The lowest text,
    // 1000, falls into bundle 63 and the highest, 1093, into 69.
    for (USHORT bundle = 63; bundle <= 69; ++bundle)
    {
        auto bytes = Resource(RT_STRING, bundle);
        EXPECT_EQ(res::BundleCodePage(bytes), CP_UTF8);
    }
    PVOID data = nullptr;
    // The neighbours on both sides must be absent, so the table neither starts earlier nor runs
    // on.
    EXPECT_EQ(DosGetResource(0, RT_STRING, 62, &data), ERROR_RESOURCE_NOT_FOUND);
    EXPECT_EQ(DosGetResource(0, RT_STRING, 70, &data), ERROR_RESOURCE_NOT_FOUND);
    // Covers all slots of the seven bundles and not just the used ones: 62 * 16 = 992 is the first
    // and 69 * 16 - 1 = 1103 the last.
    for (USHORT id = 992; id < 1104; ++id)
    {
        auto text = res::BundleString(Resource(RT_STRING, res::StringBundleId(id)), id);
        ASSERT_TRUE(text) << "string " << id;
        auto expected = kStrings.find(id);
        // An unused slot is present in its bundle with an empty text, which is why the lookup
        // above must succeed for it too.
        EXPECT_EQ(*text, expected == kStrings.end() ? "" : expected->second) << "string " << id;
    }
}

TEST(ResourceSet, IconsAndAnimationFramesArePictures)
{
    auto program = res::ParsePointer(Resource(RT_POINTER, 1));
    ASSERT_TRUE(program);
    std::vector<int> sizes;
    for (const auto& image : *program)
    {
        // Every picture is square, so the width alone is collected as its size.
        EXPECT_EQ(image.cx, image.cy);
        sizes.push_back(image.cx);
    }
    // Fixes the order too: the pictures are stored from small to large.
    EXPECT_EQ(sizes, std::vector<int>({16, 32, 48, 64}));
    for (ULONG sameIcon : {1000u, 3000u, 3040u})
    {
        // Compares addresses and not contents: the three ids must lead to the very same stored
        // bytes as icon 1, not to copies of them.
        EXPECT_EQ(Resource(RT_POINTER, sameIcon).data(), Resource(RT_POINTER, 1).data());
    }

    std::vector<std::vector<std::uint8_t>> frames;
    for (ULONG id = 1003; id <= 1010; ++id)
    {
        auto images = res::ParsePointer(Resource(RT_POINTER, id));
        ASSERT_TRUE(images) << "frame " << id;
        // Must be fatal before the two pictures are indexed. Each frame comes in widths of 32 and
        // 64, and only the smaller goes on to the comparisons below.
        ASSERT_EQ(images->size(), 2u);
        EXPECT_EQ((*images)[0].cx, 32);
        EXPECT_EQ((*images)[1].cx, 64);
        frames.push_back(Copy((*images)[0].pixels));
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        std::size_t opaque = 0;
        // A pixel takes four bytes and the fourth is its opacity, so the walk starts at 3 and
        // steps by 4.
        for (std::size_t p = 3; p < frames[i].size(); p += 4)
        {
            // The comparison adds 1 or 0; pixels that are only partly opaque don't count.
            opaque += frames[i][p] == 0xFF;
        }
        // Dividing by 4 gives the pixels and by 8 an eighth of them. A 32 by 32 picture has 4096
        // bytes and 1024 pixels, so more than 128 must be fully opaque.
        EXPECT_GT(opaque, frames[i].size() / 4 / 8) << "frame " << i << " shows something";
        // Looking only at earlier frames compares each pair once and never a frame with itself.
        for (std::size_t k = 0; k < i; ++k)
        {
            EXPECT_NE(frames[i], frames[k]) << "frames " << k << " and " << i << " differ";
        }
    }
}

TEST(ResourceSet, HelpTablesTieWindowsAndControlsToPanels)
{
    auto table = res::ParseHelpTable(Resource(RT_HELPTABLE, 4000));
    ASSERT_TRUE(table);
    std::vector<std::tuple<int, int, int>> entries;
    for (const auto& entry : *table)
    {
        entries.emplace_back(entry.window, entry.subtable, entry.extendedPanel);
    }
    // The order of the entries is checked along with their values. An extended panel of 0 stands
    // in two of them, 3040 and 4.
    EXPECT_EQ(entries, (std::vector<std::tuple<int, int, int>>{{3000, 4001, 5012},
                                                               {3002, 4002, 5012},
                                                               {3040, 4003, 0},
                                                               {3048, 4004, 5013},
                                                               {3054, 4005, 5014},
                                                               {4, 4010, 0}}));

    // Turns a subtable into a map from control to panel, so that the order of its entries doesn't
    // matter. If a control were listed twice, the later panel would win.
    auto panels = [](ULONG subtable)
    {
        std::map<int, int> map;
        auto parsed = res::ParseHelpSubtable(Resource(RT_HELPSUBTABLE, subtable));
        // Sets a subtable that can't be parsed apart from one that is empty: both give an empty
        // map, but only the first is reported here.
        EXPECT_TRUE(parsed) << "subtable " << subtable;
        for (const auto& entry : parsed.value_or(std::vector<res::HelpSubtableEntry>{}))
        {
            map[entry.control] = entry.panel;
        }
        return map;
    };
    // Dialogs 3000 and 3040 have a subtable each, with no controls in it.
    EXPECT_TRUE(panels(4001).empty());
    EXPECT_TRUE(panels(4003).empty());
    auto search = panels(4002);
    // These controls have a panel that isn't shared with a neighbour; the loops below add those
    // that share one.
    std::map<int, int> expectedSearch = {{1, 5007},    {3031, 5008}, {3032, 5009}, {3033, 5020},
                                         {3034, 5010}, {3035, 5011}, {3029, 5005}};
    for (int id : {3003, 3004})
        expectedSearch[id] = 5000;
    // The loops rely on the controls of a group having consecutive ids: 3005 to 3011 run from the
    // Date button to its last spin button, and all lead to panel 5001.
    for (int id = 3005; id <= 3011; ++id)
        expectedSearch[id] = 5001;
    for (int id = 3012; id <= 3016; ++id)
        expectedSearch[id] = 5002;
    for (int id = 3017; id <= 3020; ++id)
        expectedSearch[id] = 5004;
    for (int id = 3021; id <= 3026; ++id)
        expectedSearch[id] = 5003;
    for (int id : {3027, 3028})
        expectedSearch[id] = 5006;
    // The same panel that the help table gives as the extended panel of window 3002. The Help
    // buttons 3052 and 3076 follow this pattern with 5013 and 5014.
    for (int id : {3036, 3037, 3038})
        expectedSearch[id] = 5012;
    // Equality of the maps also proves what has no help entry: the static 3039, for one, appears
    // in none of the groups.
    EXPECT_EQ(search, expectedSearch);
    EXPECT_EQ(
        panels(4004),
        (std::map<int, int>{{3049, 5017}, {3050, 5018}, {3032, 5009}, {3051, 5009}, {3052, 5013}}));
    std::map<int, int> expectedPreferences = {{3076, 5014}};
    for (int id = 3055; id <= 3058; ++id)
        expectedPreferences[id] = 5022;
    for (int id = 3059; id <= 3068; ++id)
        expectedPreferences[id] = 5023;
    for (int id = 3069; id <= 3072; ++id)
        expectedPreferences[id] = 5024;
    for (int id = 3073; id <= 3075; ++id)
        expectedPreferences[id] = 5025;
    EXPECT_EQ(panels(4005), expectedPreferences);
    // All three lead to panel 5007, the one that control 1 of the search dialog, the "A~dd..."
    // button, uses too.
    EXPECT_EQ(panels(4010), (std::map<int, int>{{6, 5007}, {7, 5007}, {8, 5007}}));
}

TEST(ResourceSet, UnknownResourcesAndModulesAreErrors)
{
    PVOID data = nullptr;
    ULONG size = 0;
    // 3001 is a control inside dialog 3000 and not a template, so it can't be loaded as a dialog.
    EXPECT_EQ(DosGetResource(0, RT_DIALOG, 3001, &data), ERROR_RESOURCE_NOT_FOUND);
    // Type and id are looked up together: 3000 exists as a dialog and as an icon, but not as a
    // menu.
    EXPECT_EQ(DosGetResource(0, RT_MENU, 3000, &data), ERROR_RESOURCE_NOT_FOUND);
    // The resource asked for does exist, so the error can only come from the module handle.
    EXPECT_EQ(DosGetResource(7, RT_DIALOG, 3000, &data), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosGetResource(0, RT_DIALOG, 3000, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQueryResourceSize(0, RT_DIALOG, 3000, nullptr), ERROR_INVALID_PARAMETER);
    // Must be fatal, because the address is handed to DosFreeResource further down.
    ASSERT_EQ(DosGetResource(0, RT_DIALOG, 3000, &data), NO_ERROR);
    EXPECT_EQ(DosQueryResourceSize(0, RT_DIALOG, 3000, &size), NO_ERROR);
    // A template must be larger than its bare header, or it would have no room for items.
    EXPECT_GT(size, res::kDialogHeaderSize);
    EXPECT_EQ(DosFreeResource(data), NO_ERROR);
    // The address of a local variable was never given out as a resource, so it is refused.
    EXPECT_EQ(DosFreeResource(&size), ERROR_INVALID_PARAMETER);
}

} // namespace
