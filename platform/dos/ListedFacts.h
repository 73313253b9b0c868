// What a directory search has just learnt of the entry it gave a thread, for
// that thread's queries of the same file right after: a finder lists a name,
// then asks for its dates, size, attributes and EA size one call at a time.
//
// Only the entries of the thread's last DosFindFirst or DosFindNext are kept,
// only while their search is open, for the DOS path spelt exactly as the
// search's directory and the entry's name (an absolute path), and only until
// the platform changes a file (NoteFilesChanged) or the drive map. They are
// what the search read of the file a moment before, as a query just then
// would have answered. A new search reads everything afresh, but for a
// thread's search of the directory it has just listed (Find.cpp): that one
// answers from what the listing read, on the same terms and for a second.
#pragma once

#include "dos/FileFacts.h"
#include "platform/dos.h"

#include <chrono>
#include <string>

namespace dosfs
{

// As the entry was listed.
struct ListedFile
{
    FILESTATUS3 status{};
    FileFacts facts; // what the status was made of, for the wide levels
};

// True when path names such an entry; false sends the caller the ordinary way.
bool RecallListed(const char* path, ListedFile& file);

// The same with the EA list size (FIL_QUERYEASIZE's cbList); rc is the
// result of reading it.
bool RecallListedEaSize(const char* path, ListedFile& file, ULONG& cbList, APIRET& rc);

// The native path of such an entry: the name as the directory holds it,
// which its DOS spelling may not give back.
bool RecallListedNative(const char* path, std::string& native);

// Every call that changes a file, its attributes or its EAs, or moves or
// deletes one, says so when it is done.
void NoteFilesChanged();

// For tests: how long what a directory search read of an entry answers the
// same thread's next search of that directory, for an entry that had been
// unchanged at least as long when it was read (1 second).
void SetRepeatedListingLimit(std::chrono::milliseconds limit);

} // namespace dosfs
