// The message file and the help library: their binary formats and readers.
//
// Both files sit beside the program. The message compiler (tandrel-msgc) writes them; the
// message calls and the help window read them. Every integer is little-endian; every text is
// UTF-8 with its length given, not zero-terminated. A text is a (u32 offset, u32 length) pair,
// the offset counted from the start of the file. Readers check every field against the bytes
// they were given: a damaged file is rejected, never trusted.
//
// Message file (Tandrel13.msg):
//   u32 magic 'TMSG', u16 version, u16 0, u32 file size, u32 message count,
//   then per message, sorted by ascending number, each number once:
//     u32 number, u32 text offset, u32 text length,
//   then the texts. A text keeps its line breaks ("\n") and ends with "\r\n", as stored
//   messages do; it holds at most kMaxMessageLength bytes.
//
// Help library (Tandrel13.hlp):
//   u32 magic 'THLP', u16 version, u16 0, u32 file size, u32 title offset, u32 title length,
//   u32 panel count,
//   then per panel, sorted by ascending panel id (1-65535), each id once:
//     u16 panel id, u16 0, u32 title offset, u32 title length, u32 text offset, u32 text length,
//   then the texts. A panel's text is made of lines separated by "\n"; each line is one
//   paragraph or one list item ("- " in front) for the help window to flow into its width, and
//   an empty line separates paragraphs.
//
// The texts come after the index; the file size in the header is the size of the whole file,
// so a truncated file, or one with bytes appended, is recognised as damaged.
#pragma once

#include "platform/resfmt.h"
#include "platform/types.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace res
{

inline constexpr ULONG kMessageFileMagic = 0x47534D54; // "TMSG"
inline constexpr ULONG kHelpLibraryMagic = 0x504C4854; // "THLP"
inline constexpr USHORT kMessageFileVersion = 1;
inline constexpr USHORT kHelpLibraryVersion = 1;

inline constexpr std::size_t kMessageFileHeaderSize = 16;
inline constexpr std::size_t kMessageEntrySize = 12;
inline constexpr std::size_t kHelpLibraryHeaderSize = 24;
inline constexpr std::size_t kHelpPanelEntrySize = 20;

// The longest stored message, its closing "\r\n" included: what one message buffer holds.
inline constexpr std::size_t kMaxMessageLength = 1023;
inline constexpr std::string_view kMessageEnd = "\r\n";

inline constexpr USHORT kFirstHelpPanel = 1;
inline constexpr USHORT kLastHelpPanel = 65535;

// The texts of a parsed file point into the bytes it was parsed from, which must outlive it.
struct MessageEntry
{
    ULONG number;
    std::string_view text;
};

class MessageFile
{
public:
    // The stored text of a message, "\r\n" included; absent when the file has no such number.
    std::optional<std::string_view> Find(ULONG number) const;
    const std::vector<MessageEntry>& Messages() const { return messages_; }

private:
    friend std::optional<MessageFile> ParseMessageFile(Bytes bytes);
    std::vector<MessageEntry> messages_;
};

std::optional<MessageFile> ParseMessageFile(Bytes bytes);

struct HelpPanel
{
    USHORT id;
    std::string_view title;
    std::string_view text;
};

class HelpLibrary
{
public:
    std::string_view Title() const { return title_; }
    std::optional<HelpPanel> Find(USHORT panel) const;
    const std::vector<HelpPanel>& Panels() const { return panels_; }

private:
    friend std::optional<HelpLibrary> ParseHelpLibrary(Bytes bytes);
    std::string_view title_;
    std::vector<HelpPanel> panels_;
};

std::optional<HelpLibrary> ParseHelpLibrary(Bytes bytes);

} // namespace res
