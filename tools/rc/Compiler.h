// The resource compiler: a script in, the module's resource section out.
#pragma once

#include "tools/rc/Script.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rc
{

// A picture: width * height premultiplied 0xAARRGGBB pixels, top row first.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Loads the picture a script names; on failure it says why in error.
using ImageLoader =
    std::function<std::optional<Image>(const std::string& file, std::string& error)>;

struct CompileResult
{
    std::vector<std::byte> section;
    std::vector<Diagnostic> diagnostics;
    bool Ok() const { return diagnostics.empty(); }
};

CompileResult Compile(std::string_view source, const std::string& file, const ImageLoader& loader);

// The bytes of one resource each, as they go into the section.
std::vector<std::byte> DialogBytes(const DialogItem& frame);
std::vector<std::byte> StringBundleBytes(const std::vector<const StringEntry*>& slots);
std::vector<std::byte>
PointerBytes(const std::vector<std::pair<Image, PointerImageSource>>& images);
std::vector<std::byte> HelpTableBytes(const HelpTableResource& table);
std::vector<std::byte> HelpSubtableBytes(const HelpSubtableResource& table);

} // namespace rc
