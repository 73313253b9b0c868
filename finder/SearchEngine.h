// The search engine: walks one directory tree for one name pattern and puts
// every file that meets the search criteria into the results container.
#pragma once

#include "foundation/String.h"
#include "framework/WindowDesc.h"
#include "platform/container.h"
#include "platform/types.h"

#include <atomic>

// The shared state of the running search. The search thread and the main
// thread both touch these while a search runs, hence atomics.
extern std::atomic<LONG> filesFound; // matches of the current search so far
extern std::atomic<LONG>
    recordsAllocated; // results records allocated since the results were emptied
extern std::atomic<SHORT> cancelRequested; // set by Stop; the engine polls it
// The results container's columns in their order: Name, Date, Time,
// Attributes, EA Size, Size, Full Path.
inline constexpr int kResultColumnCount = 7;
extern PFIELDINFO resultColumns[kResultColumnCount];

// The native path a row was found under ("/home/me/a.txt"), which every
// action on the row's file takes, so that it reaches that file and no
// namesake; empty for a row that keeps none.
String RowNativePath(const WindowDesc& cnr, PRECORDCORE row);
void SetRowNativePath(const WindowDesc& cnr, PRECORDCORE row, const String& nativePath);

// Searches directory (drive and path with a trailing backslash) for pattern:
// 0 when the tree was searched completely, 1 when cancelled, -1 on an error.
SHORT SearchDirectory(const String& directory, const String& pattern);

// Text 1001, the count, " - ", text 1092 and the directory on the status
// lines of the Search, Results and Preferences pages.
void ShowSearchProgress(const String& directory);
