// Window classes, window and control styles, frame-creation flags,
// presentation-parameter ids and the control data of the built-in controls.
//
// The high 16 bits of a style are the window styles (WS_*) that every window
// understands; the low 16 bits belong to the window's class.
#pragma once

#include "platform/types.h"

// Built-in window classes. A class name that starts with '#' names a class of
// the window system itself.
inline constexpr PCSZ WC_FRAME = "#Frame";
inline constexpr PCSZ WC_STATIC = "#Static";
inline constexpr PCSZ WC_BUTTON = "#Button";
inline constexpr PCSZ WC_ENTRYFIELD = "#EntryField";
inline constexpr PCSZ WC_LISTBOX = "#ListBox";
inline constexpr PCSZ WC_COMBOBOX = "#ComboBox";
inline constexpr PCSZ WC_SPINBUTTON = "#SpinButton";
inline constexpr PCSZ WC_NOTEBOOK = "#Notebook";
inline constexpr PCSZ WC_CONTAINER = "#Container";
inline constexpr PCSZ WC_MENU = "#Menu";
inline constexpr PCSZ WC_TITLEBAR = "#TitleBar";
inline constexpr PCSZ WC_SCROLLBAR = "#ScrollBar";

// Window styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_GROUP = 0x20000000;
inline constexpr ULONG WS_TABSTOP = 0x10000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x08000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x04000000;
inline constexpr ULONG WS_PARENTCLIP = 0x02000000;
inline constexpr ULONG WS_SAVEBITS = 0x01000000;
inline constexpr ULONG WS_SYNCPAINT = 0x00800000;
inline constexpr ULONG WS_MINIMIZED = 0x00400000;
inline constexpr ULONG WS_MAXIMIZED = 0x00200000;
inline constexpr ULONG WS_ANIMATE = 0x00100000;
inline constexpr ULONG WS_MULTISELECT = 0x00080000;

// Frame styles.
inline constexpr ULONG FS_ICON = 0x0001;
inline constexpr ULONG FS_ACCELTABLE = 0x0002;
inline constexpr ULONG FS_SHELLPOSITION = 0x0004;
inline constexpr ULONG FS_TASKLIST = 0x0008;
inline constexpr ULONG FS_NOBYTEALIGN = 0x0010;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x0020;
inline constexpr ULONG FS_SYSMODAL = 0x0040;
inline constexpr ULONG FS_DLGBORDER = 0x0080;
inline constexpr ULONG FS_BORDER = 0x0100;
inline constexpr ULONG FS_SCREENALIGN = 0x0200;
inline constexpr ULONG FS_MOUSEALIGN = 0x0400;
inline constexpr ULONG FS_SIZEBORDER = 0x0800;
inline constexpr ULONG FS_AUTOICON = 0x1000;

// Frame-creation flags (the control data of a frame item).
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_SCREENALIGN = 0x00020000;
inline constexpr ULONG FCF_MOUSEALIGN = 0x00040000;
inline constexpr ULONG FCF_AUTOICON = 0x00080000;

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8001;
inline constexpr USHORT FID_TITLEBAR = 0x8002;
inline constexpr USHORT FID_MINMAX = 0x8003;
inline constexpr USHORT FID_MENU = 0x8004;
inline constexpr USHORT FID_VERTSCROLL = 0x8005;
inline constexpr USHORT FID_HORZSCROLL = 0x8006;
inline constexpr USHORT FID_CLIENT = 0x8008;

// Dialog button ids.
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;

// Text drawing flags; static controls take the alignment, mnemonic,
// word-break and halftone flags from their style.
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DT_UNDERSCORE = 0x0010;
inline constexpr ULONG DT_STRIKEOUT = 0x0020;
inline constexpr ULONG DT_TEXTATTRS = 0x0040;
inline constexpr ULONG DT_EXTERNALLEADING = 0x0080;
inline constexpr ULONG DT_CENTER = 0x0100;
inline constexpr ULONG DT_RIGHT = 0x0200;
inline constexpr ULONG DT_VCENTER = 0x0400;
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_HALFTONE = 0x1000;
inline constexpr ULONG DT_MNEMONIC = 0x2000;
inline constexpr ULONG DT_WORDBREAK = 0x4000;
inline constexpr ULONG DT_ERASERECT = 0x8000;
// The whole text is one line: its line ends are drawn as marks instead of
// ending it. For names and other texts that must show every character.
inline constexpr ULONG DT_SINGLELINE = 0x0008;

// Static control styles (the type in the low 7 bits).
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_TYPEMASK = 0x007F;
inline constexpr ULONG SS_AUTOSIZE = 0x0080;

// Button styles (the type in the low 4 bits).
inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_3STATE = 0x0005;
inline constexpr ULONG BS_AUTO3STATE = 0x0006;
inline constexpr ULONG BS_USERBUTTON = 0x0007;
inline constexpr ULONG BS_TYPEMASK = 0x000F;
inline constexpr ULONG BS_ICON = 0x0010;
inline constexpr ULONG BS_BITMAP = 0x0020;
inline constexpr ULONG BS_HELP = 0x0100;
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_NOCURSORSELECT = 0x2000;
inline constexpr ULONG BS_AUTOSIZE = 0x4000;

// Entry field styles.
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;

// List box styles.
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;

// Combo box styles.
inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;
inline constexpr ULONG CBS_COMPATIBLE = 0x0008;

// Spin button styles. A spin button without SPBS_MASTER is a servant.
inline constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
inline constexpr ULONG SPBS_NUMERICONLY = 0x0001;
inline constexpr ULONG SPBS_READONLY = 0x0002;
inline constexpr ULONG SPBS_SERVANT = 0x0000;
inline constexpr ULONG SPBS_MASTER = 0x0010;
inline constexpr ULONG SPBS_JUSTDEFAULT = 0x0000;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
inline constexpr ULONG SPBS_JUSTLEFT = 0x0008;
inline constexpr ULONG SPBS_JUSTCENTER = 0x000C;
inline constexpr ULONG SPBS_NOBORDER = 0x0020;
inline constexpr ULONG SPBS_PADWITHZEROS = 0x0080;
inline constexpr ULONG SPBS_FASTSPIN = 0x0100;

// Scroll-bar styles.
inline constexpr ULONG SBS_HORZ = 0x0000;
inline constexpr ULONG SBS_VERT = 0x0001;

// Notebook styles.
inline constexpr ULONG BKS_BACKPAGESBR = 0x0001;
inline constexpr ULONG BKS_BACKPAGESBL = 0x0002;
inline constexpr ULONG BKS_BACKPAGESTR = 0x0004;
inline constexpr ULONG BKS_BACKPAGESTL = 0x0008;
inline constexpr ULONG BKS_MAJORTABRIGHT = 0x0010;
inline constexpr ULONG BKS_MAJORTABLEFT = 0x0020;
inline constexpr ULONG BKS_MAJORTABTOP = 0x0040;
inline constexpr ULONG BKS_MAJORTABBOTTOM = 0x0080;
inline constexpr ULONG BKS_SQUARETABS = 0x0000;
inline constexpr ULONG BKS_ROUNDEDTABS = 0x0100;
inline constexpr ULONG BKS_POLYGONTABS = 0x0200;
inline constexpr ULONG BKS_SOLIDBIND = 0x0000;
inline constexpr ULONG BKS_SPIRALBIND = 0x0400;
inline constexpr ULONG BKS_STATUSTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_STATUSTEXTRIGHT = 0x1000;
inline constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
inline constexpr ULONG BKS_TABTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_TABTEXTRIGHT = 0x4000;
inline constexpr ULONG BKS_TABTEXTCENTER = 0x8000;

// Container styles.
inline constexpr ULONG CCS_EXTENDSEL = 0x0001;
inline constexpr ULONG CCS_MULTIPLESEL = 0x0002;
inline constexpr ULONG CCS_SINGLESEL = 0x0004;
inline constexpr ULONG CCS_AUTOPOSITION = 0x0008;
inline constexpr ULONG CCS_VERIFYPOINTERS = 0x0010;
inline constexpr ULONG CCS_READONLY = 0x0020;
inline constexpr ULONG CCS_MINIRECORDCORE = 0x0040;

// Container views and attributes (CNRINFO.flWindowAttr).
inline constexpr ULONG CV_TEXT = 0x00000001;
inline constexpr ULONG CV_NAME = 0x00000002;
inline constexpr ULONG CV_ICON = 0x00000004;
inline constexpr ULONG CV_DETAIL = 0x00000008;
inline constexpr ULONG CV_FLOW = 0x00000010;
inline constexpr ULONG CV_MINI = 0x00000020;
inline constexpr ULONG CV_TREE = 0x00000040;
inline constexpr ULONG CV_VIEWMASK = 0x0000007F;
inline constexpr ULONG CA_CONTAINERTITLE = 0x00000100;
inline constexpr ULONG CA_TITLESEPARATOR = 0x00000200;
inline constexpr ULONG CA_TITLELEFT = 0x00000400;
inline constexpr ULONG CA_TITLERIGHT = 0x00000800;
inline constexpr ULONG CA_TITLECENTER = 0x00001000;
inline constexpr ULONG CA_TITLEREADONLY = 0x00002000;
inline constexpr ULONG CA_OWNERDRAW = 0x00004000;
inline constexpr ULONG CA_DETAILSVIEWTITLES = 0x00008000;
inline constexpr ULONG CA_ORDEREDTARGETEMPH = 0x00010000;
inline constexpr ULONG CA_MIXEDTARGETEMPH = 0x00020000;
inline constexpr ULONG CA_DRAWBITMAP = 0x00040000;
inline constexpr ULONG CA_DRAWICON = 0x00080000;
inline constexpr ULONG CA_OWNERPAINTBACKGROUND = 0x00100000;
inline constexpr ULONG CA_TREELINE = 0x00200000;

// Container column data (FIELDINFO.flData and flTitle).
inline constexpr ULONG CFA_BITMAPORICON = 0x00000001;
inline constexpr ULONG CFA_STRING = 0x00000002;
inline constexpr ULONG CFA_OWNER = 0x00000004;
inline constexpr ULONG CFA_DATE = 0x00000008;
inline constexpr ULONG CFA_TIME = 0x00000010;
inline constexpr ULONG CFA_ULONG = 0x00000020;
inline constexpr ULONG CFA_TYPEMASK = 0x0004003F;
inline constexpr ULONG CFA_LEFT = 0x00000040;
inline constexpr ULONG CFA_RIGHT = 0x00000080;
inline constexpr ULONG CFA_CENTER = 0x00000100;
inline constexpr ULONG CFA_TOP = 0x00000200;
inline constexpr ULONG CFA_VCENTER = 0x00000400;
inline constexpr ULONG CFA_BOTTOM = 0x00000800;
inline constexpr ULONG CFA_INVISIBLE = 0x00001000;
inline constexpr ULONG CFA_SEPARATOR = 0x00002000;
inline constexpr ULONG CFA_HORZSEPARATOR = 0x00004000;
inline constexpr ULONG CFA_OWNERDRAW = 0x00008000;
inline constexpr ULONG CFA_FIREADONLY = 0x00010000;
inline constexpr ULONG CFA_FITITLEREADONLY = 0x00020000;
// A number beyond 32 bits: an unsigned 64-bit value in the whole slot.
inline constexpr ULONG CFA_ULONGLONG = 0x00040000;

// Presentation parameters. Colours are RGB values (0x00RRGGBB), colour
// indexes are system colour indexes, the font is "size.face".
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG PP_ACTIVECOLOR = 16;
inline constexpr ULONG PP_ACTIVECOLORINDEX = 17;
inline constexpr ULONG PP_INACTIVECOLOR = 18;
inline constexpr ULONG PP_INACTIVECOLORINDEX = 19;
inline constexpr ULONG PP_ACTIVETEXTFGNDCOLOR = 20;
inline constexpr ULONG PP_ACTIVETEXTBGNDCOLOR = 21;
inline constexpr ULONG PP_INACTIVETEXTFGNDCOLOR = 22;
inline constexpr ULONG PP_INACTIVETEXTBGNDCOLOR = 23;
inline constexpr ULONG PP_USER = 0x8000;

// Entry field control data: its own size, the text limit and the selection.
struct ENTRYFDATA
{
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
};

// Button control data (mp1 of a button's WM_CREATE): its own size (10), the
// check state, the pressed state and, for BS_ICON or BS_BITMAP, the image
// (HPOINTER or HBITMAP) to show, which stays the creator's.
#pragma pack(push, 2)
struct BTNCDATA
{
    USHORT cb;
    USHORT fsCheckState;
    USHORT fsHiliteState;
    LHANDLE hImage;
};
#pragma pack(pop)
static_assert(sizeof(BTNCDATA) == 10);
