// What the fuzz targets check with: a failed check aborts, which libFuzzer
// reports as a crash and keeps the input of.
#pragma once

#include "platform/resfmt.h"

#include <cstddef>
#include <cstdlib>
#include <string_view>

namespace fuzzcheck
{

inline void Require(bool holds)
{
    if (!holds)
    {
        std::abort();
    }
}

// The text is a piece of the bytes, as a reader that parses in place gives it.
inline bool LiesWithin(std::string_view text, res::Bytes bytes)
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return text.data() >= begin && text.size() <= bytes.size() &&
           std::size_t(text.data() - begin) <= bytes.size() - text.size();
}

} // namespace fuzzcheck
