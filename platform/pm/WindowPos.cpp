// Window positions kept in the user profile: WinStoreWindowPos and
// WinRestoreWindowPos.
//
// The value under the key is a record of our own, little-endian:
//   0  4  the tag "TWPS"
//   4  2  the record's version (1)
//   6  2  the state: 0 restored, 1 minimized, 2 maximized
//   8 16  x, y, cx, cy (signed): the window's rectangle in its parent
//  24  4  the byte count N of the presentation parameters that follow
//  28  N  each parameter as a 32-bit id, a 32-bit length and its value
// The presentation parameters from offset 24 on are the block that
// WM_QUERYWINDOWPARAMS gives. A record that is shorter, longer or otherwise
// not of this form is refused whole.
//
// Minimizing and maximizing change only a window's state here, never its
// rectangle, so the rectangle kept is the restored one.
#include "platform/prf.h"
#include "platform/resfmt.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pm
{
namespace
{

constexpr char kTag[4] = {'T', 'W', 'P', 'S'};
constexpr USHORT kVersion = 1;
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kPresParamsOffset = kHeaderSize;

enum class State : USHORT
{
    Restored = 0,
    Minimized = 1,
    Maximized = 2,
};

struct StoredPos
{
    State state = State::Restored;
    LONG x = 0;
    LONG y = 0;
    LONG cx = 0;
    LONG cy = 0;
    std::vector<std::pair<ULONG, std::vector<BYTE>>> presParams;
};

bool ValidNames(PCSZ app, PCSZ key)
{
    return app != nullptr && key != nullptr && *app != '\0' && *key != '\0';
}

// ---- the record ------------------------------------------------------------

void AppendU16(std::vector<BYTE>& out, USHORT value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void AppendU32(std::vector<BYTE>& out, ULONG value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<BYTE>(value >> shift));
    }
}

// presParams is a block as WM_QUERYWINDOWPARAMS gives it (count first).
std::vector<BYTE> Encode(const SWP& swp, const std::vector<BYTE>& presParams)
{
    std::vector<BYTE> record(std::begin(kTag), std::end(kTag));
    AppendU16(record, kVersion);
    const State state = (swp.fl & SWP_MINIMIZE) != 0   ? State::Minimized
                        : (swp.fl & SWP_MAXIMIZE) != 0 ? State::Maximized
                                                       : State::Restored;
    AppendU16(record, static_cast<USHORT>(state));
    for (LONG value : {swp.x, swp.y, swp.cx, swp.cy})
    {
        AppendU32(record, static_cast<ULONG>(value));
    }
    record.insert(record.end(), presParams.begin(), presParams.end());
    return record;
}

// The entries of a presentation-parameter block that must fill it exactly.
std::optional<std::vector<std::pair<ULONG, std::vector<BYTE>>>>
DecodePresParams(const res::ByteReader& reader, std::size_t offset)
{
    const std::optional<ULONG> count = reader.U32(offset);
    if (!count || reader.Size() - offset - 4 != *count)
    {
        return std::nullopt;
    }
    std::vector<std::pair<ULONG, std::vector<BYTE>>> entries;
    std::size_t at = offset + 4;
    while (at < reader.Size())
    {
        const std::optional<ULONG> id = reader.U32(at);
        const std::optional<ULONG> length = reader.U32(at + 4);
        if (!id || !length)
        {
            return std::nullopt;
        }
        const std::optional<res::Bytes> value = reader.Sub(at + 8, *length);
        if (!value)
        {
            return std::nullopt;
        }
        const auto* first = reinterpret_cast<const BYTE*>(value->data());
        entries.emplace_back(*id, std::vector<BYTE>(first, first + value->size()));
        at += 8 + value->size();
    }
    return entries;
}

std::optional<StoredPos> Decode(const std::vector<BYTE>& record)
{
    const res::ByteReader reader(std::as_bytes(std::span(record)));
    if (record.size() < kHeaderSize + 4 || std::memcmp(record.data(), kTag, sizeof kTag) != 0 ||
        reader.U16(4) != kVersion)
    {
        return std::nullopt;
    }
    StoredPos pos;
    const USHORT state = *reader.U16(6);
    if (state > static_cast<USHORT>(State::Maximized))
    {
        return std::nullopt;
    }
    pos.state = static_cast<State>(state);
    pos.x = *reader.S32(8);
    pos.y = *reader.S32(12);
    pos.cx = *reader.S32(16);
    pos.cy = *reader.S32(20);
    if (pos.cx < 0 || pos.cy < 0)
    {
        return std::nullopt;
    }
    auto presParams = DecodePresParams(reader, kPresParamsOffset);
    if (!presParams)
    {
        return std::nullopt;
    }
    pos.presParams = std::move(*presParams);
    return pos;
}

// ---- the window ------------------------------------------------------------

// The window's own presentation parameters as a block (count first); an empty
// block when the window does not give them.
std::vector<BYTE> QueryPresParams(HWND hwnd)
{
    const std::vector<BYTE> none(4, 0);
    WNDPARAMS size{};
    size.fsStatus = WPM_CBPRESPARAMS;
    if (!LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &size, nullptr)) ||
        size.cbPresParams < 4)
    {
        return none;
    }
    std::vector<BYTE> block(size.cbPresParams);
    WNDPARAMS params{};
    params.fsStatus = WPM_PRESPARAMS;
    params.cbPresParams = static_cast<ULONG>(block.size());
    params.pPresParams = block.data();
    if (!LONGFROMMR(WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &params, nullptr)) ||
        params.cbPresParams < 4 || params.cbPresParams > block.size())
    {
        return none;
    }
    block.resize(params.cbPresParams);
    // Only whole entries count, whatever the window answered.
    const res::ByteReader reader(std::as_bytes(std::span(block)));
    return DecodePresParams(reader, 0) ? block : none;
}

std::optional<std::vector<BYTE>> ReadRecord(PCSZ app, PCSZ key)
{
    ULONG size = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, app, key, &size) || size == 0)
    {
        return std::nullopt;
    }
    std::vector<BYTE> record(size);
    ULONG read = size;
    if (!PrfQueryProfileData(HINI_USERPROFILE, app, key, record.data(), &read) || read != size)
    {
        return std::nullopt;
    }
    return record;
}

// Where a window of that size goes so that all of it lies on the screen; one
// larger than the screen keeps its top left corner (the title bar) on it.
LONG OntoScreen(LONG position, LONG size, LONG screen, bool keepHighEnd)
{
    if (size >= screen)
    {
        return keepHighEnd ? screen - size : 0;
    }
    return std::clamp(position, LONG{0}, screen - size);
}

ULONG StateFlag(State stored, ULONG current)
{
    switch (stored)
    {
    case State::Minimized:
        return SWP_MINIMIZE;
    case State::Maximized:
        return SWP_MAXIMIZE;
    case State::Restored:
    default:
        return (current & (SWP_MINIMIZE | SWP_MAXIMIZE)) != 0 ? SWP_RESTORE : 0;
    }
}

} // namespace
} // namespace pm

using namespace pm;

BOOL WinStoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd)
{
    SWP swp{};
    if (!ValidNames(pszAppName, pszKeyName))
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hwnd == 0 || Resolve(hwnd) == DesktopHandle() || Resolve(hwnd) == ObjectHandle() ||
        !WinQueryWindowPos(hwnd, &swp))
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    std::vector<BYTE> record;
    try
    {
        record = Encode(swp, QueryPresParams(hwnd));
    }
    catch (const std::bad_alloc&)
    {
        return FALSE;
    }
    return PrfWriteProfileData(HINI_USERPROFILE, pszAppName, pszKeyName, record.data(),
                               static_cast<ULONG>(record.size()));
}

BOOL WinRestoreWindowPos(PCSZ pszAppName, PCSZ pszKeyName, HWND hwnd)
{
    SWP now{};
    if (!ValidNames(pszAppName, pszKeyName))
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hwnd == 0 || Resolve(hwnd) == DesktopHandle() || Resolve(hwnd) == ObjectHandle() ||
        !WinQueryWindowPos(hwnd, &now))
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    std::optional<StoredPos> pos;
    try
    {
        if (std::optional<std::vector<BYTE>> record = ReadRecord(pszAppName, pszKeyName))
        {
            pos = Decode(*record);
        }
    }
    catch (const std::bad_alloc&)
    {
        return FALSE;
    }
    if (!pos)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const auto& [id, value] : pos->presParams)
    {
        WinSetPresParam(hwnd, id, static_cast<ULONG>(value.size()), value.data());
    }
    if (WinQueryWindow(hwnd, QW_PARENT) == DesktopHandle())
    {
        const SIZEL screen = ScreenSize();
        pos->x = OntoScreen(pos->x, pos->cx, screen.cx, false);
        pos->y = OntoScreen(pos->y, pos->cy, screen.cy, true);
    }
    return WinSetWindowPos(hwnd, 0, pos->x, pos->y, pos->cx, pos->cy,
                           SWP_MOVE | SWP_SIZE | StateFlag(pos->state, now.fl));
}
