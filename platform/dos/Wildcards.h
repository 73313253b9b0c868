// Names matched against DOS wildcard patterns, case-insensitively as the
// namespace compares names: "*" any run of characters, "?" one character
// (of UTF-8, not a byte). "*.*" matches every name, a pattern ending in ".*"
// also the name without that extension ("README.*" matches README), one
// ending in a single "." names without an extension ("*." matches README,
// not README.TXT). A pattern without wildcards matches that one name.
#pragma once

#include <string>
#include <string_view>

namespace dosfs
{

struct NamePattern
{
    std::string folded;
    bool everything = false;
};

NamePattern MakePattern(std::string_view pattern);
bool Matches(const NamePattern& pattern, std::string_view name);

} // namespace dosfs
