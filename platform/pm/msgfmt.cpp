#include "platform/msgfmt.h"

#include "platform/codepage.h"

#include <algorithm>

namespace res
{

namespace
{

// Magic, version, the reserved word and the file size: the fields both files start with.
bool HasValidHeader(const ByteReader& reader, ULONG magic, USHORT version)
{
    return reader.U32(0) == magic && reader.U16(4) == version && reader.U16(6) == 0 &&
           reader.U32(8) == reader.Size();
}

// The end of an index of count entries starting at begin, when it fits into the bytes.
std::optional<std::size_t> IndexEnd(const ByteReader& reader, std::size_t begin, ULONG count,
                                    std::size_t entrySize)
{
    if (begin > reader.Size() || count > (reader.Size() - begin) / entrySize)
    {
        return std::nullopt;
    }
    return begin + std::size_t(count) * entrySize;
}

// The text that the (offset, length) pair at field names, when it lies in [textsBegin, end).
std::optional<std::string_view> ReadText(const ByteReader& reader, std::size_t field,
                                         std::size_t textsBegin)
{
    const auto offset = reader.U32(field);
    const auto length = reader.U32(field + 4);
    const auto bytes =
        offset && length && *offset >= textsBegin ? reader.Sub(*offset, *length) : std::nullopt;
    if (!bytes)
    {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!IsValidUtf8(text))
    {
        return std::nullopt;
    }
    return text;
}

std::optional<MessageEntry> ReadMessageEntry(const ByteReader& reader, std::size_t entry,
                                             std::size_t textsBegin)
{
    const auto number = reader.U32(entry);
    const auto text = ReadText(reader, entry + 4, textsBegin);
    if (!number || !text)
    {
        return std::nullopt;
    }
    return MessageEntry{*number, *text};
}

std::optional<HelpPanel> ReadHelpPanel(const ByteReader& reader, std::size_t entry,
                                       std::size_t textsBegin)
{
    const auto id = reader.U16(entry);
    const auto reserved = reader.U16(entry + 2);
    const auto title = ReadText(reader, entry + 4, textsBegin);
    const auto text = ReadText(reader, entry + 12, textsBegin);
    if (!id || *id < kFirstHelpPanel || reserved != 0 || !title || !text)
    {
        return std::nullopt;
    }
    return HelpPanel{*id, *title, *text};
}

template <typename Entry, typename Key>
bool IsStrictlyAscending(const std::vector<Entry>& entries, Key key)
{
    return std::adjacent_find(entries.begin(), entries.end(),
                              [&](const Entry& a, const Entry& b)
                              { return key(a) >= key(b); }) == entries.end();
}

} // namespace

std::optional<std::string_view> MessageFile::Find(ULONG number) const
{
    const auto it =
        std::lower_bound(messages_.begin(), messages_.end(), number,
                         [](const MessageEntry& entry, ULONG n) { return entry.number < n; });
    if (it == messages_.end() || it->number != number)
    {
        return std::nullopt;
    }
    return it->text;
}

std::optional<MessageFile> ParseMessageFile(Bytes bytes)
{
    const ByteReader reader(bytes);
    if (!HasValidHeader(reader, kMessageFileMagic, kMessageFileVersion))
    {
        return std::nullopt;
    }
    const auto count = reader.U32(12);
    const auto textsBegin =
        count ? IndexEnd(reader, kMessageFileHeaderSize, *count, kMessageEntrySize) : std::nullopt;
    if (!textsBegin)
    {
        return std::nullopt;
    }
    MessageFile file;
    file.messages_.reserve(*count);
    for (ULONG i = 0; i < *count; ++i)
    {
        const auto entry =
            ReadMessageEntry(reader, kMessageFileHeaderSize + i * kMessageEntrySize, *textsBegin);
        if (!entry)
        {
            return std::nullopt;
        }
        file.messages_.push_back(*entry);
    }
    if (!IsStrictlyAscending(file.messages_, [](const MessageEntry& e) { return e.number; }))
    {
        return std::nullopt;
    }
    return file;
}

std::optional<HelpPanel> HelpLibrary::Find(USHORT panel) const
{
    const auto it = std::lower_bound(panels_.begin(), panels_.end(), panel,
                                     [](const HelpPanel& p, USHORT id) { return p.id < id; });
    if (it == panels_.end() || it->id != panel)
    {
        return std::nullopt;
    }
    return *it;
}

std::optional<HelpLibrary> ParseHelpLibrary(Bytes bytes)
{
    const ByteReader reader(bytes);
    if (!HasValidHeader(reader, kHelpLibraryMagic, kHelpLibraryVersion))
    {
        return std::nullopt;
    }
    const auto count = reader.U32(20);
    const auto textsBegin =
        count ? IndexEnd(reader, kHelpLibraryHeaderSize, *count, kHelpPanelEntrySize)
              : std::nullopt;
    const auto title = textsBegin ? ReadText(reader, 12, *textsBegin) : std::nullopt;
    if (!title)
    {
        return std::nullopt;
    }
    HelpLibrary library;
    library.title_ = *title;
    library.panels_.reserve(*count);
    for (ULONG i = 0; i < *count; ++i)
    {
        const auto panel =
            ReadHelpPanel(reader, kHelpLibraryHeaderSize + i * kHelpPanelEntrySize, *textsBegin);
        if (!panel)
        {
            return std::nullopt;
        }
        library.panels_.push_back(*panel);
    }
    if (!IsStrictlyAscending(library.panels_, [](const HelpPanel& p) { return p.id; }))
    {
        return std::nullopt;
    }
    return library;
}

} // namespace res
