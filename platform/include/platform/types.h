// Basic types of the platform calls.
//
// Handles are opaque 32-bit values; message parameters and results are
// pointer-sized because they carry pointers.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using BOOL = ULONG;
using APIRET = ULONG;

using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using PPVOID = void**;
using PBYTE = BYTE*;
using PULONG = ULONG*;
using PUSHORT = USHORT*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

using LHANDLE = ULONG;
using HMODULE = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HPS = LHANDLE;
using HPOINTER = LHANDLE;
using HBITMAP = LHANDLE;
using HINI = LHANDLE;

using MPARAM = void*;
using MRESULT = void*;

// Coordinates are pixels with the origin at the lower left and y upwards. A
// rectangle includes its left and bottom edges and excludes its right and top.
struct POINTL
{
    LONG x;
    LONG y;
};

struct SIZEL
{
    LONG cx;
    LONG cy;
};

struct RECTL
{
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};

using PPOINTL = POINTL*;
using PRECTL = RECTL*;

constexpr USHORT LOUSHORT(ULONG value)
{
    return static_cast<USHORT>(value & 0xFFFF);
}
constexpr USHORT HIUSHORT(ULONG value)
{
    return static_cast<USHORT>(value >> 16);
}
constexpr ULONG MAKEULONG(USHORT low, USHORT high)
{
    return ULONG(low) | (ULONG(high) << 16);
}
constexpr LONG MAKELONG(USHORT low, USHORT high)
{
    return static_cast<LONG>(MAKEULONG(low, high));
}
