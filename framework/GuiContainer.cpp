// GUICONTAINER: the container with the framework's protocol. Its settings and
// details-view columns come from the template's control data, its CNRINFO
// settings are properties, and it keeps the wrapper's private data (slot end,
// sort and filter functions, the column and record lists) behind the
// system's window words:
//   [0, system size)                        the container's own words
//   [system size, + pointer)                the private data block
//   [data index, + kFrameworkDataSize)      the framework's control data
// so WM_GUIDATAINDEX answers the system size plus the pointer.
#include "framework/GuiContainer.h"

#include "framework/Colors.h"
#include "framework/ControlData.h"
#include "framework/FrameworkMessages.h"
#include "framework/Superclass.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// Declared ahead because gClass names the procedure and the procedure in turn uses gClass.
MRESULT GuiContainerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ownWords reserves the one pointer that PrivateIndex addresses; the two have to agree if more
// words are ever added.
Superclass gClass{.name = kGuiContainerClass,
                  .baseName = WC_CONTAINER,
                  .typeName = kContainerType,
                  .describedProc = GuiContainerProc,
                  .ownWords = sizeof(PVOID),
                  .droppedStyles = CS_PUBLIC | CS_CLIPSIBLINGS};

// The private pointer starts where the system container's own words end, so the index depends on
// gClass.base having been filled in.
LONG PrivateIndex()
{
    return LONG(gClass.base.cbWindowData);
}

// The structure is cleared first, so after a failed query its counts are 0 and its pointers null.
// Destroy relies on this when it loops over cFields.
bool QueryInfo(HWND hwnd, CNRINFO& info)
{
    info = CNRINFO{};
    return LONGFROMMR(WinSendMsg(hwnd, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof(info)))) != 0;
}

// Only the members named in fields are taken over. Callers can therefore pass a whole structure
// from QueryInfo and change a single setting.
MRESULT SetInfo(HWND hwnd, CNRINFO& info, ULONG fields)
{
    return WinSendMsg(hwnd, CM_SETCNRINFO, &info, MPFROMLONG(LONG(fields)));
}

// A loaded image whose only count is the one its holder keeps: the count
// LoadGraphic leaves to its caller is given back at once.
LHANDLE LoadHeldImage(USHORT type, USHORT id)
{
    if (id == 0)
    {
        return 0;
    }
    const GraphicRef image = LoadGraphic(type, id, 0);
    const LHANDLE handle = GraphicHandle(image);
    CnrKeepImage(handle);
    // The temporary takes over the load's count and gives it back at the end of the statement.
    // With one count from the load, one in image and one from CnrKeepImage, three become two here
    // and one when image goes out of scope. Keeping comes first so that the count cannot reach
    // zero in between.
    GraphicRef::Adopt(image.Entry());
    return handle;
}

// ---- control data -------------------------------------------------------------------

// Reads the template's bytes within their stated length.
class CtlReader
{
public:
    // The reader does not copy the bytes, so they must outlive it. A failure is sticky: once ok_
    // is false, later reads give zero values and do not move, so a caller may read a run of fields
    // and ask Ok() once at the end.
    CtlReader(const std::byte* data, std::size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    void Seek(std::size_t at) { at_ = at; }

    template <typename T>
    T Read()
    {
        T value{};
        // When at_ lies beyond size_, the unsigned subtraction wraps to a huge number and passes
        // the first test; the second test catches that case. With size_ 10 and at_ 8, a four-byte
        // read fails because 2 < 4.
        if (!ok_ || size_ - at_ < sizeof(T) || at_ > size_)
        {
            ok_ = false;
            return value;
        }
        // Copied bytewise because fields in the template need not be aligned for their type.
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }

    // The text up to its zero byte, which must lie within the data.
    const char* Text()
    {
        if (!ok_ || at_ >= size_)
        {
            ok_ = false;
            return nullptr;
        }
        const auto* start = reinterpret_cast<const char*>(data_ + at_);
        // The search is limited to the bytes that are left, so a text without its zero byte fails
        // instead of running on.
        const void* end = std::memchr(start, 0, size_ - at_);
        if (end == nullptr)
        {
            ok_ = false;
            return nullptr;
        }
        // Steps over the text and its zero byte: "Name" at 40 has its end at 44, and reading goes
        // on at 45.
        at_ += std::size_t(static_cast<const char*>(end) - start) + 1;
        return start;
    }

private:
    const std::byte* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// One details-view column as read. CFA_BITMAPORICON in flTitle decides whether titleImage or title
// is filled. The title points into the template's bytes and is valid only as long as they are.
struct TemplateColumn
{
    ULONG flData = 0;
    ULONG flTitle = 0;
    USHORT titleImage = 0;
    const char* title = nullptr;
    ULONG width = 0;
    bool object = false;
    bool lastLeft = false;
};

struct TemplateData
{
    ULONG attributes = 0;
    LONG originX = 0;
    LONG originY = 0;
    ULONG delta = 0;
    LONG iconWidth = 0;
    LONG iconHeight = 0;
    LONG treeIconWidth = 0;
    LONG treeIconHeight = 0;
    USHORT expanded = 0;
    USHORT collapsed = 0;
    LONG lineSpacing = ContainerCtlData::kDefault;
    LONG treeIndent = ContainerCtlData::kDefault;
    LONG treeLine = ContainerCtlData::kDefault;
    LONG splitBar = ContainerCtlData::kDefault;
    std::vector<TemplateColumn> columns;
};

// False when the columns run past the stated length.
bool ParseTemplate(const std::byte* bytes, TemplateData& out)
{
    // The block starts with its own length, so a first reader covers just those two bytes and a
    // second one is then limited to the length found. The length counts from the start of the
    // block, as offsets given to Seek do.
    CtlReader head(bytes, sizeof(USHORT));
    const std::size_t length = head.Read<USHORT>();
    CtlReader in(bytes, length);
    in.Seek(ContainerCtlData::kAttributes);
    // The order of these reads is the layout of the data; moving one shifts all that follow it.
    out.attributes = in.Read<ULONG>();
    out.originX = in.Read<LONG>();
    out.originY = in.Read<LONG>();
    out.delta = in.Read<ULONG>();
    out.iconWidth = in.Read<LONG>();
    out.iconHeight = in.Read<LONG>();
    out.treeIconWidth = in.Read<LONG>();
    out.treeIconHeight = in.Read<LONG>();
    out.expanded = in.Read<USHORT>();
    out.collapsed = in.Read<USHORT>();
    out.lineSpacing = in.Read<LONG>();
    out.treeIndent = in.Read<LONG>();
    out.treeLine = in.Read<LONG>();
    out.splitBar = in.Read<LONG>();
    const ULONG count = in.Read<ULONG>();
    // If the fixed part was too short, count has been read as 0 and no column is tried. Testing
    // Ok() also ends the loop at the first column that runs out of data, however large count is.
    for (ULONG i = 0; in.Ok() && i < count; ++i)
    {
        TemplateColumn column;
        column.flData = in.Read<ULONG>();
        column.flTitle = in.Read<ULONG>();
        if ((column.flTitle & CFA_BITMAPORICON) != 0)
        {
            // An image title is a two-byte id, a text title a four-byte length and the text.
            // Columns thus differ in size: an image column takes 18 bytes, one titled "Name" 25.
            column.titleImage = in.Read<USHORT>();
        }
        else
        {
            in.Read<ULONG>(); // the length; the text ends at its zero byte
            column.title = in.Text();
        }
        column.width = in.Read<ULONG>();
        column.object = in.Read<USHORT>() != 0;
        column.lastLeft = in.Read<USHORT>() != 0;
        if (in.Ok())
        {
            // A column cut off by the end of the data is not kept.
            out.columns.push_back(column);
        }
    }
    return in.Ok();
}

// Sends the fixed settings in one CM_SETCNRINFO. CMA_PFIELDINFOOBJECT goes along with a null
// pointer, because the columns do not exist yet; BuildColumns names the object column later.
void ApplySettings(HWND hwnd, const TemplateData& data)
{
    CNRINFO info{};
    info.cb = sizeof(CNRINFO);
    info.flWindowAttr = data.attributes;
    info.ptlOrigin = POINTL{data.originX, data.originY};
    info.cDelta = data.delta;
    info.slBitmapOrIcon = SIZEL{data.iconWidth, data.iconHeight};
    info.slTreeBitmapOrIcon = SIZEL{data.treeIconWidth, data.treeIconHeight};
    info.cyLineSpacing = data.lineSpacing;
    info.cxTreeIndent = data.treeIndent;
    info.cxTreeLine = data.treeLine;
    info.xVertSplitbar = data.splitBar;
    ULONG fields = CMA_DELTA | CMA_FLWINDOWATTR | CMA_LINESPACING | CMA_PTLORIGIN |
                   CMA_SLBITMAPORICON | CMA_XVERTSPLITBAR | CMA_PFIELDINFOOBJECT |
                   CMA_CXTREEINDENT | CMA_CXTREELINE | CMA_SLTREEBITMAPORICON;
    // CA_DRAWBITMAP decides how the two ids are loaded and which pair of fields receives them.
    // TreeImageAnswer and SetTreeImage choose by the same flag.
    if ((data.attributes & CA_DRAWBITMAP) != 0)
    {
        info.hbmExpanded = LoadHeldImage(GRAPHIC_BITMAP, data.expanded);
        info.hbmCollapsed = LoadHeldImage(GRAPHIC_BITMAP, data.collapsed);
        fields |= CMA_TREEBITMAP;
    }
    else
    {
        info.hptrExpanded = LoadHeldImage(GRAPHIC_ICON, data.expanded);
        info.hptrCollapsed = LoadHeldImage(GRAPHIC_ICON, data.collapsed);
        fields |= CMA_TREEICON;
    }
    // The container keeps a copy of the title.
    std::vector<char> title(std::size_t(WinQueryWindowTextLength(hwnd)) + 1, '\0');
    // The size passed includes the zero byte, for which the buffer was made one longer than the
    // text. The buffer must stay alive until SetInfo has run.
    WinQueryWindowText(hwnd, LONG(title.size()), title.data());
    if (title[0] != '\0')
    {
        info.pszCnrTitle = title.data();
        fields |= CMA_CNRTITLE;
    }
    SetInfo(hwnd, info, fields);
}

// False when the columns cannot be allocated.
bool BuildColumns(HWND hwnd, const TemplateData& data)
{
    const auto count = ULONG(data.columns.size());
    if (count == 0)
    {
        return true;
    }
    // Allocation gives a list of count columns linked through pNextFieldInfo, which the loop below
    // walks in step with the template's columns.
    PFIELDINFO first = CnrAllocColumnsOf(hwnd, count);
    if (first == nullptr)
    {
        return false;
    }
    const USHORT imageType = (data.attributes & CA_DRAWBITMAP) != 0 ? GRAPHIC_BITMAP : GRAPHIC_ICON;
    PFIELDINFO object = nullptr;
    PFIELDINFO lastLeft = nullptr;
    PFIELDINFO column = first;
    for (const TemplateColumn& given : data.columns)
    {
        if (column == nullptr)
        {
            break;
        }
        column->cb = sizeof(FIELDINFO);
        column->flData = given.flData;
        column->flTitle = given.flTitle;
        // pTitleData holds either an image handle or a text pointer, as flTitle says. The text
        // goes through CnrCopyText because given.title points into the template.
        column->pTitleData = (given.flTitle & CFA_BITMAPORICON) != 0
                                 ? reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(
                                       LoadHeldImage(imageType, given.titleImage)))
                                 : CnrCopyText(given.title);
        column->cxWidth = given.width;
        // If several columns carry the mark, the last one wins. The same holds for lastLeft.
        object = given.object ? column : object;
        lastLeft = given.lastLeft ? column : lastLeft;
        column = column->pNextFieldInfo;
    }
    // The columns are inserted as one group at the end of the container's list, and TRUE has the
    // container redraw them.
    FIELDINFOINSERT insert{sizeof(FIELDINFOINSERT), CnrPosition<FIELDINFO>(CMA_END), TRUE, count};
    WinSendMsg(hwnd, CM_INSERTDETAILFIELDINFO, first, &insert);
    // These settings refer to columns, so they follow the insertion. Both fields are sent even if
    // just one was marked; the other is then set to null.
    if (object != nullptr || lastLeft != nullptr)
    {
        CNRINFO info;
        QueryInfo(hwnd, info);
        info.pFieldInfoObject = object;
        info.pFieldInfoLast = lastLeft;
        SetInfo(hwnd, info, CMA_PFIELDINFOLAST | CMA_PFIELDINFOOBJECT);
    }
    return true;
}

// ---- messages ----------------------------------------------------------------------------

// The system container never sees the template's control data.
MRESULT Create(HWND hwnd, MPARAM /*mp1*/, MPARAM mp2)
{
    RereadBaseClass(gClass, hwnd);
    const auto* given = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
    CREATESTRUCT create{};
    if (given != nullptr)
    {
        create = *given;
        // The change is made in a copy, because given->pCtlData is still needed below.
        create.pCtlData = nullptr;
    }
    const MRESULT result =
        PassToBase(gClass, hwnd, WM_CREATE, nullptr, given != nullptr ? &create : nullptr);
    if (result != nullptr)
    {
        return result;
    }
    // The nothrow form turns a lack of memory into a failed creation instead of an exception in a
    // window procedure.
    auto* data = new (std::nothrow) CnrPrivateData{};
    if (data == nullptr || !WinSetWindowPtr(hwnd, PrivateIndex(), data))
    {
        // Until it is stored in the window the block belongs to this function; delete accepts the
        // null pointer of a failed allocation.
        delete data;
        return MRFROMLONG(TRUE);
    }
    if (given == nullptr)
    {
        return nullptr;
    }
    if (given->pPresParams != nullptr)
    {
        ApplyPresParams(hwnd, given->pPresParams);
    }
    if (given->pCtlData == nullptr)
    {
        return nullptr;
    }
    // The column titles in settings point into given->pCtlData, which remains valid during this
    // message.
    TemplateData settings;
    if (!ParseTemplate(static_cast<const std::byte*>(given->pCtlData), settings))
    {
        return MRFROMLONG(TRUE);
    }
    ApplySettings(hwnd, settings);
    return BuildColumns(hwnd, settings) ? nullptr : MRFROMLONG(TRUE);
}

// Records and columns go with the window, and every count they hold.
MRESULT Destroy(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    if (CnrPrivateData* data = CnrDataOf(hwnd))
    {
        CNRINFO info;
        if (QueryInfo(hwnd, info))
        {
            CnrDropImage(info.hbmExpanded);
            CnrDropImage(info.hbmCollapsed);
            CnrDropImage(info.hptrExpanded);
            CnrDropImage(info.hptrCollapsed);
        }
        // A count of 0 removes all records. Without CMA_FREE in the second word their memory stays
        // allocated for CnrFreeRecordsOf.
        WinSendMsg(hwnd, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, 0));
        CnrFreeRecordsOf(hwnd, nullptr, 0);
        // Removing the first column makes the next one first, so asking for CMA_FIRST each time
        // walks through them all. A null or -1 answer ends the loop early.
        for (ULONG i = 0; i < info.cFields; ++i)
        {
            auto* column = static_cast<PFIELDINFO>(PVOIDFROMMR(
                WinSendMsg(hwnd, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMLONG(LONG(CMA_FIRST)))));
            if (column == nullptr || column == MRFROMLONG(-1))
            {
                break;
            }
            // The message expects an array of column pointers, so the address of the one pointer
            // is passed with a count of 1.
            WinSendMsg(hwnd, CM_REMOVEDETAILFIELDINFO, &column, MPFROM2SHORT(1, 0));
        }
        CnrFreeColumnsOf(hwnd, nullptr, 0);
        // Cleared before the block is deleted, so CnrDataOf gives null for messages that still
        // arrive during destruction.
        WinSetWindowPtr(hwnd, PrivateIndex(), nullptr);
        delete data;
    }
    return PassToBase(gClass, hwnd, WM_DESTROY, mp1, mp2);
}

MRESULT PresParamChanged(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    // A null rectangle means the whole window, and TRUE includes its children, so a new colour or
    // font shows everywhere.
    WinInvalidateRect(hwnd, nullptr, TRUE);
    return PassToBase(gClass, hwnd, WM_PRESPARAMCHANGED, mp1, mp2);
}

// Hands the painting on to the owner, with the container's window id in mp1 and the original mp1
// moved to mp2. Without an owner the answer is FALSE, which leaves the background to the
// container.
MRESULT PaintBackground(HWND hwnd, MPARAM mp1)
{
    const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
    if (owner == 0)
    {
        return MRFROMLONG(FALSE);
    }
    return WinSendMsg(owner, CM_PAINTBACKGROUND, MPFROMSHORT(WinQueryWindowUShort(hwnd, QWS_ID)),
                      mp1);
}

// ---- properties ------------------------------------------------------------------------------

constexpr ULONG kImageKindBits = CA_DRAWBITMAP | CA_DRAWICON;
constexpr ULONG kTargetBits = CA_ORDEREDTARGETEMPH | CA_MIXEDTARGETEMPH;
// CA_CONTAINERTITLE is not among these bits: PROP_CNRTITLE switches it together with the text, so
// a change of title style cannot show or hide the title.
constexpr ULONG kTitleBits =
    CA_TITLESEPARATOR | CA_TITLELEFT | CA_TITLERIGHT | CA_TITLECENTER | CA_TITLEREADONLY;

// PROP_CNRTITLE is tested by itself, apart from the range. 39 lies within the range but is left to
// the base class.
bool IsContainerProperty(USHORT property)
{
    return property == PROP_CNRTITLE ||
           (property >= PROP_CNRVIEW && property <= PROP_CNRTREEIMAGEHEIGHT && property != 39);
}

MRESULT FirstWith(HWND hwnd, ULONG attribute)
{
    const MRESULT answer =
        WinSendMsg(hwnd, CM_QUERYRECORDEMPHASIS, CnrPosition<RECORDCORE>(CMA_FIRST),
                   MPFROMSHORT(USHORT(attribute)));
    // The message reports an error as -1, which callers would otherwise take for a record address.
    return answer == MRFROMLONG(-1) ? nullptr : answer;
}

// The answer is the address of a GraphicRef in the private block, so it outlives this call. It
// stays the window's property: the next query of the same image replaces its contents, and Destroy
// ends it. Expanded and collapsed have one each, so asking for one does not disturb the other.
MRESULT TreeImageAnswer(HWND hwnd, const CNRINFO& info, bool expanded)
{
    CnrPrivateData* data = CnrDataOf(hwnd);
    if (data == nullptr)
    {
        return nullptr;
    }
    const bool bitmaps = (info.flWindowAttr & CA_DRAWBITMAP) != 0;
    const LHANDLE handle = expanded ? (bitmaps ? info.hbmExpanded : info.hptrExpanded)
                                    : (bitmaps ? info.hbmCollapsed : info.hptrCollapsed);
    GraphicRef& answer = expanded ? data->expandedAnswer : data->collapsedAnswer;
    answer = handle != 0 ? GraphicFromHandle(bitmaps ? GRAPHIC_BITMAP : GRAPHIC_ICON, handle)
                         : GraphicRef();
    return MRFROMP(&answer);
}

MRESULT Flag(bool set)
{
    return MRFROMLONG(set ? 1 : 0);
}

// Reads a property out of a fresh CNRINFO. Without one, pointer properties answer null, measures
// -1, and the remaining flags, styles and counts 0.
MRESULT GetContainerProperty(HWND hwnd, USHORT property)
{
    CNRINFO info;
    if (!QueryInfo(hwnd, info))
    {
        switch (property)
        {
        case PROP_CNRTITLE:
        case PROP_CNRLASTLEFT:
        case PROP_CNROBJECTCOLUMN:
        case PROP_CNREXPANDED:
        case PROP_CNRCOLLAPSED:
        case PROP_CNRFIRSTSELECTED:
        case PROP_CNRFIRSTCURSORED:
        case PROP_CNRFIRSTINUSE:
            return nullptr; // pointers: none rather than an address of -1
        case PROP_CNRLINESPACING:
        case PROP_CNRTREEINDENT:
        case PROP_CNRTREELINEWIDTH:
        case PROP_CNRSPLITBAR:
        case PROP_CNRORIGINX:
        case PROP_CNRORIGINY:
        case PROP_CNRIMAGEWIDTH:
        case PROP_CNRIMAGEHEIGHT:
        case PROP_CNRTREEIMAGEWIDTH:
        case PROP_CNRTREEIMAGEHEIGHT:
            return MRFROMLONG(-1);
        default:
            return nullptr;
        }
    }
    const ULONG attr = info.flWindowAttr;
    switch (property)
    {
    case PROP_CNRTITLE:
        // The caller gets the result of CnrCopyText, not the container's own title pointer.
        return MRFROMP(CnrCopyText(info.pszCnrTitle));
    case PROP_CNRVIEW:
        return MRFROMLONG(LONG(attr & CV_VIEWMASK));
    case PROP_CNRLASTLEFT:
        return MRFROMP(info.pFieldInfoLast);
    case PROP_CNROBJECTCOLUMN:
        return MRFROMP(info.pFieldInfoObject);
    case PROP_CNRIMAGEKIND:
        return MRFROMLONG(LONG(attr & kImageKindBits));
    case PROP_CNRTARGETEMPH:
        return MRFROMLONG(LONG(attr & kTargetBits));
    case PROP_CNRTREELINE:
        return Flag((attr & CA_TREELINE) != 0);
    case PROP_CNRTITLESTYLE:
        return MRFROMLONG(LONG(attr & kTitleBits));
    case PROP_CNRCOLUMNTITLES:
        return Flag((attr & CA_DETAILSVIEWTITLES) != 0);
    case PROP_CNRDELTA:
        return MRFROMLONG(LONG(info.cDelta));
    case PROP_CNRRECORDCOUNT:
        return MRFROMLONG(LONG(info.cRecords));
    case PROP_CNREXPANDED:
        return TreeImageAnswer(hwnd, info, true);
    case PROP_CNRCOLLAPSED:
        return TreeImageAnswer(hwnd, info, false);
    case PROP_CNRLINESPACING:
        return MRFROMLONG(info.cyLineSpacing);
    case PROP_CNRTREEINDENT:
        return MRFROMLONG(info.cxTreeIndent);
    case PROP_CNRTREELINEWIDTH:
        return MRFROMLONG(info.cxTreeLine);
    case PROP_CNRCOLUMNCOUNT:
        return MRFROMLONG(LONG(info.cFields));
    case PROP_CNRSPLITBAR:
        return MRFROMLONG(info.xVertSplitbar);
    case PROP_CNRFIRSTSELECTED:
        return FirstWith(hwnd, CRA_SELECTED);
    case PROP_CNRFIRSTCURSORED:
        return FirstWith(hwnd, CRA_CURSORED);
    case PROP_CNRFIRSTINUSE:
        return FirstWith(hwnd, CRA_INUSE);
    case PROP_CNRORIGINX:
        return MRFROMLONG(info.ptlOrigin.x);
    case PROP_CNRORIGINY:
        return MRFROMLONG(info.ptlOrigin.y);
    case PROP_CNRIMAGEWIDTH:
        return MRFROMLONG(info.slBitmapOrIcon.cx);
    case PROP_CNRIMAGEHEIGHT:
        return MRFROMLONG(info.slBitmapOrIcon.cy);
    case PROP_CNRTREEIMAGEWIDTH:
        return MRFROMLONG(info.slTreeBitmapOrIcon.cx);
    case PROP_CNRTREEIMAGEHEIGHT:
        return MRFROMLONG(info.slTreeBitmapOrIcon.cy);
    default:
        return nullptr; // 19
    }
}

// Changes just the bits in the mask and ignores value bits outside it. With attr 0xB, bits 0x3 and
// value 0x6, 0x8 is kept and 0x2 added, giving 0xA.
ULONG Replace(ULONG attr, ULONG bits, ULONG value)
{
    return (attr & ~bits) | (value & bits);
}

ULONG Switch(ULONG attr, ULONG bit, bool on)
{
    return on ? attr | bit : attr & ~bit;
}

// The new tree image of that kind in the field CA_DRAWBITMAP names; the
// old ones of that kind, bitmap and icon, lose their counts afterwards.
MRESULT SetTreeImage(HWND hwnd, CNRINFO& info, bool expanded, const GraphicRef* image)
{
    const bool bitmaps = (info.flWindowAttr & CA_DRAWBITMAP) != 0;
    // References into info, so assigning to them below changes what SetInfo sends. The old handles
    // have to be saved before that.
    HBITMAP& bitmap = expanded ? info.hbmExpanded : info.hbmCollapsed;
    HPOINTER& icon = expanded ? info.hptrExpanded : info.hptrCollapsed;
    const LHANDLE oldBitmap = bitmap;
    const LHANDLE oldIcon = icon;
    const LHANDLE handle = image != nullptr ? GraphicHandle(*image) : 0;
    // The new image is counted before the old ones are dropped; otherwise setting the same image
    // again could free it in between.
    CnrKeepImage(handle);
    bitmap = bitmaps ? handle : 0;
    icon = bitmaps ? 0 : handle;
    // Both pairs are sent so that the kind not in use is cleared. Each flag covers the expanded
    // and the collapsed image, and the one not being changed goes back as QueryInfo delivered it.
    const MRESULT result = SetInfo(hwnd, info, CMA_TREEBITMAP | CMA_TREEICON);
    CnrDropImage(oldBitmap);
    CnrDropImage(oldIcon);
    return result;
}

// Works by read, change and write back: the current settings are queried, one is altered in info,
// and SetInfo names the group it belongs to. If the query fails nothing is set.
MRESULT SetContainerProperty(HWND hwnd, USHORT property, MPARAM value)
{
    CNRINFO info;
    if (!QueryInfo(hwnd, info))
    {
        return nullptr;
    }
    const ULONG number = LONGFROMMP(value);
    // The same 32 bits read as signed, for measures that may be negative: 0xFFFFFFFF becomes -1.
    const auto signedNumber = static_cast<LONG>(number);
    ULONG& attr = info.flWindowAttr;
    switch (property)
    {
    case PROP_CNRTITLE:
    {
        const auto* text = static_cast<const char*>(PVOIDFROMMP(value));
        // A null and an empty text are treated alike: both remove the title and switch off its
        // display.
        const bool titled = text != nullptr && text[0] != '\0';
        info.pszCnrTitle = titled ? const_cast<PSZ>(text) : nullptr;
        attr = Switch(attr, CA_CONTAINERTITLE, titled);
        return SetInfo(hwnd, info, CMA_CNRTITLE | CMA_FLWINDOWATTR);
    }
    case PROP_CNRVIEW:
        attr = Replace(attr, CV_VIEWMASK, number);
        return SetInfo(hwnd, info, CMA_FLWINDOWATTR);
    case PROP_CNRLASTLEFT:
        info.pFieldInfoLast = static_cast<PFIELDINFO>(PVOIDFROMMP(value));
        return SetInfo(hwnd, info, CMA_PFIELDINFOLAST);
    case PROP_CNROBJECTCOLUMN:
        info.pFieldInfoObject = static_cast<PFIELDINFO>(PVOIDFROMMP(value));
        return SetInfo(hwnd, info, CMA_PFIELDINFOOBJECT);
    case PROP_CNRIMAGEKIND:
        attr = Replace(attr, kImageKindBits, number);
        return SetInfo(hwnd, info, CMA_FLWINDOWATTR);
    case PROP_CNRTARGETEMPH:
        attr = Replace(attr, kTargetBits, number);
        return SetInfo(hwnd, info, CMA_FLWINDOWATTR);
    case PROP_CNRTREELINE:
        attr = Switch(attr, CA_TREELINE, number != 0);
        return SetInfo(hwnd, info, CMA_FLWINDOWATTR);
    case PROP_CNRTITLESTYLE:
        attr = Replace(attr, kTitleBits, number);
        return SetInfo(hwnd, info, CMA_FLWINDOWATTR);
    case PROP_CNRCOLUMNTITLES:
        // Both sides are compared as truth values, so any nonzero number counts as on. If nothing
        // would change, no message is sent.
        if (((attr & CA_DETAILSVIEWTITLES) != 0) == (number != 0))
        {
            return nullptr;
        }
        attr = Switch(attr, CA_DETAILSVIEWTITLES, number != 0);
        return SetInfo(hwnd, info, CMA_FLWINDOWATTR);
    case PROP_CNRDELTA:
        info.cDelta = number;
        return SetInfo(hwnd, info, CMA_DELTA);
    case PROP_CNREXPANDED:
    case PROP_CNRCOLLAPSED:
        return SetTreeImage(hwnd, info, property == PROP_CNREXPANDED,
                            static_cast<const GraphicRef*>(PVOIDFROMMP(value)));
    case PROP_CNRLINESPACING:
        info.cyLineSpacing = signedNumber;
        return SetInfo(hwnd, info, CMA_LINESPACING);
    case PROP_CNRTREEINDENT:
        info.cxTreeIndent = signedNumber;
        return SetInfo(hwnd, info, CMA_CXTREEINDENT);
    case PROP_CNRTREELINEWIDTH:
        info.cxTreeLine = signedNumber;
        return SetInfo(hwnd, info, CMA_CXTREELINE);
    case PROP_CNRSPLITBAR:
        info.xVertSplitbar = signedNumber;
        return SetInfo(hwnd, info, CMA_XVERTSPLITBAR);
    // The two coordinates are set as one point, so the other keeps the value just queried: origin
    // (10, 20) with x set to 5 becomes (5, 20). The two image sizes below work the same way.
    case PROP_CNRORIGINX:
    case PROP_CNRORIGINY:
        (property == PROP_CNRORIGINX ? info.ptlOrigin.x : info.ptlOrigin.y) = signedNumber;
        return SetInfo(hwnd, info, CMA_PTLORIGIN);
    case PROP_CNRIMAGEWIDTH:
    case PROP_CNRIMAGEHEIGHT:
        (property == PROP_CNRIMAGEWIDTH ? info.slBitmapOrIcon.cx : info.slBitmapOrIcon.cy) =
            signedNumber;
        return SetInfo(hwnd, info, CMA_SLBITMAPORICON);
    case PROP_CNRTREEIMAGEWIDTH:
    case PROP_CNRTREEIMAGEHEIGHT:
        (property == PROP_CNRTREEIMAGEWIDTH ? info.slTreeBitmapOrIcon.cx
                                            : info.slTreeBitmapOrIcon.cy) = signedNumber;
        return SetInfo(hwnd, info, CMA_SLTREEBITMAPORICON);
    default:
        return nullptr; // 19 and the read-only ones
    }
}

// The high word of mp1 is the property number. A number IsContainerProperty accepts is answered
// here for good, even if it has no case of its own.
MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    if (IsContainerProperty(property))
    {
        return GetContainerProperty(hwnd, property);
    }
    return PassToBase(gClass, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    const USHORT property = SHORT2FROMMP(mp1);
    if (IsContainerProperty(property))
    {
        return SetContainerProperty(hwnd, property, mp2);
    }
    return PassToBase(gClass, hwnd, WM_GUISETPROPERTY, mp1, mp2);
}

MRESULT GuiContainerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_DESTROY:
        return Destroy(hwnd, mp1, mp2);
    case WM_PRESPARAMCHANGED:
        return PresParamChanged(hwnd, mp1, mp2);
    case CM_PAINTBACKGROUND:
        return PaintBackground(hwnd, mp1);
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, mp1, mp2);
    default:
        return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
    }
}

} // namespace

BOOL RegisterGuiContainer(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiContainerProc);
}

// Finds the private block of any window handle. The answer is also null for a GUICONTAINER whose
// block is not stored yet or already removed, so callers have to test it.
CnrPrivateData* CnrDataOf(HWND hwnd)
{
    if (hwnd == 0 || gClass.base.pfnWindowProc == nullptr)
    {
        return nullptr;
    }
    // Only a GUICONTAINER keeps the block there.
    char name[32] = {};
    // The class is checked before the window word is read, because at that index another class may
    // have different data or no words at all.
    if (WinQueryClassName(hwnd, LONG(sizeof(name)), name) <= 0 ||
        std::strcmp(name, kGuiContainerClass) != 0)
    {
        return nullptr;
    }
    return static_cast<CnrPrivateData*>(WinQueryWindowPtr(hwnd, PrivateIndex()));
}
