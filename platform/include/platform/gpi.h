// Drawing: presentation spaces, device contexts, bitmaps, pointers and text.
//
// A presentation space (HPS) draws on a surface: the bitmap selected into a
// memory presentation space, or (later) a window's backing surface.
// Coordinates are logical pixels with the origin at the lower left and y
// upwards; a surface of scale 2 has two device pixels per logical pixel.
// Rectangles (RECTL) include their left and bottom edges and exclude their
// right and top edges; the points of lines, boxes and paths are pixels and
// are included.
//
// Calls that fail (a stale or foreign handle, a null pointer, a bad value)
// answer FALSE, GPI_ERROR, 0 or HBM_ERROR and change nothing.
#pragma once

#include "platform/styles.h"
#include "platform/types.h"

using HDC = LHANDLE;

inline constexpr LONG GPI_ERROR = 0;
inline constexpr LONG GPI_OK = 1;
inline constexpr HBITMAP HBM_ERROR = 0xFFFFFFFF;

// ---- device contexts and presentation spaces -------------------------------

inline constexpr LONG OD_MEMORY = 8;

// A memory device context. It takes the scale of hdcComp, or the display's
// scale when hdcComp is 0. The token and data are not read.
HDC DevOpenDC(HAB hab, LONG lType, PCSZ pszToken, LONG lCount, const void* pdopData, HDC hdcComp);
BOOL DevCloseDC(HDC hdc);

inline constexpr ULONG PU_PELS = 0x0008;
inline constexpr ULONG GPIT_MICRO = 0x1000;
inline constexpr ULONG GPIA_ASSOC = 0x4000;

// A presentation space on a memory device context; the size and options are
// not read (a memory presentation space draws on the bitmap selected into it).
HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* psizlSize, ULONG flOptions);
BOOL GpiDestroyPS(HPS hps);

// ---- colours ---------------------------------------------------------------

// Indexes of the default colour table and the special colour values, which
// are understood in index and in RGB mode alike.
inline constexpr LONG CLR_ERROR = -255; // answered by the colour queries on failure
inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -4;
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

inline constexpr LONG RGB_BLACK = 0x000000;
inline constexpr LONG RGB_WHITE = 0xFFFFFF;

// GpiCreateLogColorTable: LCOL_RESET first restores the default table;
// LCOLF_CONSECRGB loads lCount RGB values from index lStart on; LCOLF_RGB
// switches to RGB mode, where a colour is its 0xRRGGBB value.
inline constexpr ULONG LCOL_RESET = 0x0001;
inline constexpr LONG LCOLF_DEFAULT = 0;
inline constexpr LONG LCOLF_CONSECRGB = 2;
inline constexpr LONG LCOLF_RGB = 3;

BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable);
BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
// The RGB value a colour of the presentation space stands for; -1 on error.
// Every colour is realized exactly, so LCOLOPT_REALIZED changes nothing.
inline constexpr ULONG LCOLOPT_REALIZED = 0x0001;
LONG GpiQueryRGBColor(HPS hps, ULONG flOptions, LONG lColor);

// The background mix decides what happens to the pixels of a pattern, a text
// cell or a bitmap that are not foreground: painted in the back colour
// (BM_OVERPAINT) or left as they are (BM_LEAVEALONE, the default).
inline constexpr LONG BM_DEFAULT = 0;
inline constexpr LONG BM_OVERPAINT = 2;
inline constexpr LONG BM_LEAVEALONE = 5;

BOOL GpiSetBackMix(HPS hps, LONG lMixMode);
LONG GpiQueryBackMix(HPS hps);

// ---- lines, patterns, boxes and paths --------------------------------------

inline constexpr LONG LINETYPE_DEFAULT = 0;
inline constexpr LONG LINETYPE_DOT = 1;
inline constexpr LONG LINETYPE_SHORTDASH = 2;
inline constexpr LONG LINETYPE_DASHDOT = 3;
inline constexpr LONG LINETYPE_DOUBLEDOT = 4;
inline constexpr LONG LINETYPE_LONGDASH = 5;
inline constexpr LONG LINETYPE_DASHDOUBLEDOT = 6;
inline constexpr LONG LINETYPE_SOLID = 7;
inline constexpr LONG LINETYPE_INVISIBLE = 8;
inline constexpr LONG LINETYPE_ALTERNATE = 9;

BOOL GpiSetLineType(HPS hps, LONG lLineType);
LONG GpiQueryLineType(HPS hps);

// Area patterns: 8 × 8 pixel masks anchored at the origin of the surface.
inline constexpr LONG PATSYM_DEFAULT = 0;
inline constexpr LONG PATSYM_DENSE1 = 1;
inline constexpr LONG PATSYM_DENSE2 = 2;
inline constexpr LONG PATSYM_DENSE3 = 3;
inline constexpr LONG PATSYM_DENSE4 = 4;
inline constexpr LONG PATSYM_DENSE5 = 5;
inline constexpr LONG PATSYM_DENSE6 = 6;
inline constexpr LONG PATSYM_DENSE7 = 7;
inline constexpr LONG PATSYM_DENSE8 = 8;
inline constexpr LONG PATSYM_VERT = 9;
inline constexpr LONG PATSYM_HORIZ = 10;
inline constexpr LONG PATSYM_DIAG1 = 11;
inline constexpr LONG PATSYM_DIAG2 = 12;
inline constexpr LONG PATSYM_DIAG3 = 13;
inline constexpr LONG PATSYM_DIAG4 = 14;
inline constexpr LONG PATSYM_NOSHADE = 15;
inline constexpr LONG PATSYM_SOLID = 16;
inline constexpr LONG PATSYM_HALFTONE = 17;
inline constexpr LONG PATSYM_HATCH = 18;
inline constexpr LONG PATSYM_DIAGHATCH = 19;
inline constexpr LONG PATSYM_BLANK = 64;

BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol);
LONG GpiQueryPattern(HPS hps);

BOOL GpiMove(HPS hps, const POINTL* pptl);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* pptl);
// A line from the current position to pptl in the colour and line type; the
// current position moves to pptl.
LONG GpiLine(HPS hps, const POINTL* pptl);
LONG GpiPolyLine(HPS hps, LONG lCount, const POINTL* aptl);

inline constexpr LONG DRO_FILL = 1;
inline constexpr LONG DRO_OUTLINE = 2;
inline constexpr LONG DRO_OUTLINEFILL = 3;

// A box with corners at the current position and pptl, both included. The
// corner rounding is not supported and must be 0.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound);

// Between GpiBeginPath and GpiEndPath, GpiMove starts a figure and GpiLine
// and GpiPolyLine add to it instead of drawing. GpiFillPath fills the figures
// (closed) with the pattern, their edges included; GpiStrokePath draws them as
// lines. Both consume the path.
inline constexpr LONG FPATH_ALTERNATE = 0;
inline constexpr LONG FPATH_WINDING = 2;

BOOL GpiBeginPath(HPS hps, LONG lPath);
BOOL GpiEndPath(HPS hps);
BOOL GpiCloseFigure(HPS hps);
LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions);
LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions);

// ---- clipping --------------------------------------------------------------

inline constexpr LONG RGN_ERROR = 0;
inline constexpr LONG RGN_NULL = 1;
inline constexpr LONG RGN_RECT = 2;

// Narrows the clip area to its intersection with the rectangle.
LONG GpiIntersectClipRectangle(HPS hps, const RECTL* prcl);
// Removes the clip rectangle set by GpiIntersectClipRectangle.
BOOL GpiResetClipRectangle(HPS hps);
// The bounding box of the clip area (the whole surface without clipping).
LONG GpiQueryClipBox(HPS hps, RECTL* prcl);

// ---- bitmaps ---------------------------------------------------------------

// Bitmaps are 32-bit colour; their rows run from bottom to top.
struct BITMAPINFOHEADER2
{
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
};
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

// With CBM_INIT, pbInitData holds cx × cy u32 values 0xAARRGGBB (not
// premultiplied), bottom row first.
inline constexpr ULONG CBM_INIT = 0x0004;

// A bitmap of the presentation space's scale, cleared to transparent.
HBITMAP GpiCreateBitmap(HPS hps, const BITMAPINFOHEADER2* pbmp, ULONG flOptions,
                        const void* pbInitData, const void* pbmiInfoTable);
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Selects the bitmap into a memory presentation space (0 deselects); answers
// the bitmap selected before (0 for none), HBM_ERROR on failure. A bitmap is
// selected into one presentation space at a time.
HBITMAP GpiSetBitmap(HPS hps, HBITMAP hbm);
// cx and cy in logical pixels, one plane of 32 bits.
BOOL GpiQueryBitmapParameters(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);

// Raster operations: bit i of the code is the result for pattern, source and
// destination bits (P << 2 | S << 1 | D) = i. The pattern is the current
// colour.
inline constexpr LONG ROP_SRCCOPY = 0x00CC;
inline constexpr LONG ROP_SRCPAINT = 0x00EE;
inline constexpr LONG ROP_SRCAND = 0x0088;
inline constexpr LONG ROP_SRCINVERT = 0x0066;
inline constexpr LONG ROP_NOTSRCCOPY = 0x0033;
inline constexpr LONG ROP_PATCOPY = 0x00F0;
inline constexpr LONG ROP_DSTINVERT = 0x0055;
inline constexpr LONG ROP_ZERO = 0x0000;
inline constexpr LONG ROP_ONE = 0x00FF;

inline constexpr ULONG BBO_IGNORE = 0x0002;

// aptl: target lower left (included), target upper right (excluded), source
// lower left and, with lCount 4, source upper right (excluded; the source is
// stretched to the target). Answers GPI_OK or GPI_ERROR.
LONG GpiBitBlt(HPS hpsTarget, HPS hpsSource, LONG lCount, const POINTL* aptl, LONG lRop,
               ULONG flOptions);

// ---- text ------------------------------------------------------------------

// Selects a font by its presentation-parameter name "size.face[ attributes]",
// such as "8.Helv" or "18.Times New Roman Italic" (attributes: Bold, Italic).
// Helv and Helvetica map to a sans face, Times New Roman and Tms Rmn to a
// serif face, Courier to a monospaced face. Sizes are points at 96 dpi.
BOOL GpiSetFontNameSize(HPS hps, PCSZ pszNameSize);

struct FONTMETRICS
{
    char szFamilyname[32]; // the installed family that draws the text
    char szFacename[32];   // the face as it was asked for
    LONG lEmHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lMaxBaselineExt; // ascender + descender
    LONG lAveCharWidth;
    LONG lMaxCharInc;
};
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, FONTMETRICS* pfmMetrics);

// The text (UTF-8) with its baseline starting at pptl, in the current colour;
// with BM_OVERPAINT its cells are first filled with the back colour. The
// current position moves to the end of the text.
LONG GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCSZ pchString);

inline constexpr LONG TXTBOX_TOPLEFT = 0;
inline constexpr LONG TXTBOX_BOTTOMLEFT = 1;
inline constexpr LONG TXTBOX_TOPRIGHT = 2;
inline constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
inline constexpr LONG TXTBOX_CONCAT = 4;
inline constexpr LONG TXTBOX_COUNT = 5;

// The corners of the text's box and the concatenation point, relative to the
// start of its baseline.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, POINTL* aptlPoints);

// One line of text in the rectangle (see styles.h for DT_*). Text up to a
// line end, or with DT_WORDBREAK the words that fit the width; answers the
// number of bytes consumed, including the line end or the spaces at the
// break, so that a caller can continue with the rest. lCount -1 means a
// zero-terminated text. DT_MNEMONIC: a "~" is not drawn and the character
// after the first one is underlined; "~~" draws one "~". DT_QUERYEXTENT:
// nothing is drawn and the rectangle becomes the box the text would take.
// DT_UNDERSCORE and DT_STRIKEOUT draw a line under or through the whole
// text. DT_SINGLELINE: the whole text is the line, its line ends drawn as
// marks. Colours are those of the presentation space's colour mode; the back
// colour is used by DT_ERASERECT and, with BM_OVERPAINT, behind the text.
//
// Every text call draws and measures a text as it is shown: the private-use
// forms of the characters a DOS name cannot hold as those characters, left
// to right; control characters, bidirectional controls and characters that
// take no room as boxed marks of their own ("LF", "RLO", "ZWSP").
LONG WinDrawText(HPS hps, LONG lCount, PCSZ pchText, RECTL* prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd);

// ---- filled rectangles, borders, pointers and bitmaps ----------------------

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);

// A frame of cx pixels at the sides and cy pixels at top and bottom inside
// the rectangle, in clrFore; DB_INTERIOR also fills the inside in clrBack.
inline constexpr ULONG DB_PATCOPY = 0x0000;
inline constexpr ULONG DB_INTERIOR = 0x0008;
BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG flCmd);

// Icons and pointers are drawn at 32 × 32 logical pixels (the icon size of the
// system values; 16 × 16 with DP_MINI), with their lower-left corner at (x, y).
inline constexpr ULONG DP_NORMAL = 0x0000;
inline constexpr ULONG DP_HALFTONED = 0x0001;
inline constexpr ULONG DP_INVERTED = 0x0002;
inline constexpr ULONG DP_MINI = 0x0004;
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);
// Frees a pointer made by the window system's pointer loader.
BOOL WinDestroyPointer(HPOINTER hptr);

// prclSrc: the part of the bitmap (null: all of it). prclDst: with
// DBM_STRETCH the rectangle the part is stretched to, else only its lower-left
// corner is read. Colour bitmaps ignore clrFore and clrBack. DBM_HALFTONE
// draws every other pixel, DBM_INVERT inverts the colours.
inline constexpr ULONG DBM_NORMAL = 0x0000;
inline constexpr ULONG DBM_INVERT = 0x0001;
inline constexpr ULONG DBM_HALFTONE = 0x0002;
inline constexpr ULONG DBM_STRETCH = 0x0004;
inline constexpr ULONG DBM_IMAGEATTRS = 0x0008;
BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* prclSrc, const RECTL* prclDst, LONG clrFore,
                   LONG clrBack, ULONG fl);
