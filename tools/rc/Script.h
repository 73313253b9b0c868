// A resource script as the parser reads it: the resources, each with the
// place it was written, ready to be laid out in bytes.
#pragma once

#include "tools/common/Diagnostic.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rc
{

struct Location
{
    int line = 0;
    int column = 0;
};

using tools::Diagnostic;

inline Diagnostic DiagnosticAt(const std::string& file, Location where, std::string message)
{
    return Diagnostic{file, where.line, std::move(message), where.column};
}

struct StringEntry
{
    std::uint16_t id;
    std::string text;
    Location where;
};

struct PointerImageSource
{
    std::string file;
    std::optional<std::int16_t> xHotspot, yHotspot; // the image's centre when absent
    Location where;
};

struct PointerResource
{
    std::uint16_t id;
    std::vector<PointerImageSource> images; // empty for an alias
    std::optional<std::uint16_t> sameAs;
    Location where;
};

struct PresParamValue
{
    std::uint32_t id;
    std::vector<std::byte> bytes;
};

struct DialogItem
{
    std::uint16_t id;
    std::string className;
    std::optional<std::string> text;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = 0;
    std::vector<PresParamValue> presParams;
    std::optional<std::vector<std::byte>> ctlData;
    std::vector<DialogItem> children;
    Location where;
};

struct DialogResource
{
    std::uint16_t id;
    DialogItem frame;
    Location where;
};

struct HelpTableEntry
{
    std::uint16_t window, subtable, extendedPanel;
    Location where;
};

struct HelpTableResource
{
    std::uint16_t id;
    std::vector<HelpTableEntry> entries;
    Location where;
};

struct HelpSubtableEntry
{
    std::uint16_t control, panel;
};

struct HelpSubtableResource
{
    std::uint16_t id;
    std::vector<HelpSubtableEntry> entries;
    Location where;
};

struct Script
{
    std::vector<StringEntry> strings;
    std::vector<PointerResource> pointers;
    std::vector<DialogResource> dialogs;
    std::vector<HelpTableResource> helpTables;
    std::vector<HelpSubtableResource> helpSubtables;
};

} // namespace rc
