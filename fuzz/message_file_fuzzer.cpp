// Message files read from arbitrary bytes, then messages asked of an accepted
// one as DosGetMessage gives them: with and without insertion texts, into
// buffers of exactly the given size, from none to just enough. The input is
// the contents of the file.
#include "Checks.h"
#include "dos/Message.h"
#include "platform/codepage.h"
#include "platform/msgfmt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using fuzzcheck::LiesWithin;
using fuzzcheck::Require;

void CheckConsistent(const res::MessageFile& file, res::Bytes bytes)
{
    const std::vector<res::MessageEntry>& messages = file.Messages();
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        Require(LiesWithin(messages[i].text, bytes));
        Require(IsValidUtf8(messages[i].text));
        Require(file.Find(messages[i].number) == messages[i].text);
        Require(i == 0 || messages[i - 1].number < messages[i].number);
    }
}

struct Insertions
{
    std::vector<PCHAR> table;
    bool validUtf8;
};

PCHAR Text(const char* text)
{
    return const_cast<PCHAR>(text);
}

// Tables of insertion texts: none, short and long ones, a missing one, one
// that looks like a "%n" itself, and bytes that are no UTF-8.
const std::vector<Insertions>& InsertionTables()
{
    static const std::string longText(300, 'L');
    static const std::vector<Insertions> tables = {
        {{}, true},
        {{Text("A"), Text("")}, true},
        {{Text("%1"), nullptr, Text("caf\xC3\xA9"), Text(longText.c_str()), Text("%%"),
          Text("\xE2\x9C\x93"), Text("7"), Text("%9"), Text("nine")},
         true},
        {{Text("\x80\x80\x80"), Text("\xC3")}, false},
    };
    return tables;
}

// What the message must read with its insertions: a model of the expansion.
std::string Expanded(std::string_view stored, const std::vector<PCHAR>& table)
{
    std::string text;
    for (std::size_t i = 0; i < stored.size(); ++i)
    {
        if (stored[i] == '%' && i + 1 < stored.size() && stored[i + 1] >= '1' &&
            stored[i + 1] <= '9')
        {
            const std::size_t index = std::size_t(stored[i + 1] - '1');
            if (index < table.size() && table[index] != nullptr)
            {
                text += table[index];
                ++i;
                continue;
            }
        }
        text += stored[i];
    }
    return text;
}

void CheckCopy(const res::MessageFile& file, ULONG number, const Insertions& insertions,
               const std::string& full, ULONG size)
{
    // Exactly size bytes, so that a write past them is caught.
    const std::unique_ptr<char[]> buffer(new char[size]);
    ULONG length = 0xFFFFFFFF;
    const APIRET rc =
        dosmsg::CopyMessage(file, const_cast<PCHAR*>(insertions.table.data()),
                            ULONG(insertions.table.size()), buffer.get(), size, number, &length);
    Require(rc == (size >= full.size() ? NO_ERROR : ERROR_MR_MSG_TOO_LONG));
    Require(length <= size && length <= full.size());
    const std::string_view copied(buffer.get(), length);
    Require(std::string_view(full).substr(0, length) == copied);
    if (insertions.validUtf8)
    {
        // Cut only before a whole character.
        Require(IsValidUtf8(copied));
        Require(length + 3 >= std::min<std::size_t>(size, full.size()));
    }
}

void CheckMessage(const res::MessageFile& file, ULONG number)
{
    const std::optional<std::string_view> stored = file.Find(number);
    for (const Insertions& insertions : InsertionTables())
    {
        if (!stored)
        {
            char byte = '#';
            ULONG length = 0;
            Require(dosmsg::CopyMessage(file, const_cast<PCHAR*>(insertions.table.data()),
                                        ULONG(insertions.table.size()), &byte, 1, number,
                                        &length) == ERROR_MR_MID_NOT_FOUND);
            Require(byte == '#' && length == 0);
            continue;
        }
        const std::string full = Expanded(*stored, insertions.table);
        const ULONG whole = ULONG(full.size());
        for (ULONG size : {0u, 1u, 2u, 3u, 7u, whole / 2, whole > 0 ? whole - 1 : 0u, whole})
        {
            CheckCopy(file, number, insertions, full, size);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const res::Bytes bytes(reinterpret_cast<const std::byte*>(data), size);
    const std::optional<res::MessageFile> file = res::ParseMessageFile(bytes);
    if (!file)
    {
        return 0;
    }
    CheckConsistent(*file, bytes);

    const std::vector<res::MessageEntry>& messages = file->Messages();
    std::vector<ULONG> numbers = {0, 1, 0xFFFFFFFF};
    for (std::size_t i = 0; i < messages.size() && i < 8; ++i)
    {
        numbers.push_back(messages[i].number);
        numbers.push_back(messages[i].number + 1);
    }
    if (!messages.empty())
    {
        numbers.push_back(messages.back().number);
    }
    for (ULONG number : numbers)
    {
        CheckMessage(*file, number);
    }
    return 0;
}
