// The program's code page: UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The length of the longest prefix of at most limit bytes that does not end
// inside a UTF-8 character.
std::size_t CutAtCharacter(std::string_view text, std::size_t limit);
