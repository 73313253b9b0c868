// The search engine: walks one directory tree for one name pattern and puts
// every file that meets the search criteria into the results container.
#pragma once

#include "foundation/String.h"
#include "platform/container.h"
#include "platform/types.h"

// The shared state of the running search.
extern LONG filesFound;       // matches of the current search so far
extern LONG recordsAllocated; // results records allocated since the results were emptied
extern SHORT cancelRequested; // set by Stop; the engine polls it
// The results container's columns in their order: Name, Date, Time,
// Attributes, EA Size, Size, Full Path.
inline constexpr int kResultColumnCount = 7;
extern PFIELDINFO resultColumns[kResultColumnCount];

// Searches directory (drive and path with a trailing backslash) for pattern:
// 0 when the tree was searched completely, 1 when cancelled, -1 on an error.
SHORT SearchDirectory(const String& directory, const String& pattern);
