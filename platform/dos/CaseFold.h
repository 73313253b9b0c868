// Case-insensitive comparison of names as the DOS namespace does it: ASCII,
// and Unicode simple case folding (one character to one character, so
// "STRASSE" and "straße" stay different) for well-formed UTF-8. Bytes that
// are not well-formed UTF-8 compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace dosfs
{

// A key that is equal for two names exactly when they match case-insensitively.
std::string FoldName(std::string_view name);

bool SameNameIgnoringCase(std::string_view a, std::string_view b);

} // namespace dosfs
