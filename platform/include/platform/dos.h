// Base services: files and directories, drives, extended attributes,
// processes and threads, semaphores, priorities, date and time, messages and
// the resources of a module.
//
// Paths are DOS paths: "X:\DIR\NAME" or "X:/DIR/NAME", a drive letter that the
// drive map assigns to a native directory, then names that resolve
// case-insensitively. A relative path starts at the current directory. Texts
// are UTF-8; the characters a DOS name cannot hold (\ : * ? " < > |) appear
// in native names and come back from these calls as U+F000 plus the
// character, and go the other way when a DOS name holds them. A path that
// begins with '/' is a native path on one of the drives and names exactly the
// file it spells: what FIL_QUERYNATIVENAME gives for a file found.
#pragma once

#include "platform/errors.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

using ULONG_PTR = std::uintptr_t;
using PCHAR = char*;
using HDIR = ULONG;
using PHDIR = HDIR*;
using HMTX = LHANDLE;
using PHMTX = HMTX*;
using TID = ULONG;
using PTID = TID*;
using PID = ULONG;

// No fixed limits: these are the sizes of the buffers the calls accept, large
// enough for any native name and for paths far deeper than PATH_MAX.
inline constexpr ULONG CCHMAXPATHCOMP = 1024; // one name, U+F000 mapping included
inline constexpr ULONG CCHMAXPATH = 32768;    // a full path

// ---- error pop-ups ---------------------------------------------------------

inline constexpr ULONG FERR_DISABLEHARDERR = 0x0000;
inline constexpr ULONG FERR_ENABLEHARDERR = 0x0001;
inline constexpr ULONG FERR_ENABLEEXCEPTION = 0x0000;
inline constexpr ULONG FERR_DISABLEEXCEPTION = 0x0002;

// There are no hard-error pop-ups here; the call only records the choice.
APIRET DosError(ULONG error);

// ---- file attributes, dates and times --------------------------------------

inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;

// Must-have attributes for DosFindFirst: the attribute bits shifted by 8.
inline constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
inline constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
inline constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
inline constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
inline constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// A date: day 1..31, month 1..12, year since 1980. Dates before 1980 or after
// 2107 are clamped to the nearest one the fields can hold.
struct FDATE
{
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;
};

// A time of day in local time, seconds in units of two.
struct FTIME
{
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};

// Information levels of DosQueryPathInfo and DosSetPathInfo.
inline constexpr ULONG FIL_STANDARD = 1;         // FILESTATUS3
inline constexpr ULONG FIL_QUERYEASIZE = 2;      // FILESTATUS4 to query; EAOP2 to set EAs
inline constexpr ULONG FIL_QUERYEASFROMLIST = 3; // EAOP2 with a GEA2LIST
inline constexpr ULONG FIL_QUERYFULLNAME = 5;    // the full DOS path, zero-terminated
inline constexpr ULONG FIL_STANDARDL = 11;       // FILESTATUS3L, to query only
inline constexpr ULONG FIL_QUERYEASIZEL = 12;    // FILESTATUS4L, to query only
// The native path of the file, zero-terminated; for an entry that a search
// has just listed, the path of that very entry.
inline constexpr ULONG FIL_QUERYNATIVENAME = 0x100;
// The full DOS path of an existing path on every drive whose walk reaches it
// (the drive's folder holds it on the same file system, through no hidden
// folder), outermost first: each zero-terminated, an empty one after the
// last. Drives whose folders nest give one place more than one name.
inline constexpr ULONG FIL_QUERYDRIVENAMES = 0x80;

inline constexpr ULONG DSPI_WRTTHRU = 0x0010;

struct FILESTATUS3
{
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;      // clamped to 0xFFFFFFFF for larger files
    ULONG cbFileAlloc; // clamped likewise
    ULONG attrFile;
};
static_assert(sizeof(FILESTATUS3) == 24);

// FILESTATUS3 and the size the file's extended attributes take as a full EA
// list: 4 for a file without any.
struct FILESTATUS4
{
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cbList;
};
static_assert(sizeof(FILESTATUS4) == 28);

// A moment in local time with the whole year, for the times FDATE and FTIME
// cannot hold: 1970 is 1970 and 2200 is 2200. month is 0 for a moment that
// has no calendar date here (beyond the years a LONG holds).
struct FDATETIMEL
{
    LONG year;
    UCHAR month;   // 1..12
    UCHAR day;     // 1..31
    UCHAR hours;   // 0..23
    UCHAR minutes; // 0..59
    UCHAR seconds; // 0..59, 60 in a leap second
    UCHAR reserved[3];
};

// FILESTATUS3 with the sizes in 64 bits and the three times in their wide
// form beside the DOS fields, which keep their clamped values.
struct FILESTATUS3L
{
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG attrFile;
    FDATETIMEL dtCreation;
    FDATETIMEL dtLastAccess;
    FDATETIMEL dtLastWrite;
};

// FILESTATUS3L and the size of the file's extended attributes as a full EA
// list, as in FILESTATUS4.
struct FILESTATUS4L
{
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    LONGLONG cbFile;
    LONGLONG cbFileAlloc;
    ULONG attrFile;
    FDATETIMEL dtCreation;
    FDATETIMEL dtLastAccess;
    FDATETIMEL dtLastWrite;
    ULONG cbList;
};

// ---- directory search ------------------------------------------------------

inline constexpr HDIR HDIR_SYSTEM = 1;
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFF;

// One found entry. oNextEntryOffset is the offset of the next entry in the
// buffer, 0 for the last one.
struct FILEFINDBUF3
{
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cchName;
    CHAR achName[CCHMAXPATHCOMP];
};

// Attributes: hidden, system and directory entries are returned only when the
// attribute bits ask for them; read-only and archived entries always are.
// MUST_HAVE_* bits further require those attributes. "*" and "?" are the
// wildcards, matched case-insensitively; "*.*" matches every name. Symbolic
// links are entries of their own and never followed; directories that are
// mount points of other drives are not returned.
APIRET DosFindFirst(PCSZ fileSpec, PHDIR phdir, ULONG attribute, PVOID findBuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG infoLevel);
APIRET DosFindNext(HDIR hdir, PVOID findBuf, ULONG cbBuf, PULONG pcFileNames);
APIRET DosFindClose(HDIR hdir);

// ---- path information and extended attributes ------------------------------

// An extended attribute. The name follows the fixed part with its zero byte,
// the value follows the name.
struct FEA2
{
    ULONG oNextEntryOffset;
    BYTE fEA;
    BYTE cbName;
    USHORT cbValue;
    CHAR szName[1];
};

struct FEA2LIST
{
    ULONG cbList; // the whole list, this field included
    FEA2 list[1];
};

struct GEA2
{
    ULONG oNextEntryOffset;
    BYTE cbName;
    CHAR szName[1];
};

struct GEA2LIST
{
    ULONG cbList;
    GEA2 list[1];
};

struct EAOP2
{
    FEA2LIST* fpFEA2List;
    GEA2LIST* fpGEA2List;
    ULONG oError;
};

inline constexpr USHORT EAT_BINARY = 0xFFFE;
inline constexpr USHORT EAT_ASCII = 0xFFFD;
inline constexpr USHORT EAT_BITMAP = 0xFFFB;
inline constexpr USHORT EAT_METAFILE = 0xFFFA;
inline constexpr USHORT EAT_ICON = 0xFFF9;
inline constexpr USHORT EAT_EA = 0xFFEE;
inline constexpr USHORT EAT_MVMT = 0xFFDF;
inline constexpr USHORT EAT_MVST = 0xFFDE;
inline constexpr USHORT EAT_ASN1 = 0xFFDD;

APIRET DosQueryPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuf, ULONG cbInfoBuf);
// FIL_STANDARD sets the attributes (and the dates and times that are not 0);
// FIL_QUERYEASIZE sets the extended attributes of an EAOP2's FEA2LIST, an
// empty value removing one.
APIRET DosSetPathInfo(PCSZ pathName, ULONG infoLevel, PVOID infoBuf, ULONG cbInfoBuf,
                      ULONG options);
// Refuses read-only files and directories with ERROR_ACCESS_DENIED.
APIRET DosDelete(PCSZ fileName);
APIRET DosMove(PCSZ oldName, PCSZ newName);

// ---- drives ----------------------------------------------------------------

// The current drive (1 is A:) and the drives of the drive map (bit 0 is A:).
APIRET DosQueryCurrentDisk(PULONG pdiskNum, PULONG plogical);

inline constexpr ULONG FSAIL_QUERYNAME = 1;
inline constexpr ULONG FSAIL_DEVNUMBER = 2;
inline constexpr ULONG FSAIL_DRVNUMBER = 3;
inline constexpr USHORT FSAT_CHARDEV = 1;
inline constexpr USHORT FSAT_PSEUDODEV = 2;
inline constexpr USHORT FSAT_LOCALDRV = 3;
inline constexpr USHORT FSAT_REMOTEDRV = 4;

// The answer of DosQueryFSAttach: the fixed fields, then the device name
// ("C:"), its zero byte, the file-system name, its zero byte, and the
// file-system data (the native source of the mount), cbFSAData bytes.
struct FSQBUFFER2
{
    USHORT iType;
    USHORT cbName;
    USHORT cbFSDName;
    USHORT cbFSAData;
    UCHAR szName[1];
    UCHAR szFSDName[1];
    UCHAR rgFSAData[1];
};

// The file-system name is the kernel's type in capitals, with FAT for the FAT
// family, CDFS for optical file systems and a name containing NET for network
// file systems.
APIRET DosQueryFSAttach(PCSZ deviceName, ULONG ordinal, ULONG fsaInfoLevel, FSQBUFFER2* pfsqb,
                        PULONG pcbBuffLength);

// ---- processes, threads, priorities ----------------------------------------

struct RESULTCODES
{
    ULONG codeTerminate; // EXEC_SYNC: how it ended (TC_*); otherwise the process id
    ULONG codeResult;    // EXEC_SYNC: the exit code; 128 + the signal for a killed child
};

inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG EXEC_ASYNC = 1;
inline constexpr ULONG EXEC_ASYNCRESULT = 2;
inline constexpr ULONG EXEC_TRACE = 3;
inline constexpr ULONG EXEC_BACKGROUND = 4;

inline constexpr ULONG TC_EXIT = 0;
inline constexpr ULONG TC_HARDERROR = 1;
inline constexpr ULONG TC_TRAP = 2;
inline constexpr ULONG TC_KILLPROCESS = 3;

// Starts a program. The arguments block is the program name, a zero byte, the
// argument text, a zero byte and one more zero byte. The argument text is
// split into arguments as the C runtime splits a command line; an argument
// that is a DOS path on a mapped drive is passed as its native path. A
// program name with a directory is a DOS path (one starting with '/' is
// tried as a native path first); a bare name is looked for beside the
// executable, then on PATH, never in the current directory. A name ending in
// .EXE is also tried without it, lower-cased. No shell is involved; a child
// started without waiting is reaped by the platform.
APIRET DosExecPgm(PCHAR objName, LONG cbObjName, ULONG execFlag, PCSZ args, PCSZ env,
                  RESULTCODES* pRes, PCSZ fileName);

using PFNTHREAD = void (*)(ULONG_PTR);

inline constexpr ULONG CREATE_READY = 0;
inline constexpr ULONG CREATE_SUSPENDED = 1;
inline constexpr ULONG STACK_SPARSE = 0;
inline constexpr ULONG STACK_COMMITTED = 2;

// A requested stack size is a minimum: every thread gets at least 1 MiB.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR param, ULONG flag, ULONG cbStack);

inline constexpr ULONG PRTYS_PROCESS = 0;
inline constexpr ULONG PRTYS_PROCESSTREE = 1;
inline constexpr ULONG PRTYS_THREAD = 2;
inline constexpr ULONG PRTYC_NOCHANGE = 0;
inline constexpr ULONG PRTYC_IDLETIME = 1;
inline constexpr ULONG PRTYC_REGULAR = 2;
inline constexpr ULONG PRTYC_TIMECRITICAL = 3;
inline constexpr ULONG PRTYC_FOREGROUNDSERVER = 4;
inline constexpr LONG PRTYD_MINIMUM = -31;
inline constexpr LONG PRTYD_MAXIMUM = 31;

// Scope PRTYS_THREAD with id 0 is the calling thread; other scopes fail with
// ERROR_NOT_SUPPORTED. What the scheduler does not allow an unprivileged user
// fails with ERROR_ACCESS_DENIED.
APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id);

struct TIB2
{
    ULONG tib2_ultid;
    ULONG tib2_ulpri;
};

struct TIB
{
    PVOID tib_pexchain;
    PVOID tib_pstack;
    PVOID tib_pstacklimit;
    TIB2* tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;
};

struct PIB
{
    PID pib_ulpid;
    PID pib_ulppid;
    HMODULE pib_hmte;
    PCHAR pib_pchcmd; // the program name, a zero byte, the arguments, two zero bytes
    PCHAR pib_pchenv;
    ULONG pib_flstatus;
    ULONG pib_ultype;
};

// Blocks of the calling thread and of the process; they stay valid while the
// thread lives.
APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib);

// The executable of a module as a DOS path (module 0 is the executable).
// ERROR_BAD_LENGTH when it does not fit; ERROR_PATH_NOT_FOUND, with the empty
// text, when the executable lies outside every drive.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);

APIRET DosSleep(ULONG msec);
APIRET DosBeep(ULONG frequency, ULONG duration);

// ---- mutex semaphores ------------------------------------------------------

inline constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFF;
inline constexpr ULONG SEM_IMMEDIATE_RETURN = 0;
inline constexpr ULONG DC_SEM_SHARED = 0x01;

// Private semaphores only; a name or DC_SEM_SHARED is refused. Requests nest
// on the owning thread; releasing one the caller does not own fails with
// ERROR_NOT_OWNER.
APIRET DosCreateMutexSem(PCSZ name, PHMTX phmtx, ULONG attr, BOOL state);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
APIRET DosCloseMutexSem(HMTX hmtx);

// ---- date, time, messages --------------------------------------------------

struct DATETIME
{
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    SHORT timezone; // minutes west of UTC
    UCHAR weekday;  // 0 is Sunday
};

// The current local date and time.
APIRET DosGetDateTime(DATETIME* pdt);

// The text of a message of a message file (see msgfmt.h), with "%1" to "%9"
// replaced by the insertion texts (a "%n" without one stays as it is).
// pcbMsg receives the length; the text is not zero-terminated. A text longer
// than the buffer is cut after a whole character and gives
// ERROR_MR_MSG_TOO_LONG. A file name that leads to no file is looked for by
// its last name beside the executable.
APIRET DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgNumber,
                     PCSZ fileName, PULONG pcbMsg);

// ---- resources -------------------------------------------------------------

// Module 0 is the executable; its resource section is the one linked into the
// program (see resfmt.h). The pointer handed out stays valid for the life of
// the process; DosFreeResource only checks it.
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb);
APIRET DosFreeResource(PVOID pb);
