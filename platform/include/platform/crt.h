// The C runtime calls the program uses, on DOS paths.
//
// Failed calls set crt::errorNumber (per thread) to one of the CRT_E* values
// below, the runtime's own numbering, which the program maps to its statuses.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace crt
{

inline constexpr int CRT_ENOMEM = 13;  // not enough memory
inline constexpr int CRT_ENOTDIR = 16; // a path component is not a directory
inline constexpr int CRT_ENOENT = 23;  // no such file or directory
inline constexpr int CRT_EACCES = 24;  // access denied
inline constexpr int CRT_EEXIST = 25;  // the file exists
inline constexpr int CRT_EXDEV = 36;   // rename across drives or file systems
inline constexpr int CRT_ENOSPC = 45;  // no room left on the device
inline constexpr int CRT_EOTHER = 60;  // anything else

int& ErrorNumber();

inline constexpr unsigned short S_IFDIR_ = 0x4000;
inline constexpr unsigned short S_IFREG_ = 0x8000;
inline constexpr unsigned short S_IREAD_ = 0x0100;
inline constexpr unsigned short S_IWRITE_ = 0x0080;

struct Stat
{
    unsigned short st_mode; // S_IFDIR_ or S_IFREG_ (other files too), S_IREAD_, S_IWRITE_
    int st_drive;           // 0 is A:
    std::int64_t st_size;   // bytes; what the file system reports for a directory
    // <sys/stat.h> makes macros of st_mtime, st_atime and st_ctime; hence the underscores.
    std::int64_t st_mtime_; // seconds since 1970, UTC
    std::int64_t st_atime_;
    std::int64_t st_ctime_;
};

// 0, or -1 with ErrorNumber() set. A symbolic link is described itself.
int stat(const char* path, Stat* st);
// mode 0: exists; 2: writable; 4: readable; 6: both. 0 or -1.
int access(const char* path, int mode);
// Renames a file or directory; the new name must not exist. 0 or -1.
int rename(const char* oldPath, const char* newPath);

// Starts a thread running start(arg) with a stack of at least stackSize bytes
// and never less than 1 MiB; the stack argument is not used. The thread id,
// or -1.
int _beginthread(void (*start)(void*), void* stack, unsigned stackSize, void* arg);
// Ends the calling thread; it does not return.
[[noreturn]] void _endthread();

} // namespace crt
