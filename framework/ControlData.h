// The control data that the framework's control classes read from their
// dialog template items: the layouts, their markers, and the style and frame
// flags of the picture button. All integers are little-endian.
#pragma once

#include "platform/types.h"

#include <cstddef>

// GUINOTEBOOK: the tab and page-button sizes. A pair whose width is
// kNotebookNoWidth or whose height is kNotebookNoHeight keeps the default.
namespace NotebookCtlData
{
inline constexpr std::size_t kLength = 0;          // u32, 16
inline constexpr std::size_t kMajorTabWidth = 4;   // u16
inline constexpr std::size_t kMajorTabHeight = 6;  // s16
inline constexpr std::size_t kMinorTabWidth = 8;   // u16
inline constexpr std::size_t kMinorTabHeight = 10; // s16
inline constexpr std::size_t kPageButtonWidth = 12;
inline constexpr std::size_t kPageButtonHeight = 14;
inline constexpr std::size_t kSize = 16;
inline constexpr USHORT kNoWidth = 65535;
inline constexpr SHORT kNoHeight = -1;
} // namespace NotebookCtlData

// GUICONTAINER: the container's settings followed by its details-view columns.
namespace ContainerCtlData
{
inline constexpr std::size_t kLength = 0;      // u16, the whole block
inline constexpr std::size_t kReserved = 2;    // u16, 0
inline constexpr std::size_t kAttributes = 4;  // u32, CV_* and CA_*
inline constexpr std::size_t kOriginX = 8;     // s32
inline constexpr std::size_t kOriginY = 12;    // s32
inline constexpr std::size_t kDelta = 16;      // u32
inline constexpr std::size_t kIconWidth = 20;  // s32
inline constexpr std::size_t kIconHeight = 24; // s32
inline constexpr std::size_t kTreeIconWidth = 28;
inline constexpr std::size_t kTreeIconHeight = 32;
inline constexpr std::size_t kExpandedImage = 36;  // u16 resource id, 0 for none
inline constexpr std::size_t kCollapsedImage = 38; // u16 resource id, 0 for none
inline constexpr std::size_t kLineSpacing = 40;    // s32, negative: the default
inline constexpr std::size_t kTreeIndent = 44;     // s32, negative: the default
inline constexpr std::size_t kTreeLine = 48;       // s32, negative: the default
inline constexpr std::size_t kSplitBar = 52;       // s32, negative: no split bar
inline constexpr std::size_t kColumnCount = 56;    // u32
inline constexpr std::size_t kColumns = 60;
// Each column: u32 flData, u32 flTitle, then either a u16 title image id
// (flTitle has CFA_BITMAPORICON) or a u32 title size and the zero-terminated
// title, then u32 cxWidth, u16 object-column mark, u16 last-left-column mark.
inline constexpr LONG kDefault = -1;
} // namespace ContainerCtlData

// GUIPICBUTTON: look, animation and frames.
namespace PicButtonCtlData
{
inline constexpr std::size_t kLength = 0;   // u16, 24 + 6 * frames
inline constexpr std::size_t kMarker = 2;   // u16, kFormatMarker
inline constexpr std::size_t kLineType = 4; // u16 index into the line types
inline constexpr std::size_t kBorderWidth = 6;
inline constexpr std::size_t kBevelDepth = 8; // s16
inline constexpr std::size_t kPattern = 10;   // u16 index into the patterns
inline constexpr std::size_t kKept19 = 12;    // s16
inline constexpr std::size_t kKept20 = 14;    // s16
inline constexpr std::size_t kInterval = 16;  // s16, milliseconds
inline constexpr std::size_t kFrameCount = 18;
inline constexpr std::size_t kKept23 = 20; // s16
inline constexpr std::size_t kKept24 = 22; // s16
inline constexpr std::size_t kFrames = 24;
inline constexpr std::size_t kFrameSize = 6; // u16 resource id, u16 flags, u16 graphic type
inline constexpr USHORT kFormatMarker = 30;
inline constexpr USHORT kNoImages = 65535;
} // namespace PicButtonCtlData

// Picture button styles (the low 16 bits of its window style).
inline constexpr ULONG PBS_PUSHBUTTON = 0x0000;
inline constexpr ULONG PBS_CHECKBOX = 0x0001;
inline constexpr ULONG PBS_MULTISTATE = 0x0002;
inline constexpr ULONG PBS_RADIOBUTTON = 0x0003;
inline constexpr ULONG PBS_ANIMATION = 0x0004;
inline constexpr ULONG PBS_ANIMATEDPUSH = 0x0005;
inline constexpr ULONG PBS_TYPEMASK = 0x0007;
inline constexpr ULONG PBS_DEFAULT = 0x0008;
inline constexpr ULONG PBS_NOFOCUSCLICK = 0x0010;
inline constexpr ULONG PBS_SIZETOIMAGE = 0x0020;
inline constexpr ULONG PBS_FILLPARENT = 0x0040;
inline constexpr ULONG PBS_TEXTCENTER = 0x0100;
inline constexpr ULONG PBS_TEXTRIGHT = 0x0200;
inline constexpr ULONG PBS_TEXTVCENTER = 0x0400;
inline constexpr ULONG PBS_TEXTBOTTOM = 0x0800;
inline constexpr ULONG PBS_IMAGEBESIDETEXT = 0x1000;
inline constexpr ULONG PBS_RESTFRAME = 0x2000;
inline constexpr ULONG PBS_IMAGEINCONTENT = 0x4000;
inline constexpr ULONG PBS_OWNERDRAW = 0x8000;

// Picture button frame flags.
inline constexpr USHORT PFF_PLAIN = 0x0001;
inline constexpr USHORT PFF_INVERTED = 0x0002;
inline constexpr USHORT PFF_HALFTONED = 0x0004;
inline constexpr USHORT PFF_TILED = 0x0008;
inline constexpr USHORT PFF_STRETCHED = 0x0010;
inline constexpr USHORT PFF_STOPFRAME = 0x0020;
inline constexpr USHORT PFF_CENTER = 0x0100;
inline constexpr USHORT PFF_RIGHT = 0x0200;
inline constexpr USHORT PFF_VCENTER = 0x0400;
inline constexpr USHORT PFF_BOTTOM = 0x0800;

// Graphic types of the framework's graphic cache.
inline constexpr USHORT GRAPHIC_ICON = 1;
inline constexpr USHORT GRAPHIC_POINTER = 2;
inline constexpr USHORT GRAPHIC_BITMAP = 3;
inline constexpr USHORT GRAPHIC_SYSICON = 4;
inline constexpr USHORT GRAPHIC_SYSPOINTER = 5;
inline constexpr USHORT GRAPHIC_SYSBITMAP = 6;
