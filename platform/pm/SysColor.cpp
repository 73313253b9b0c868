// The system colours: one light look, defined here only.
#include "pm/WindowManager.h"

#include <array>

namespace
{

struct SysColor
{
    LONG index;
    LONG rgb;
};

constexpr std::array kSysColors{
    SysColor{SYSCLR_WINDOW, 0xFFFFFF},           SysColor{SYSCLR_WINDOWTEXT, 0x1F1F1F},
    SysColor{SYSCLR_WINDOWFRAME, 0x8A8A8A},      SysColor{SYSCLR_BACKGROUND, 0xE8E8E8},
    SysColor{SYSCLR_DIALOGBACKGROUND, 0xF3F3F3}, SysColor{SYSCLR_BUTTONLIGHT, 0xFFFFFF},
    SysColor{SYSCLR_BUTTONMIDDLE, 0xE1E1E1},     SysColor{SYSCLR_BUTTONDARK, 0x9A9A9A},
    SysColor{SYSCLR_BUTTONDEFAULT, 0x2B579A},    SysColor{SYSCLR_HILITEBACKGROUND, 0x2F6FCF},
    SysColor{SYSCLR_HILITEFOREGROUND, 0xFFFFFF}, SysColor{SYSCLR_MENU, 0xF7F7F7},
    SysColor{SYSCLR_MENUTEXT, 0x1F1F1F},         SysColor{SYSCLR_MENUHILITEBGND, 0xCCE0F8},
    SysColor{SYSCLR_MENUHILITE, 0x1F1F1F},       SysColor{SYSCLR_MENUDISABLEDTEXT, 0xA0A0A0},
    SysColor{SYSCLR_ACTIVETITLE, 0x2F6FCF},      SysColor{SYSCLR_INACTIVETITLE, 0xDADADA},
    SysColor{SYSCLR_ACTIVETITLETEXT, 0xFFFFFF},  SysColor{SYSCLR_INACTIVETITLETEXT, 0x5F5F5F},
    SysColor{SYSCLR_SCROLLBAR, 0xEDEDED},        SysColor{SYSCLR_ENTRYFIELD, 0xFFFFFF},
    SysColor{SYSCLR_FIELDBACKGROUND, 0xFFFFFF},  SysColor{SYSCLR_DISABLEDTEXT, 0xA0A0A0},
    SysColor{SYSCLR_BORDER, 0xB4B4B4},           SysColor{SYSCLR_SHADOW, 0x6E6E6E},
    SysColor{SYSCLR_HELPBACKGROUND, 0xFFFFE8},   SysColor{SYSCLR_HELPTEXT, 0x1F1F1F},
};

} // namespace

LONG WinQuerySysColor(HWND /*hwndDesktop*/, LONG clr, LONG /*lReserved*/)
{
    for (const SysColor& color : kSysColors)
    {
        if (color.index == clr)
        {
            return color.rgb;
        }
    }
    pm::SetError(PMERR_PARAMETER_OUT_OF_RANGE);
    return -1;
}
