// String tables, and the menus and accelerator tables that the program's
// resources never hold.
#include "pm/Resources.h"

#include "platform/codepage.h"
#include "platform/dos.h"
#include "pm/WindowManager.h"

#include <cstring>

namespace pm
{

std::optional<res::Bytes> FindResource(HMODULE hmod, ULONG type, ULONG id)
{
    PVOID data = nullptr;
    ULONG size = 0;
    if (DosGetResource(hmod, type, id, &data) != NO_ERROR ||
        DosQueryResourceSize(hmod, type, id, &size) != NO_ERROR || data == nullptr)
    {
        return std::nullopt;
    }
    return res::Bytes(static_cast<const std::byte*>(data), size);
}

namespace
{

std::optional<std::string_view> FindString(HMODULE hmod, ULONG id)
{
    if (id > 0xFFFF)
    {
        return std::nullopt;
    }
    const auto key = static_cast<USHORT>(id);
    std::optional<res::Bytes> bundle = FindResource(hmod, RT_STRING, res::StringBundleId(key));
    return bundle ? res::BundleString(*bundle, key) : std::nullopt;
}

} // namespace

} // namespace pm

using namespace pm;

LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer)
{
    if (!IsAnchorBlock(hab))
    {
        SetError(PMERR_INVALID_HAB);
        return 0;
    }
    if (pchBuffer == nullptr || cchMax <= 0)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    pchBuffer[0] = '\0';
    std::optional<std::string_view> text = FindString(hmod, id);
    if (!text)
    {
        SetError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    const std::size_t length = CutAtCharacter(*text, static_cast<std::size_t>(cchMax) - 1);
    std::memcpy(pchBuffer, text->data(), length);
    pchBuffer[length] = '\0';
    return static_cast<LONG>(length);
}

HWND WinLoadMenu(HWND /*hwndFrame*/, HMODULE /*hmod*/, ULONG /*idMenu*/)
{
    SetError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
}

HACCEL WinLoadAccelTable(HAB /*hab*/, HMODULE /*hmod*/, ULONG /*idAccelTable*/)
{
    SetError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
}

// No table is ever loaded, so only taking the table away (haccel 0) works.
BOOL WinSetAccelTable(HAB /*hab*/, HACCEL haccel, HWND /*hwndFrame*/)
{
    if (haccel == 0)
    {
        return TRUE;
    }
    SetError(PMERR_RESOURCE_NOT_FOUND);
    return FALSE;
}
