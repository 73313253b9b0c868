// The DOS namespace on Linux: which native directory each drive letter
// stands for, and how DOS paths and native paths turn into each other.
//
// Used by every file call of the platform; nothing outside platform/ sees it.
#pragma once

#include "dos/NativeRef.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dosfs
{

struct Drive
{
    char letter = 0;     // 'C' to 'Z'
    std::string root;    // the native directory, without a trailing '/' (the root is "/")
    std::string fsType;  // the kernel's file-system type, e.g. "ext4", "vfat", "cifs"
    std::string source;  // what is mounted, e.g. "/dev/sda2" or "//server/share"
    bool remote = false; // a network file system
    bool optical = false;
    bool readOnly = false;
};

// The drives in letter order. Read once, from the user's drive file when there
// is one, else from the mount table; Reload reads them again.
const std::vector<Drive>& Drives();
void ReloadDrives();
// Counts the reloads: what was learnt of a DOS path holds while it is the same.
std::uint64_t DrivesGeneration();
const Drive* FindDrive(char letter); // case-insensitive; null when not mapped

// The drive whose root holds the native path (the longest root that does).
const Drive* DriveOfNative(std::string_view nativePath);

enum class Resolve
{
    Existing,    // every component must exist
    ParentExists // the last component may be missing (create, rename, delete)
};

// A DOS path (absolute or relative to the current directory) as a native
// path: components resolve case-insensitively, the exact name first; the
// names of a directory are cached by device, inode and change time; "." and
// ".." are applied to the DOS path, never above its drive's root. Errors:
// ERROR_INVALID_DRIVE for an unmapped letter, ERROR_PATH_NOT_FOUND for a
// missing directory, ERROR_FILE_NOT_FOUND for a missing last component,
// ERROR_INVALID_NAME for a name a DOS path cannot hold. A path in native
// form ("/home/me/docs", "~", "~/docs") inside a drive names exactly the file
// it spells: nothing in it is looked up in another case or mapped. Outside
// every drive it is ERROR_PATH_NOT_FOUND.
APIRET ToNative(std::string_view dosPath, Resolve mode, std::string& native);

// An absolute DOS path ("X:\..." or "X:/...") as the native path its names
// spell exactly, "." and ".." applied, without looking at the file system:
// what ToNative gives whenever that path exists. False for any other path.
bool ExactNative(std::string_view dosPath, std::string& native);

// The same, ready for the *at system calls whatever the length of the path;
// a path that fits PATH_MAX opens nothing. The file calls use this one.
APIRET ToNativeRef(std::string_view dosPath, Resolve mode, NativeRef& native);

// A native path as a DOS path ("C:\DIR\NAME"); ERROR_PATH_NOT_FOUND when it
// lies outside every drive.
APIRET ToDos(std::string_view nativePath, std::string& dos);
// The same on every drive whose walk reaches it (the drive's folder holds
// it on the same mount, through no hidden folder), outermost first; empty
// when the path does not exist or lies outside every drive.
std::vector<std::string> DosNamesOnEveryDrive(std::string_view nativePath);

// One name: the characters a DOS name cannot hold become U+F000 + the
// character, and back.
std::string NativeNameToDos(std::string_view nativeName);
std::string DosNameToNative(std::string_view dosName);

// The current directory as a DOS path, and its drive letter.
APIRET CurrentDirectory(std::string& dos);

} // namespace dosfs
