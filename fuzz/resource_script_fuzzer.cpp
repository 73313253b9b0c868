// Resource scripts compiled from arbitrary text, with pictures made up from
// their names so that no file is read. A script the compiler accepts must
// give a section that the platform's readers take back resource by resource,
// holding what the script says. The input is the text of a script.
#include "Checks.h"
#include "platform/resfmt.h"
#include "tools/rc/Compiler.h"
#include "tools/rc/Parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using fuzzcheck::Require;

// A picture of 1 to 4 pixels a side, its size and pixels taken from the name;
// a name starting with "missing" is not found.
std::optional<rc::Image> MadeUpImage(const std::string& file, std::string& error)
{
    if (file.starts_with("missing"))
    {
        error = "file not found";
        return std::nullopt;
    }
    rc::Image image;
    image.width = 1 + int(file.size() % 4);
    image.height = 1 + int(file.size() / 4 % 4);
    image.pixels.assign(std::size_t(image.width * image.height), std::uint32_t(file.size()));
    return image;
}

res::Bytes Find(const res::Section& section, ULONG type, ULONG id)
{
    const std::optional<res::Bytes> found = section.Find(type, id);
    Require(found.has_value());
    return *found;
}

std::size_t ItemCount(const rc::DialogItem& item)
{
    std::size_t count = 1;
    for (const rc::DialogItem& child : item.children)
    {
        count += ItemCount(child);
    }
    return count;
}

bool SameBytes(res::Bytes read, const std::vector<std::byte>& written)
{
    return read.size() == written.size() && std::equal(read.begin(), read.end(), written.begin());
}

// The items of a template come in the script's order, depth first.
void CheckItem(const rc::DialogItem& written, const res::DialogTemplate& read, std::size_t& index)
{
    Require(index < read.items.size());
    const res::DialogItem& item = read.items[index++];
    Require(item.id == written.id && item.className == written.className);
    Require(item.style == written.style);
    Require(item.x == written.x && item.y == written.y && item.cx == written.cx &&
            item.cy == written.cy);
    Require(item.text.has_value() == written.text.has_value());
    Require(!item.text || *item.text == *written.text);
    Require(item.presParams.size() == written.presParams.size());
    for (std::size_t i = 0; i < item.presParams.size(); ++i)
    {
        Require(item.presParams[i].id == written.presParams[i].id);
        Require(SameBytes(item.presParams[i].value, written.presParams[i].bytes));
    }
    Require(SameBytes(item.ctlData, written.ctlData.value_or(std::vector<std::byte>())));
    for (const rc::DialogItem& child : written.children)
    {
        CheckItem(child, read, index);
    }
}

void CheckDialogs(const rc::Script& script, const res::Section& section)
{
    for (const rc::DialogResource& dialog : script.dialogs)
    {
        const std::optional<res::DialogTemplate> read =
            res::ParseDialog(Find(section, RT_DIALOG, dialog.id));
        Require(read.has_value());
        Require(read->items.size() == ItemCount(dialog.frame));
        std::size_t index = 0;
        CheckItem(dialog.frame, *read, index);
    }
}

void CheckStrings(const rc::Script& script, const res::Section& section)
{
    for (const rc::StringEntry& entry : script.strings)
    {
        const res::Bytes bundle = Find(section, RT_STRING, res::StringBundleId(entry.id));
        Require(res::BundleString(bundle, entry.id) == entry.text);
    }
}

void CheckPointers(const rc::Script& script, const res::Section& section)
{
    for (const rc::PointerResource& pointer : script.pointers)
    {
        const std::optional<std::vector<res::PointerImage>> images =
            res::ParsePointer(Find(section, RT_POINTER, pointer.id));
        Require(images.has_value());
        Require(pointer.sameAs || images->size() == pointer.images.size());
    }
}

void CheckHelpTables(const rc::Script& script, const res::Section& section)
{
    for (const rc::HelpTableResource& table : script.helpTables)
    {
        const auto entries = res::ParseHelpTable(Find(section, RT_HELPTABLE, table.id));
        Require(entries.has_value() && entries->size() == table.entries.size());
        for (std::size_t i = 0; i < entries->size(); ++i)
        {
            const rc::HelpTableEntry& written = table.entries[i];
            const res::HelpTableEntry& read = (*entries)[i];
            Require(read.window == written.window && read.subtable == written.subtable &&
                    read.extendedPanel == written.extendedPanel);
        }
    }
    for (const rc::HelpSubtableResource& table : script.helpSubtables)
    {
        const auto entries = res::ParseHelpSubtable(Find(section, RT_HELPSUBTABLE, table.id));
        Require(entries.has_value() && entries->size() == table.entries.size());
        for (std::size_t i = 0; i < entries->size(); ++i)
        {
            Require((*entries)[i].control == table.entries[i].control &&
                    (*entries)[i].panel == table.entries[i].panel);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const rc::CompileResult result = rc::Compile(input, "fuzz.rc", MadeUpImage);
    if (!result.Ok())
    {
        Require(result.section.empty());
        return 0;
    }

    std::vector<rc::Diagnostic> diagnostics;
    const std::optional<rc::Script> script = rc::Parse(input, "fuzz.rc", diagnostics);
    Require(script.has_value() && diagnostics.empty());
    const std::optional<res::Section> section =
        res::Section::Parse(res::Bytes(result.section.data(), result.section.size()));
    Require(section.has_value());
    CheckStrings(*script, *section);
    CheckPointers(*script, *section);
    CheckDialogs(*script, *section);
    CheckHelpTables(*script, *section);
    return 0;
}
