#include "framework/Colors.h"

#include <cstddef>
#include <cstring>

namespace
{

bool IsSystemColor(LONG color)
{
    return color >= SYSCLR_FIRST && color <= SYSCLR_LAST;
}

ULONG ReadULong(const BYTE* bytes)
{
    ULONG value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

} // namespace

LONG QueryColor(HWND hwnd, ULONG attribute1, ULONG attribute2, LONG defaultColor)
{
    LONG color = 0;
    if (WinQueryPresParam(hwnd, attribute1, attribute2, nullptr, sizeof(color), &color,
                          QPF_ID2COLORINDEX) != 0)
    {
        return color;
    }
    if (IsSystemColor(defaultColor))
    {
        return WinQuerySysColor(HWND_DESKTOP, defaultColor, 0);
    }
    const HPS hps = WinGetPS(hwnd);
    const LONG rgb = GpiQueryRGBColor(hps, LCOLOPT_REALIZED, defaultColor);
    WinReleasePS(hps);
    return rgb == -1 ? defaultColor : rgb;
}

void FillBackground(HWND hwnd, HPS hps)
{
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const LONG color =
        QueryColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND);
    RECTL rect{};
    WinQueryWindowRect(hwnd, &rect);
    WinFillRect(hps, &rect, color);
}

void ApplyPresParams(HWND hwnd, const void* presParams)
{
    if (presParams == nullptr)
    {
        return;
    }
    constexpr std::size_t kHeader = 2 * sizeof(ULONG);
    const auto* block = static_cast<const BYTE*>(presParams);
    const std::size_t size = ReadULong(block);
    const BYTE* entries = block + sizeof(ULONG);
    std::size_t at = 0;
    while (size - at >= kHeader)
    {
        const ULONG id = ReadULong(entries + at);
        const ULONG length = ReadULong(entries + at + sizeof(ULONG));
        if (length > size - at - kHeader)
        {
            return;
        }
        WinSetPresParam(hwnd, id, length, entries + at + kHeader);
        at += kHeader + length;
    }
}
