#include "platform/resfmt.h"

#include <algorithm>

namespace res
{

namespace
{

template <typename T>
std::optional<T> ReadLittleEndian(Bytes bytes, std::size_t offset)
{
    if (offset > bytes.size() || sizeof(T) > bytes.size() - offset)
    {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
    {
        value |= std::uint64_t(std::to_integer<std::uint8_t>(bytes[offset + i])) << (8 * i);
    }
    return static_cast<T>(value);
}

} // namespace

std::optional<BYTE> ByteReader::U8(std::size_t offset) const
{
    return ReadLittleEndian<BYTE>(bytes_, offset);
}

std::optional<USHORT> ByteReader::U16(std::size_t offset) const
{
    return ReadLittleEndian<USHORT>(bytes_, offset);
}

std::optional<ULONG> ByteReader::U32(std::size_t offset) const
{
    return ReadLittleEndian<ULONG>(bytes_, offset);
}

std::optional<SHORT> ByteReader::S16(std::size_t offset) const
{
    return ReadLittleEndian<SHORT>(bytes_, offset);
}

std::optional<LONG> ByteReader::S32(std::size_t offset) const
{
    return ReadLittleEndian<LONG>(bytes_, offset);
}

std::optional<std::string_view> ByteReader::CString(std::size_t offset) const
{
    if (offset >= bytes_.size())
    {
        return std::nullopt;
    }
    auto rest = bytes_.subspan(offset);
    auto end = std::find(rest.begin(), rest.end(), std::byte{0});
    if (end == rest.end())
    {
        return std::nullopt;
    }
    return std::string_view(reinterpret_cast<const char*>(rest.data()),
                            static_cast<std::size_t>(end - rest.begin()));
}

std::optional<Bytes> ByteReader::Sub(std::size_t offset, std::size_t count) const
{
    if (!Has(offset, count))
    {
        return std::nullopt;
    }
    return bytes_.subspan(offset, count);
}

// ---- resource section ------------------------------------------------------

std::optional<Section> Section::Parse(Bytes bytes)
{
    ByteReader in(bytes);
    auto magic = in.U32(0);
    auto version = in.U16(4);
    auto count = in.U32(8);
    if (!magic || *magic != kSectionMagic || !version || *version != kFormatVersion || !count)
    {
        return std::nullopt;
    }
    if (*count > (bytes.size() - kSectionHeaderSize) / kSectionEntrySize)
    {
        return std::nullopt;
    }
    Section section;
    section.entries_.reserve(*count);
    for (ULONG i = 0; i < *count; ++i)
    {
        std::size_t at = kSectionHeaderSize + i * kSectionEntrySize;
        auto type = in.U16(at);
        auto id = in.U16(at + 2);
        auto offset = in.U32(at + 4);
        auto size = in.U32(at + 8);
        auto data = in.Sub(*offset, *size);
        if (!type || !id || !data)
        {
            return std::nullopt;
        }
        section.entries_.push_back({*type, *id, *data});
    }
    auto byKey = [](const SectionEntry& a, const SectionEntry& b)
    { return a.type != b.type ? a.type < b.type : a.id < b.id; };
    if (!std::is_sorted(section.entries_.begin(), section.entries_.end(), byKey))
    {
        return std::nullopt;
    }
    return section;
}

std::optional<Bytes> Section::Find(ULONG type, ULONG id) const
{
    auto key = std::pair{type, id};
    auto found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                  [](const SectionEntry& entry, const std::pair<ULONG, ULONG>& k) {
                                      return entry.type != k.first ? entry.type < k.first
                                                                   : entry.id < k.second;
                                  });
    if (found == entries_.end() || found->type != type || found->id != id)
    {
        return std::nullopt;
    }
    return found->data;
}

// ---- dialog templates ------------------------------------------------------

std::optional<std::vector<PresParam>> ParsePresParams(Bytes bytes)
{
    ByteReader in(bytes);
    auto size = in.U32(0);
    if (!size || !in.Has(4, *size))
    {
        return std::nullopt;
    }
    std::vector<PresParam> params;
    std::size_t at = 4;
    std::size_t end = 4 + *size;
    while (at < end)
    {
        auto id = in.U32(at);
        auto length = in.U32(at + 4);
        if (!id || !length || at + 8 > end || *length > end - (at + 8))
        {
            return std::nullopt;
        }
        params.push_back({*id, bytes.subspan(at + 8, *length)});
        at += 8 + *length;
    }
    return params;
}

namespace
{

// An offset of 0 means the field is absent.
template <typename T, typename Read>
bool ReadOptional(ULONG offset, std::optional<T>& out, Read read)
{
    if (offset == 0)
    {
        out.reset();
        return true;
    }
    out = read(offset);
    return out.has_value();
}

std::optional<DialogItem> ParseDialogItem(const ByteReader& in, Bytes bytes, std::size_t at,
                                          std::size_t index)
{
    auto parent = in.U16(at);
    auto ctlSize = in.U16(at + 2);
    auto style = in.U32(at + 4);
    auto x = in.S16(at + 8);
    auto y = in.S16(at + 10);
    auto cx = in.S16(at + 12);
    auto cy = in.S16(at + 14);
    auto id = in.U16(at + 16);
    auto classOffset = in.U32(at + 20);
    auto textOffset = in.U32(at + 24);
    auto presOffset = in.U32(at + 28);
    auto ctlOffset = in.U32(at + 32);
    if (!parent || !ctlSize || !style || !x || !y || !cx || !cy || !id || !classOffset ||
        !textOffset || !presOffset || !ctlOffset)
    {
        return std::nullopt;
    }
    bool parentValid = index == 0 ? *parent == kNoParent : *parent < index;
    if (!parentValid)
    {
        return std::nullopt;
    }
    auto className = in.CString(*classOffset);
    if (*classOffset == 0 || !className || className->empty())
    {
        return std::nullopt;
    }

    DialogItem item{*parent, *style, *x, *y, *cx, *cy, *id, *className, {}, {}, {}};
    if (!ReadOptional(*textOffset, item.text, [&](ULONG o) { return in.CString(o); }))
    {
        return std::nullopt;
    }
    if (*presOffset != 0)
    {
        auto params =
            *presOffset < bytes.size() ? ParsePresParams(bytes.subspan(*presOffset)) : std::nullopt;
        if (!params)
        {
            return std::nullopt;
        }
        item.presParams = std::move(*params);
    }
    if (*ctlOffset != 0)
    {
        auto ctl = in.Sub(*ctlOffset, *ctlSize);
        if (!ctl)
        {
            return std::nullopt;
        }
        item.ctlData = *ctl;
    }
    return item;
}

} // namespace

std::optional<DialogTemplate> ParseDialog(Bytes bytes)
{
    ByteReader in(bytes);
    auto magic = in.U32(0);
    auto version = in.U16(4);
    auto codePage = in.U16(6);
    auto count = in.U16(8);
    if (!magic || *magic != kDialogMagic || !version || *version != kFormatVersion || !codePage ||
        !count || *count == 0 || !in.Has(kDialogHeaderSize, *count * kDialogItemSize))
    {
        return std::nullopt;
    }
    DialogTemplate dialog{*codePage, {}};
    dialog.items.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i)
    {
        auto item = ParseDialogItem(in, bytes, kDialogHeaderSize + i * kDialogItemSize, i);
        if (!item)
        {
            return std::nullopt;
        }
        dialog.items.push_back(std::move(*item));
    }
    return dialog;
}

// ---- string bundles --------------------------------------------------------

std::optional<USHORT> BundleCodePage(Bytes bundle)
{
    return ByteReader(bundle).U16(0);
}

std::optional<std::string_view> BundleString(Bytes bundle, USHORT id)
{
    ByteReader in(bundle);
    std::size_t at = 2;
    for (int slot = 0; slot < kStringsPerBundle; ++slot)
    {
        auto length = in.U8(at);
        if (!length || *length == 0 || !in.Has(at + 1, *length))
        {
            return std::nullopt;
        }
        if (slot == StringBundleSlot(id))
        {
            auto text = in.CString(at + 1);
            if (!text || text->size() != std::size_t(*length - 1))
            {
                return std::nullopt;
            }
            return text;
        }
        at += 1 + *length;
    }
    return std::nullopt;
}

// ---- pointers --------------------------------------------------------------

std::optional<std::vector<PointerImage>> ParsePointer(Bytes bytes)
{
    ByteReader in(bytes);
    auto magic = in.U32(0);
    auto version = in.U16(4);
    auto count = in.U16(6);
    if (!magic || *magic != kPointerMagic || !version || *version != kFormatVersion || !count ||
        *count == 0)
    {
        return std::nullopt;
    }
    std::vector<PointerImage> images;
    for (std::size_t i = 0; i < *count; ++i)
    {
        std::size_t at = kPointerHeaderSize + i * kPointerImageHeaderSize;
        auto cx = in.U16(at);
        auto cy = in.U16(at + 2);
        auto xHot = in.S16(at + 4);
        auto yHot = in.S16(at + 6);
        auto offset = in.U32(at + 8);
        if (!cx || !cy || !xHot || !yHot || !offset || *cx == 0 || *cy == 0)
        {
            return std::nullopt;
        }
        auto pixels = in.Sub(*offset, std::size_t(*cx) * *cy * 4);
        if (!pixels)
        {
            return std::nullopt;
        }
        images.push_back({*cx, *cy, *xHot, *yHot, *pixels});
    }
    return images;
}

// ---- help tables -----------------------------------------------------------

std::optional<std::vector<HelpTableEntry>> ParseHelpTable(Bytes bytes)
{
    ByteReader in(bytes);
    std::vector<HelpTableEntry> entries;
    for (std::size_t at = 0;; at += 8)
    {
        auto window = in.U16(at);
        if (!window)
        {
            return std::nullopt;
        }
        if (*window == 0)
        {
            return entries;
        }
        auto subtable = in.U16(at + 2);
        auto reserved = in.U16(at + 4);
        auto extended = in.U16(at + 6);
        if (!subtable || !reserved || !extended)
        {
            return std::nullopt;
        }
        entries.push_back({*window, *subtable, *extended});
    }
}

std::optional<std::vector<HelpSubtableEntry>> ParseHelpSubtable(Bytes bytes)
{
    ByteReader in(bytes);
    auto wordsPerEntry = in.U16(0);
    if (!wordsPerEntry || *wordsPerEntry < 2)
    {
        return std::nullopt;
    }
    std::vector<HelpSubtableEntry> entries;
    for (std::size_t at = 2;; at += 2 * std::size_t(*wordsPerEntry))
    {
        auto control = in.U16(at);
        if (!control)
        {
            return std::nullopt;
        }
        if (*control == 0)
        {
            return entries;
        }
        auto panel = in.U16(at + 2);
        if (!panel || !in.Has(at, 2 * std::size_t(*wordsPerEntry)))
        {
            return std::nullopt;
        }
        entries.push_back({*control, *panel});
    }
}

} // namespace res
