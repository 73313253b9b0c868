#include "tools/rc/Compiler.h"

#include "platform/codepage.h"
#include "platform/resfmt.h"
#include "platform/styles.h"
#include "tools/common/ByteWriter.h"
#include "tools/rc/Parser.h"

#include <algorithm>
#include <map>
#include <set>

namespace rc
{

using tools::ByteWriter;

namespace
{

constexpr std::size_t kMaxStringLength = 254; // the length byte holds the length + 1

// ---- checks ------------------------------------------------------------

class Checker
{
public:
    Checker(const std::string& file, std::vector<Diagnostic>& diagnostics)
        : file_(file), diagnostics_(diagnostics)
    {
    }

    void Run(const Script& script)
    {
        CheckStrings(script);
        CheckPointers(script);
        CheckDialogs(script);
        CheckHelp(script);
    }

private:
    void Error(Location where, std::string message)
    {
        diagnostics_.push_back(DiagnosticAt(file_, where, std::move(message)));
    }

    template <typename Resource>
    void CheckUnique(const std::vector<Resource>& resources, std::string_view kind)
    {
        std::map<std::uint16_t, Location> seen;
        for (const auto& resource : resources)
        {
            auto [at, fresh] = seen.emplace(resource.id, resource.where);
            if (!fresh)
            {
                Error(resource.where, std::string(kind) + " " + std::to_string(resource.id) +
                                          " is defined twice (first at line " +
                                          std::to_string(at->second.line) + ")");
            }
        }
    }

    void CheckStrings(const Script& script)
    {
        CheckUnique(script.strings, "string");
        for (const auto& entry : script.strings)
        {
            if (entry.text.size() > kMaxStringLength)
            {
                Error(entry.where, "string " + std::to_string(entry.id) + " has " +
                                       std::to_string(entry.text.size()) +
                                       " bytes; a string holds at most " +
                                       std::to_string(kMaxStringLength));
            }
            CheckText(entry.text, entry.where);
        }
    }

    void CheckText(std::string_view text, Location where)
    {
        if (!IsValidUtf8(text))
        {
            Error(where, "the text is not valid UTF-8");
        }
        if (text.find('\0') != std::string_view::npos)
        {
            Error(where, "a text cannot hold a zero byte");
        }
    }

    void CheckPointers(const Script& script)
    {
        CheckUnique(script.pointers, "pointer");
        std::set<std::uint16_t> withImages;
        for (const auto& pointer : script.pointers)
        {
            if (!pointer.sameAs)
            {
                withImages.insert(pointer.id);
            }
        }
        for (const auto& pointer : script.pointers)
        {
            if (pointer.sameAs && !withImages.contains(*pointer.sameAs))
            {
                Error(pointer.where,
                      "pointer " + std::to_string(pointer.id) + " is the same as pointer " +
                          std::to_string(*pointer.sameAs) + ", which has no images of its own");
            }
        }
    }

    void CheckDialogs(const Script& script)
    {
        CheckUnique(script.dialogs, "dialog");
        for (const auto& dialog : script.dialogs)
        {
            if (dialog.frame.className != WC_FRAME)
            {
                Error(dialog.frame.where, "the first item of dialog " + std::to_string(dialog.id) +
                                              " must be a WC_FRAME");
            }
            std::size_t items = 0;
            CheckItem(dialog.frame, items);
            if (items > 0xFFFE)
            {
                Error(dialog.where, "dialog " + std::to_string(dialog.id) + " has too many items");
            }
        }
    }

    void CheckItem(const DialogItem& item, std::size_t& count)
    {
        ++count;
        if (item.text)
        {
            CheckText(*item.text, item.where);
        }
        if (item.className.empty())
        {
            Error(item.where, "the window class name is empty");
        }
        if (item.ctlData && item.ctlData->size() > 0xFFFF)
        {
            Error(item.where, "the control data is longer than 65535 bytes");
        }
        for (const auto& child : item.children)
        {
            CheckItem(child, count);
        }
    }

    void CheckHelp(const Script& script)
    {
        CheckUnique(script.helpTables, "help table");
        CheckUnique(script.helpSubtables, "help subtable");
        std::set<std::uint16_t> subtables;
        for (const auto& subtable : script.helpSubtables)
        {
            subtables.insert(subtable.id);
        }
        for (const auto& table : script.helpTables)
        {
            for (const auto& entry : table.entries)
            {
                if (!subtables.contains(entry.subtable))
                {
                    Error(entry.where, "help table " + std::to_string(table.id) +
                                           " names subtable " + std::to_string(entry.subtable) +
                                           ", which is not defined");
                }
            }
        }
    }

    const std::string& file_;
    std::vector<Diagnostic>& diagnostics_;
};

// ---- the section -------------------------------------------------------

class SectionBuilder
{
public:
    void Add(std::uint16_t type, std::uint16_t id, std::vector<std::byte> bytes)
    {
        std::size_t index = blobs_.size();
        blobs_.push_back(std::move(bytes));
        entries_[{type, id}] = index;
    }
    // A second id for a resource that is already there.
    void Alias(std::uint16_t type, std::uint16_t id, std::uint16_t existing)
    {
        entries_[{type, id}] = entries_.at({type, existing});
    }

    std::vector<std::byte> Build() const
    {
        ByteWriter out;
        out.U32(res::kSectionMagic);
        out.U16(res::kFormatVersion);
        out.U16(0);
        out.U32(static_cast<std::uint32_t>(entries_.size()));
        std::size_t table = out.Size();
        for (std::size_t i = 0; i < entries_.size(); ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                out.U32(0);
            }
        }
        std::vector<std::uint32_t> offsets;
        for (const auto& blob : blobs_)
        {
            out.AlignTo(4);
            offsets.push_back(static_cast<std::uint32_t>(out.Size()));
            out.Append(blob);
        }
        std::size_t at = table;
        for (const auto& [key, index] : entries_)
        {
            out.PatchU16(at, key.first);
            out.PatchU16(at + 2, key.second);
            out.PatchU32(at + 4, offsets[index]);
            out.PatchU32(at + 8, static_cast<std::uint32_t>(blobs_[index].size()));
            at += res::kSectionEntrySize;
        }
        return out.Take();
    }

private:
    std::vector<std::vector<std::byte>> blobs_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::size_t> entries_; // sorted by type, id
};

void AddStrings(const Script& script, SectionBuilder& section)
{
    std::map<std::uint16_t, std::vector<const StringEntry*>> bundles;
    for (const auto& entry : script.strings)
    {
        auto& slots = bundles[res::StringBundleId(entry.id)];
        slots.resize(res::kStringsPerBundle, nullptr);
        slots[std::size_t(res::StringBundleSlot(entry.id))] = &entry;
    }
    for (const auto& [bundle, slots] : bundles)
    {
        section.Add(RT_STRING, bundle, StringBundleBytes(slots));
    }
}

void AddPointers(const Script& script, const ImageLoader& loader, const std::string& file,
                 SectionBuilder& section, std::vector<Diagnostic>& diagnostics)
{
    for (const auto& pointer : script.pointers)
    {
        if (pointer.sameAs)
        {
            continue;
        }
        std::vector<std::pair<Image, PointerImageSource>> images;
        for (const auto& source : pointer.images)
        {
            std::string error;
            auto image = loader(source.file, error);
            if (!image)
            {
                diagnostics.push_back(
                    DiagnosticAt(file, source.where, "image \"" + source.file + "\": " + error));
                continue;
            }
            images.emplace_back(std::move(*image), source);
        }
        section.Add(RT_POINTER, pointer.id, PointerBytes(images));
    }
    for (const auto& pointer : script.pointers)
    {
        if (pointer.sameAs)
        {
            section.Alias(RT_POINTER, pointer.id, *pointer.sameAs);
        }
    }
}

// The items of a dialog in the order of the template, each with its parent.
void Flatten(const DialogItem& item, std::uint16_t parent,
             std::vector<std::pair<const DialogItem*, std::uint16_t>>& out)
{
    auto index = static_cast<std::uint16_t>(out.size());
    out.emplace_back(&item, parent);
    for (const auto& child : item.children)
    {
        Flatten(child, index, out);
    }
}

void WritePresParams(ByteWriter& out, const std::vector<PresParamValue>& params)
{
    std::size_t sizeAt = out.Size();
    out.U32(0);
    for (const auto& param : params)
    {
        out.U32(param.id);
        out.U32(static_cast<std::uint32_t>(param.bytes.size()));
        out.Append(param.bytes);
    }
    out.PatchU32(sizeAt, static_cast<std::uint32_t>(out.Size() - sizeAt - 4));
}

} // namespace

std::vector<std::byte> DialogBytes(const DialogItem& frame)
{
    std::vector<std::pair<const DialogItem*, std::uint16_t>> items;
    Flatten(frame, res::kNoParent, items);

    ByteWriter out;
    out.U32(res::kDialogMagic);
    out.U16(res::kFormatVersion);
    out.U16(CP_UTF8);
    out.U16(static_cast<std::uint16_t>(items.size()));
    out.U16(0);
    for (const auto& [item, parent] : items)
    {
        out.U16(parent);
        out.U16(static_cast<std::uint16_t>(item->ctlData ? item->ctlData->size() : 0));
        out.U32(item->style);
        out.S16(item->x);
        out.S16(item->y);
        out.S16(item->cx);
        out.S16(item->cy);
        out.U16(item->id);
        out.U16(0);
        for (int k = 0; k < 4; ++k)
        {
            out.U32(0); // class, text, presentation parameters, control data
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const DialogItem& item = *items[i].first;
        std::size_t offsets = res::kDialogHeaderSize + i * res::kDialogItemSize + 20;
        out.PatchU32(offsets, static_cast<std::uint32_t>(out.Size()));
        out.CString(item.className);
        if (item.text)
        {
            out.PatchU32(offsets + 4, static_cast<std::uint32_t>(out.Size()));
            out.CString(*item.text);
        }
        if (!item.presParams.empty())
        {
            out.AlignTo(4);
            out.PatchU32(offsets + 8, static_cast<std::uint32_t>(out.Size()));
            WritePresParams(out, item.presParams);
        }
        if (item.ctlData)
        {
            out.AlignTo(4);
            out.PatchU32(offsets + 12, static_cast<std::uint32_t>(out.Size()));
            out.Append(*item.ctlData);
        }
    }
    return out.Take();
}

std::vector<std::byte> StringBundleBytes(const std::vector<const StringEntry*>& slots)
{
    ByteWriter out;
    out.U16(CP_UTF8);
    for (int slot = 0; slot < res::kStringsPerBundle; ++slot)
    {
        const StringEntry* entry =
            std::size_t(slot) < slots.size() ? slots[std::size_t(slot)] : nullptr;
        std::string_view text = entry ? std::string_view(entry->text) : std::string_view();
        out.U8(static_cast<std::uint8_t>(text.size() + 1));
        out.CString(text);
    }
    return out.Take();
}

std::vector<std::byte> PointerBytes(const std::vector<std::pair<Image, PointerImageSource>>& images)
{
    ByteWriter out;
    out.U32(res::kPointerMagic);
    out.U16(res::kFormatVersion);
    out.U16(static_cast<std::uint16_t>(images.size()));
    std::size_t headers = out.Size();
    for (const auto& [image, source] : images)
    {
        out.U16(static_cast<std::uint16_t>(image.width));
        out.U16(static_cast<std::uint16_t>(image.height));
        out.S16(source.xHotspot.value_or(static_cast<std::int16_t>(image.width / 2)));
        out.S16(source.yHotspot.value_or(static_cast<std::int16_t>(image.height / 2)));
        out.U32(0);
    }
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        out.PatchU32(headers + i * res::kPointerImageHeaderSize + 8,
                     static_cast<std::uint32_t>(out.Size()));
        for (std::uint32_t pixel : images[i].first.pixels)
        {
            out.U32(pixel);
        }
    }
    return out.Take();
}

std::vector<std::byte> HelpTableBytes(const HelpTableResource& table)
{
    ByteWriter out;
    for (const auto& entry : table.entries)
    {
        out.U16(entry.window);
        out.U16(entry.subtable);
        out.U16(res::kHelpReserved);
        out.U16(entry.extendedPanel);
    }
    out.U16(0);
    return out.Take();
}

std::vector<std::byte> HelpSubtableBytes(const HelpSubtableResource& table)
{
    ByteWriter out;
    out.U16(2);
    for (const auto& entry : table.entries)
    {
        out.U16(entry.control);
        out.U16(entry.panel);
    }
    out.U16(0);
    return out.Take();
}

CompileResult Compile(std::string_view source, const std::string& file, const ImageLoader& loader)
{
    CompileResult result;
    auto script = Parse(source, file, result.diagnostics);
    if (!script)
    {
        return result;
    }
    Checker(file, result.diagnostics).Run(*script);
    if (!result.Ok())
    {
        return result;
    }

    SectionBuilder section;
    AddStrings(*script, section);
    AddPointers(*script, loader, file, section, result.diagnostics);
    for (const auto& dialog : script->dialogs)
    {
        section.Add(RT_DIALOG, dialog.id, DialogBytes(dialog.frame));
    }
    for (const auto& table : script->helpTables)
    {
        section.Add(RT_HELPTABLE, table.id, HelpTableBytes(table));
    }
    for (const auto& table : script->helpSubtables)
    {
        section.Add(RT_HELPSUBTABLE, table.id, HelpSubtableBytes(table));
    }
    if (result.Ok())
    {
        result.section = section.Build();
    }
    return result;
}

} // namespace rc
