// The names a resource script may use for numbers and for window classes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc
{

std::optional<std::uint32_t> SymbolValue(std::string_view name);

// The class name that a built-in class's name stands for ("WC_FRAME").
std::optional<std::string_view> BuiltInClass(std::string_view name);

} // namespace rc
