// Case-insensitive lookup of one name in a native directory whose path may be
// of any length, over a cache of directory listings. A listing is keyed by
// the directory's native path and used only while the directory's device,
// inode, change and modification times are what they were when it was read.
// Safe to call from any thread.
#pragma once

#include "dos/NativeRef.h"

#include <cstddef>
#include <ctime>
#include <string>

namespace dosfs
{

enum class Lookup
{
    Found,       // match is the entry's name: the exact name if present, else
                 // the first one in directory order that differs only by case
    Missing,     // the directory holds no such name
    NoDirectory, // the directory does not exist or is not a directory
    Denied       // the directory cannot be read and holds no entry of that exact name
};

Lookup FindName(const NativeRef& directory, const std::string& name, std::string& match);

// For tests: how many directories have been read, and how long a directory
// must have been unchanged before its listing is kept (3 seconds, so that a
// change within one tick of a coarse file-system clock is never missed).
std::size_t DirectoryScans();
void SetSettleSeconds(std::time_t seconds);
std::time_t SettleSeconds();

} // namespace dosfs
