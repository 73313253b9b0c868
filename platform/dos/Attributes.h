// DOS attributes of native files.
//
// Directory comes from the file itself, Hidden from a name that starts with
// '.', ReadOnly from the owner's write bit. Archive and System (and Hidden
// for other names) come from what the file system keeps of DOS attributes:
// the FAT attribute byte, system.ntfs_attrib on NTFS, user.cifs.dosattrib on
// SMB mounts, elsewhere the user.DOSATTRIB extended attribute that Samba
// writes. Where nothing is stored, a file is archived and a directory is not.
// Devices, FIFOs and sockets are System and are never opened.
#pragma once

#include "dos/FileFacts.h"
#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dosfs
{

// The attribute bits of a user.DOSATTRIB value: the text form ("0x20",
// perhaps with its zero byte) or the binary form that follows such a text
// (versions 1 to 5); none when the value holds no attribute word.
std::optional<ULONG> DecodeDosAttrib(std::string_view value);

// The value that stores attributes in place of existing (empty when there is
// none): a binary value of a known version keeps all its other fields;
// anything else becomes the text form.
std::string EncodeDosAttrib(std::string_view existing, ULONG attributes);

// The attribute word of NTFS and SMB (system.ntfs_attrib, user.cifs.dosattrib)
// with read-only, hidden, system and archive replaced and every other bit
// kept. An empty word is "normal" (0x80) there: a zero would mean "no change".
std::uint32_t MergeAttributeWord(std::uint32_t old, ULONG attributes);

// name is the entry's own name ("." and ".." for those entries).
// Where the attributes are read from the list of the file's extended
// attributes, xattrNames (when given) gets that list (none when there is
// none to have); otherwise it is left alone.
ULONG QueryAttributes(const FileAt& file, std::string_view name, const FileFacts& facts,
                      std::optional<std::string>* xattrNames = nullptr);

// Sets ReadOnly, Hidden, System and Archive as attributes has them (other
// bits are ignored). What can be applied is applied; the result is the first
// thing that could not be: Hidden cleared on a dot-name, a change the file
// system has no place for (ERROR_ACCESS_DENIED), a failed write.
APIRET SetAttributes(const FileAt& file, std::string_view name, const FileFacts& facts,
                     ULONG attributes);

} // namespace dosfs
