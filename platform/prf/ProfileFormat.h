// The contents of one profile and their text form.
//
// A profile file is a key file as GLib reads it: one group per application,
// one key per value, in the order they were first written:
//
//   [Editor settings]
//   Command=text:E.EXE\0
//   Flags=hex:0100
//
// Values keep their bytes exactly. A value whose bytes are text (UTF-8 of
// printable characters, tabs, line ends and zero bytes, with at least one
// visible character) is written "text:" and its characters, with these
// escapes: \0 a zero byte, \t \n \r as in C, \\ a backslash, \xHH any other
// byte. Every other value is written "hex:" and two lower-case hex digits per
// byte. There are no empty values: writing nothing removes a key.
//
// Application and key names are one byte or more, never a zero byte. They
// keep their printable characters; a backslash is \\, and \xHH stands for
// every byte that a group or key name cannot hold as it is: '=', '[', ']',
// control characters, bytes that are not printable UTF-8, a '#' in front and a
// space at either end.
//
// Reading refuses a file that the key-file parser refuses, that holds a zero
// byte, or that holds a name or value that does not decode.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prf
{

struct Value
{
    std::string key;
    std::string bytes;
};

struct Application
{
    std::string name;
    std::vector<Value> values; // never empty: an application without keys is removed
};

struct Document
{
    std::vector<Application> applications;

    const Application* FindApplication(std::string_view name) const;
    const std::string* Find(std::string_view application, std::string_view key) const;

    // Each reports whether the document changed. A new key goes to the end of
    // its application, a new application to the end of the document.
    bool Set(std::string_view application, std::string_view key, std::string_view bytes);
    bool Remove(std::string_view application, std::string_view key);
    bool RemoveApplication(std::string_view application);
};

std::string EncodeName(std::string_view name);
std::optional<std::string> DecodeName(std::string_view encoded);
std::string EncodeValue(std::string_view bytes);
std::optional<std::string> DecodeValue(std::string_view encoded);

// Null when the text is not a profile.
std::optional<Document> ParseDocument(std::string_view text);
std::string FormatDocument(const Document& document);

} // namespace prf
