#include "platform/msgfmt.h"
#include "tools/common/ByteWriter.h"
#include "tools/msgc/Msgc.h"
#include "tools/msgc/TextPool.h"

#include <algorithm>
#include <map>

namespace tools::msgc
{

namespace
{

std::string MessageText(const std::vector<TextLine>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        text += i == 0 ? "" : "\n";
        text += lines[i].text;
    }
    text += res::kMessageEnd;
    return text;
}

// Checks one section and returns its message, or nothing when it has errors.
std::optional<Message> ReadMessage(const Section& section, Diagnostics& diagnostics)
{
    const std::string number = std::to_string(section.number);
    if (!section.title.empty())
    {
        diagnostics.Error(section.line, "message " + number + " cannot have a title");
        return std::nullopt;
    }
    if (section.text.empty())
    {
        diagnostics.Error(section.line, "message " + number + " has no text");
        return std::nullopt;
    }
    std::string text = MessageText(section.text);
    if (text.size() > res::kMaxMessageLength)
    {
        diagnostics.Error(section.line, "message " + number + " is too long (" +
                                            std::to_string(text.size()) + " bytes, at most " +
                                            std::to_string(res::kMaxMessageLength) + ")");
        return std::nullopt;
    }
    return Message{section.number, std::move(text)};
}

} // namespace

std::vector<Message> ReadMessages(std::string_view source, Diagnostics& diagnostics)
{
    const SectionFile file = ParseSectionFile(source, diagnostics);
    CheckDirectives(file, {}, diagnostics);

    std::map<std::uint16_t, int> firstLine;
    std::vector<Message> messages;
    for (const Section& section : file.sections)
    {
        const auto [first, inserted] = firstLine.emplace(section.number, section.line);
        if (!inserted)
        {
            diagnostics.Error(section.line,
                              "duplicate message number " + std::to_string(section.number) +
                                  " (first defined on line " + std::to_string(first->second) + ")");
            continue;
        }
        if (auto message = ReadMessage(section, diagnostics))
        {
            messages.push_back(std::move(*message));
        }
    }
    std::sort(messages.begin(), messages.end(),
              [](const Message& a, const Message& b) { return a.number < b.number; });
    return messages;
}

std::vector<std::byte> WriteMessageFile(std::span<const Message> messages)
{
    std::vector<const Message*> sorted;
    for (const Message& message : messages)
    {
        sorted.push_back(&message);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Message* a, const Message* b) { return a->number < b->number; });

    TextPool texts(res::kMessageFileHeaderSize + sorted.size() * res::kMessageEntrySize);
    std::vector<TextPool::Ref> refs;
    for (const Message* message : sorted)
    {
        refs.push_back(texts.Add(message->text));
    }

    ByteWriter file;
    file.U32(res::kMessageFileMagic);
    file.U16(res::kMessageFileVersion);
    file.U16(0);
    file.U32(static_cast<std::uint32_t>(texts.End()));
    file.U32(static_cast<std::uint32_t>(sorted.size()));
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        file.U32(sorted[i]->number);
        file.U32(refs[i].offset);
        file.U32(refs[i].length);
    }
    file.Text(texts.Texts());
    return file.Take();
}

} // namespace tools::msgc
