// GUISPINBUTTON: the spin button with the framework's protocol. The
// presentation parameters of its template and its background colours reach
// the entry field inside it; its text, text limit, limits, master and value
// are properties.
#include "framework/GuiSpinButton.h"

#include "framework/Colors.h"
#include "framework/FrameworkMessages.h"
#include "framework/Superclass.h"
#include "platform/controls.h"

#include <cstdlib>
#include <cstring>

namespace
{

constexpr USHORT PROP_TEXTLIMIT = 15;
constexpr USHORT PROP_LOWERLIMIT = 16;
constexpr USHORT PROP_UPPERLIMIT = 17;
constexpr USHORT PROP_MASTER = 18;
constexpr USHORT PROP_VALUE = 19;

constexpr USHORT kTextBufferSize = 257;

Superclass gClass{
    .name = kGuiSpinButtonClass, .baseName = WC_SPINBUTTON, .typeName = "Spin Button"};

// The entry field inside: the child with the spin button's own id.
HWND InnerField(HWND hwnd)
{
    return WinWindowFromID(hwnd, WinQueryWindowUShort(hwnd, QWS_ID));
}

MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    RereadBaseClass(gClass, hwnd);
    const MRESULT result = PassToBase(gClass, hwnd, WM_CREATE, mp1, mp2);
    const auto* create = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    if (LONGFROMMR(result) == 0 && create != nullptr && create->pPresParams != nullptr)
    {
        if (const HWND field = InnerField(hwnd))
        {
            ApplyPresParams(field, create->pPresParams);
        }
    }
    return result;
}

// The spin button's own background reaches its field. A colour index comes
// back from the query as RGB, so it goes on as the RGB attribute.
MRESULT PresParamChanged(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const ULONG attribute = LONGFROMMP(mp1);
    if (attribute == PP_BACKGROUNDCOLOR || attribute == PP_BACKGROUNDCOLORINDEX)
    {
        const bool index = attribute == PP_BACKGROUNDCOLORINDEX;
        ULONG found = 0;
        LONG value = 0;
        const ULONG flags = QPF_NOINHERIT | (index ? QPF_ID1COLORINDEX : 0);
        const HWND field = InnerField(hwnd);
        if (field != 0 && WinQueryPresParam(hwnd, attribute, 0, &found, sizeof(value), &value,
                                            flags) == sizeof(value))
        {
            const ULONG target = found == PP_BACKGROUNDCOLORINDEX ? PP_BACKGROUNDCOLOR : found;
            WinSetPresParam(field, target, sizeof(value), &value);
        }
    }
    return PassToBase(gClass, hwnd, WM_PRESPARAMCHANGED, mp1, mp2);
}

struct Limits
{
    LONG upper = 0;
    LONG lower = 0;
};

Limits QueryLimits(HWND hwnd)
{
    Limits limits;
    WinSendMsg(hwnd, SPBM_QUERYLIMITS, MPFROMP(&limits.upper), MPFROMP(&limits.lower));
    return limits;
}

// A copy of the text for the caller to free; the empty text when the field
// holds no valid value.
MRESULT Text(HWND hwnd)
{
    char buffer[kTextBufferSize] = {};
    const MRESULT valid = WinSendMsg(hwnd, SPBM_QUERYVALUE, MPFROMP(buffer),
                                     MPFROM2SHORT(kTextBufferSize, SPBQ_UPDATEIFVALID));
    if (LONGFROMMR(valid) == FALSE)
    {
        buffer[0] = '\0';
    }
    buffer[kTextBufferSize - 1] = '\0';
    const std::size_t size = std::strlen(buffer) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
    {
        std::memcpy(copy, buffer, size);
    }
    return MRFROMP(copy);
}

MRESULT Value(HWND hwnd)
{
    LONG value = 0;
    const MRESULT valid =
        WinSendMsg(hwnd, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return MRFROMLONG(LONGFROMMR(valid) != FALSE ? value : 0);
}

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_TEXT:
        return Text(hwnd);
    case PROP_LOWERLIMIT:
        return MRFROMLONG(QueryLimits(hwnd).lower);
    case PROP_UPPERLIMIT:
        return MRFROMLONG(QueryLimits(hwnd).upper);
    case PROP_VALUE:
        return Value(hwnd);
    default:
        return PassToBase(gClass, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

void SetLimit(HWND hwnd, USHORT property, LONG value)
{
    Limits limits = QueryLimits(hwnd);
    (property == PROP_LOWERLIMIT ? limits.lower : limits.upper) = value;
    WinSendMsg(hwnd, SPBM_SETLIMITS, MPFROMLONG(limits.upper), MPFROMLONG(limits.lower));
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    switch (property)
    {
    case PROP_TEXT:
        return nullptr;
    case PROP_TEXTLIMIT:
        WinSendMsg(hwnd, SPBM_SETTEXTLIMIT, mp2, nullptr);
        return nullptr;
    case PROP_LOWERLIMIT:
    case PROP_UPPERLIMIT:
        SetLimit(hwnd, property, static_cast<LONG>(LONGFROMMP(mp2)));
        return nullptr;
    case PROP_MASTER:
    {
        const auto* master = static_cast<const WindowDesc*>(PVOIDFROMMP(mp2));
        WinSendMsg(hwnd, SPBM_SETMASTER, MPFROMHWND(master != nullptr ? master->hwnd : 0), nullptr);
        return nullptr;
    }
    case PROP_VALUE:
        WinSendMsg(hwnd, SPBM_SETCURRENTVALUE, mp2, nullptr);
        return nullptr;
    default:
        return PassToBase(gClass, hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
}

MRESULT GuiSpinButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_PRESPARAMCHANGED:
        return PresParamChanged(hwnd, mp1, mp2);
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, mp1, mp2);
    default:
        return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
    }
}

} // namespace

BOOL RegisterGuiSpinButton(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiSpinButtonProc);
}
