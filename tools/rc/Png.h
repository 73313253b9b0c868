// Pictures for pointer resources, read from PNG files.
#pragma once

#include "tools/rc/Compiler.h"

#include <string>
#include <vector>

namespace rc
{

// Loads PNG files, looking for a relative name in each of the directories.
ImageLoader PngLoader(std::vector<std::string> directories);

} // namespace rc
