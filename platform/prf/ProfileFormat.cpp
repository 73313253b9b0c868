#include "prf/ProfileFormat.h"

#include "platform/codepage.h"

#include <algorithm>
#include <glib.h>
#include <memory>

namespace prf
{

namespace
{

constexpr std::string_view TextPrefix = "text:";
constexpr std::string_view HexPrefix = "hex:";
constexpr char HexDigits[] = "0123456789abcdef";

constexpr char FileComment[] = " Profile: one group per application, one key per value.\n"
                               " text:... is text, where \\0 is a zero byte, \\t \\n \\r and \\\\\n"
                               " are as in C and \\xHH is any byte; hex:... is bytes in hex.";

struct KeyFileUnref
{
    void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileUnref>;

struct StrvFree
{
    void operator()(gchar** list) const { g_strfreev(list); }
};
using Strv = std::unique_ptr<gchar*, StrvFree>;

struct GFree
{
    void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, GFree>;

std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
    {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        return 4;
    }
    return 0;
}

bool IsPrintable(gunichar c)
{
    switch (g_unichar_type(c))
    {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return false;
    default:
        return true;
    }
}

// The character that starts at `at`: its length in bytes when it is well-formed
// UTF-8 and printable, else 0.
std::size_t PrintableLength(std::string_view text, std::size_t at, gunichar* character = nullptr)
{
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(text[at]));
    if (length == 0 || text.size() - at < length)
    {
        return 0;
    }
    const std::string_view sequence = text.substr(at, length);
    if (!IsValidUtf8(sequence))
    {
        return 0;
    }
    const gunichar c = g_utf8_get_char(sequence.data());
    if (character != nullptr)
    {
        *character = c;
    }
    return IsPrintable(c) ? length : 0;
}

void AppendHexByte(std::string& out, unsigned char byte)
{
    out.push_back(HexDigits[byte >> 4]);
    out.push_back(HexDigits[byte & 0x0F]);
}

void AppendEscapedByte(std::string& out, unsigned char byte)
{
    out.append("\\x");
    AppendHexByte(out, byte);
}

int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
    {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f')
    {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F')
    {
        return digit - 'A' + 10;
    }
    return -1;
}

std::optional<char> HexByte(std::string_view text, std::size_t at)
{
    if (text.size() - at < 2)
    {
        return std::nullopt;
    }
    const int high = HexValue(text[at]);
    const int low = HexValue(text[at + 1]);
    if (high < 0 || low < 0)
    {
        return std::nullopt;
    }
    return static_cast<char>(high * 16 + low);
}

bool IsLineControl(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\r';
}

bool IsText(std::string_view bytes)
{
    bool visible = false;
    std::size_t i = 0;
    while (i < bytes.size())
    {
        if (IsLineControl(bytes[i]))
        {
            ++i;
            continue;
        }
        gunichar c = 0;
        const std::size_t length = PrintableLength(bytes, i, &c);
        if (length == 0)
        {
            return false;
        }
        visible = visible || g_unichar_type(c) != G_UNICODE_SPACE_SEPARATOR;
        i += length;
    }
    return visible;
}

std::string EncodeText(std::string_view bytes)
{
    std::string out(TextPrefix);
    for (char c : bytes)
    {
        switch (c)
        {
        case '\0':
            out.append("\\0");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\\':
            out.append("\\\\");
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string EncodeHex(std::string_view bytes)
{
    std::string out(HexPrefix);
    for (char c : bytes)
    {
        AppendHexByte(out, static_cast<unsigned char>(c));
    }
    return out;
}

// Undoes \\ and \xHH, and with `lineEscapes` also \0 \t \n \r.
std::optional<std::string> Unescape(std::string_view text, bool lineEscapes)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '\\')
        {
            out.push_back(text[i++]);
            continue;
        }
        if (i + 1 >= text.size())
        {
            return std::nullopt;
        }
        const char kind = text[i + 1];
        i += 2;
        if (kind == '\\')
        {
            out.push_back('\\');
        }
        else if (kind == 'x')
        {
            const auto byte = HexByte(text, i);
            if (!byte)
            {
                return std::nullopt;
            }
            out.push_back(*byte);
            i += 2;
        }
        else if (lineEscapes && kind == '0')
        {
            out.push_back('\0');
        }
        else if (lineEscapes && kind == 't')
        {
            out.push_back('\t');
        }
        else if (lineEscapes && kind == 'n')
        {
            out.push_back('\n');
        }
        else if (lineEscapes && kind == 'r')
        {
            out.push_back('\r');
        }
        else
        {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::string> DecodeHex(std::string_view digits)
{
    if (digits.size() % 2 != 0)
    {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 2)
    {
        const auto byte = HexByte(digits, i);
        if (!byte)
        {
            return std::nullopt;
        }
        out.push_back(*byte);
    }
    return out;
}

// In the first group the key file parser takes a key named "Encoding" for the
// file's character set, and refuses the file unless its value is "UTF-8".
bool IsReservedName(std::string_view name)
{
    return name == "Encoding";
}

bool NeedsEscapeInName(std::string_view name, std::size_t at)
{
    const char c = name[at];
    const bool atEnd = at == 0 || at + 1 == name.size();
    return c == '=' || c == '[' || c == ']' || (at == 0 && c == '#') || (c == ' ' && atEnd) ||
           (at == 0 && IsReservedName(name));
}

bool ReadGroup(GKeyFile* file, const gchar* group, Document& document)
{
    const auto application = DecodeName(group);
    if (!application)
    {
        return false;
    }
    Strv keys(g_key_file_get_keys(file, group, nullptr, nullptr));
    if (!keys)
    {
        return false;
    }
    for (gchar** key = keys.get(); *key != nullptr; ++key)
    {
        const auto name = DecodeName(*key);
        OwnedText raw(g_key_file_get_value(file, group, *key, nullptr));
        if (!name || !raw)
        {
            return false;
        }
        const auto bytes = DecodeValue(raw.get());
        if (!bytes)
        {
            return false;
        }
        document.Set(*application, *name, *bytes);
    }
    return true;
}

} // namespace

const Application* Document::FindApplication(std::string_view name) const
{
    auto found = std::find_if(applications.begin(), applications.end(),
                              [&](const Application& a) { return a.name == name; });
    return found == applications.end() ? nullptr : &*found;
}

const std::string* Document::Find(std::string_view application, std::string_view key) const
{
    const Application* app = FindApplication(application);
    if (app == nullptr)
    {
        return nullptr;
    }
    auto found = std::find_if(app->values.begin(), app->values.end(),
                              [&](const Value& v) { return v.key == key; });
    return found == app->values.end() ? nullptr : &found->bytes;
}

bool Document::Set(std::string_view application, std::string_view key, std::string_view bytes)
{
    auto app = std::find_if(applications.begin(), applications.end(),
                            [&](const Application& a) { return a.name == application; });
    if (app == applications.end())
    {
        applications.push_back(Application{std::string(application), {}});
        app = applications.end() - 1;
    }
    auto found = std::find_if(app->values.begin(), app->values.end(),
                              [&](const Value& v) { return v.key == key; });
    if (found == app->values.end())
    {
        app->values.push_back(Value{std::string(key), std::string(bytes)});
        return true;
    }
    if (found->bytes == bytes)
    {
        return false;
    }
    found->bytes = bytes;
    return true;
}

bool Document::Remove(std::string_view application, std::string_view key)
{
    auto app = std::find_if(applications.begin(), applications.end(),
                            [&](const Application& a) { return a.name == application; });
    if (app == applications.end())
    {
        return false;
    }
    auto found = std::find_if(app->values.begin(), app->values.end(),
                              [&](const Value& v) { return v.key == key; });
    if (found == app->values.end())
    {
        return false;
    }
    app->values.erase(found);
    if (app->values.empty())
    {
        applications.erase(app);
    }
    return true;
}

bool Document::RemoveApplication(std::string_view application)
{
    auto app = std::find_if(applications.begin(), applications.end(),
                            [&](const Application& a) { return a.name == application; });
    if (app == applications.end())
    {
        return false;
    }
    applications.erase(app);
    return true;
}

std::string EncodeName(std::string_view name)
{
    std::string out;
    std::size_t i = 0;
    while (i < name.size())
    {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == '\\')
        {
            out.append("\\\\");
            ++i;
            continue;
        }
        const std::size_t length = PrintableLength(name, i);
        if (length == 0 || NeedsEscapeInName(name, i))
        {
            AppendEscapedByte(out, byte);
            ++i;
            continue;
        }
        out.append(name.substr(i, length));
        i += length;
    }
    return out;
}

std::optional<std::string> DecodeName(std::string_view encoded)
{
    auto name = Unescape(encoded, false);
    if (!name || name->empty() || name->find('\0') != std::string::npos)
    {
        return std::nullopt;
    }
    return name;
}

std::string EncodeValue(std::string_view bytes)
{
    return IsText(bytes) ? EncodeText(bytes) : EncodeHex(bytes);
}

std::optional<std::string> DecodeValue(std::string_view encoded)
{
    std::optional<std::string> bytes;
    if (encoded.starts_with(TextPrefix))
    {
        bytes = Unescape(encoded.substr(TextPrefix.size()), true);
    }
    else if (encoded.starts_with(HexPrefix))
    {
        bytes = DecodeHex(encoded.substr(HexPrefix.size()));
    }
    if (!bytes || bytes->empty())
    {
        return std::nullopt;
    }
    return bytes;
}

std::optional<Document> ParseDocument(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
    {
        return std::nullopt;
    }
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
    {
        return std::nullopt;
    }
    Strv groups(g_key_file_get_groups(file.get(), nullptr));
    Document document;
    for (gchar** group = groups.get(); *group != nullptr; ++group)
    {
        if (!ReadGroup(file.get(), *group, document))
        {
            return std::nullopt;
        }
    }
    return document;
}

std::string FormatDocument(const Document& document)
{
    KeyFile file(g_key_file_new());
    g_key_file_set_comment(file.get(), nullptr, nullptr, FileComment, nullptr);
    for (const Application& application : document.applications)
    {
        const std::string group = EncodeName(application.name);
        for (const Value& value : application.values)
        {
            g_key_file_set_value(file.get(), group.c_str(), EncodeName(value.key).c_str(),
                                 EncodeValue(value.bytes).c_str());
        }
    }
    gsize length = 0;
    OwnedText text(g_key_file_to_data(file.get(), &length, nullptr));
    return std::string(text.get(), length);
}

} // namespace prf
