// The binary resource formats and their readers.
//
// The resource compiler writes these formats; the window system reads them.
// Every integer is little-endian. Readers check every offset and size against
// the bytes they were given: a damaged resource is rejected, never trusted.
//
// Resource section (all resources of one module):
//   u32 magic 'TRES', u16 version, u16 0, u32 entry count,
//   entries sorted by type, then id: u16 type, u16 id, u32 offset, u32 size,
//   then the resources, each starting at a multiple of 4. Two entries may
//   share one resource.
//
// Dialog template (RT_DIALOG):
//   u32 magic 'DLGT', u16 version, u16 code page, u16 item count, u16 0,
//   then the items (36 bytes each), then the strings and data they point to.
//   Item: u16 parent (the index of an earlier item; 0xFFFF for the first),
//   u16 control data size, u32 style, s16 x, y, cx, cy (dialog units, lower
//   left corner relative to the parent), u16 id, u16 0, and u32 offsets of the
//   class name, the text, the presentation parameters and the control data.
//   Offsets count from the start of the template; 0 means absent. Class name
//   and text are zero-terminated. The first item is the frame.
//
// Presentation parameters: u32 size of the entries that follow, then entries
//   of u32 attribute id, u32 value size and the value bytes.
//
// String bundle (RT_STRING, id k holds the strings 16 * (k - 1) to
//   16 * (k - 1) + 15): u16 code page, then 16 entries of u8 length (text
//   length + 1) followed by the text and its zero byte.
//
// Pointer (RT_POINTER, icons and mouse pointers): u32 magic 'PTRI', u16
//   version, u16 image count, then per image u16 cx, u16 cy, s16 hot spot x,
//   s16 hot spot y (pixels from the lower left corner), u32 offset of the
//   pixels; the pixels are cx * cy u32 values, premultiplied 0xAARRGGBB, rows
//   from top to bottom. The images of one pointer are the same picture at
//   different sizes.
//
// Help table (RT_HELPTABLE): entries of four u16 words (window id, subtable
//   id, 65535, extended-help panel), ending with a zero word.
// Help subtable (RT_HELPSUBTABLE): u16 words per entry (2), then entries of
//   control id and panel id, ending with a zero word.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

inline constexpr ULONG RT_POINTER = 1;
inline constexpr ULONG RT_BITMAP = 2;
inline constexpr ULONG RT_MENU = 3;
inline constexpr ULONG RT_DIALOG = 4;
inline constexpr ULONG RT_STRING = 5;
inline constexpr ULONG RT_ACCELTABLE = 6;
inline constexpr ULONG RT_HELPTABLE = 7;
inline constexpr ULONG RT_HELPSUBTABLE = 8;

// The code page of every text in the resources: UTF-8.
inline constexpr USHORT CP_UTF8 = 1208;

namespace res
{

using Bytes = std::span<const std::byte>;

inline constexpr ULONG kSectionMagic = 0x53455254; // "TRES"
inline constexpr ULONG kDialogMagic = 0x54474C44;  // "DLGT"
inline constexpr ULONG kPointerMagic = 0x49525450; // "PTRI"
inline constexpr USHORT kFormatVersion = 1;

inline constexpr std::size_t kSectionHeaderSize = 12;
inline constexpr std::size_t kSectionEntrySize = 12;
inline constexpr std::size_t kDialogHeaderSize = 12;
inline constexpr std::size_t kDialogItemSize = 36;
inline constexpr std::size_t kPointerHeaderSize = 8;
inline constexpr std::size_t kPointerImageHeaderSize = 12;
inline constexpr USHORT kNoParent = 0xFFFF;
inline constexpr int kStringsPerBundle = 16;
inline constexpr USHORT kHelpReserved = 65535;

// The bundle that holds a string id, and the id's place in it.
constexpr USHORT StringBundleId(USHORT id)
{
    return static_cast<USHORT>(id / kStringsPerBundle + 1);
}
constexpr int StringBundleSlot(USHORT id)
{
    return id % kStringsPerBundle;
}

// Bounds-checked little-endian reads from a byte span.
class ByteReader
{
public:
    explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }
    bool Has(std::size_t offset, std::size_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::optional<BYTE> U8(std::size_t offset) const;
    std::optional<USHORT> U16(std::size_t offset) const;
    std::optional<ULONG> U32(std::size_t offset) const;
    std::optional<SHORT> S16(std::size_t offset) const;
    std::optional<LONG> S32(std::size_t offset) const;
    // A zero-terminated text starting at offset; absent when it runs past the end.
    std::optional<std::string_view> CString(std::size_t offset) const;
    std::optional<Bytes> Sub(std::size_t offset, std::size_t count) const;

private:
    Bytes bytes_;
};

struct SectionEntry
{
    USHORT type;
    USHORT id;
    Bytes data;
};

// The resources of one module.
class Section
{
public:
    static std::optional<Section> Parse(Bytes bytes);

    std::optional<Bytes> Find(ULONG type, ULONG id) const;
    const std::vector<SectionEntry>& Entries() const { return entries_; }

private:
    std::vector<SectionEntry> entries_;
};

struct PresParam
{
    ULONG id;
    Bytes value;
};

struct DialogItem
{
    USHORT parent; // index of the parent item, kNoParent for the frame
    ULONG style;
    SHORT x, y, cx, cy;
    USHORT id;
    std::string_view className;
    std::optional<std::string_view> text; // absent: the item has no text
    std::vector<PresParam> presParams;
    Bytes ctlData;
};

struct DialogTemplate
{
    USHORT codePage;
    std::vector<DialogItem> items;
};

std::optional<DialogTemplate> ParseDialog(Bytes bytes);
std::optional<std::vector<PresParam>> ParsePresParams(Bytes bytes);

// The text of a string id in its bundle; absent when the bundle is damaged.
std::optional<std::string_view> BundleString(Bytes bundle, USHORT id);
std::optional<USHORT> BundleCodePage(Bytes bundle);

struct PointerImage
{
    USHORT cx, cy;
    SHORT xHotspot, yHotspot;
    Bytes pixels; // cx * cy little-endian u32 values
};

std::optional<std::vector<PointerImage>> ParsePointer(Bytes bytes);

struct HelpTableEntry
{
    USHORT window;
    USHORT subtable;
    USHORT extendedPanel;
};

struct HelpSubtableEntry
{
    USHORT control;
    USHORT panel;
};

std::optional<std::vector<HelpTableEntry>> ParseHelpTable(Bytes bytes);
std::optional<std::vector<HelpSubtableEntry>> ParseHelpSubtable(Bytes bytes);

} // namespace res
