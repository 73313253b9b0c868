// Extended attributes as the user.* extended attributes of Linux, the way
// file servers keep OS/2 EAs: EA N is user.N (".LONGNAME" is
// user..LONGNAME), its value the bytes an FEA2 carries (for EAT_ASCII the
// type, the length and the text). The names servers keep for themselves
// (user.DOSATTRIB, user.cifs.*, Samba's own) are no EAs.
#pragma once

#include "dos/FileFacts.h"
#include "platform/dos.h"

#include <string>
#include <string_view>
#include <vector>

namespace dosfs
{

struct EaEntry
{
    std::string_view name;
    std::string_view value;
    ULONG offset = 0; // of its FEA2 in the list
};

// The entries of an FEA2LIST, checked against its cbList: entries that run
// past it, names without their zero byte and overlapping entries give
// ERROR_EA_LIST_INCONSISTENT with errorOffset the offset of the entry.
APIRET ParseFea2List(const FEA2LIST* list, std::vector<EaEntry>& entries, ULONG& errorOffset);

// 1 to 250 bytes (user. and the name fit an extended attribute's name), no
// control characters, none of \ / : * ? " < > |, and no private name.
bool IsValidEaName(std::string_view name);
bool IsPrivateXattr(std::string_view xattrName);

// The size that a full FEA2LIST of the file's EAs takes: 4, plus for each EA
// its FEA2 (8 bytes, the name, its zero byte and the value) rounded up to a
// multiple of 4. 4 where the file system keeps no extended attributes.
APIRET EaListSize(const FileAt& file, const FileFacts& facts, ULONG& cbList);
// The same from the file's extended-attribute names as ListXattrs gave them.
APIRET EaListSizeOfNames(const FileAt& file, const std::string& names, ULONG& cbList);

// Sets the EAs of the list, an empty value removing one. The list is checked
// in full before anything is written.
APIRET WriteEas(const FileAt& file, const FileFacts& facts, const FEA2LIST* list,
                ULONG& errorOffset);

// Fills out (whose cbList is the size of its buffer) with one FEA2 for each
// name of the GEA2LIST, in order; an EA the file does not have comes back
// with an empty value.
APIRET ReadEas(const FileAt& file, const FileFacts& facts, const GEA2LIST* names, FEA2LIST* out,
               ULONG& errorOffset);

} // namespace dosfs
