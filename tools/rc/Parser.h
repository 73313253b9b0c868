// Reads a resource script into its resources.
#pragma once

#include "tools/rc/Script.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc
{

// The script, or nothing when the source has an error; the errors are added
// to the diagnostics.
std::optional<Script> Parse(std::string_view source, const std::string& file,
                            std::vector<Diagnostic>& diagnostics);

} // namespace rc
