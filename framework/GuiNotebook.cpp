// GUINOTEBOOK: the notebook with the framework's protocol. Its tab and
// page-button sizes come from its template's control data, its page count and
// top page are properties, and it deletes its pages in order when it goes:
// every page but the top one, then the top one.
#include "framework/GuiNotebook.h"

#include "framework/ControlData.h"
#include "framework/FrameworkMessages.h"
#include "framework/Graphic.h"
#include "framework/Superclass.h"
#include "platform/controls.h"

namespace
{

constexpr USHORT PROP_PAGECOUNT = 21;
constexpr USHORT PROP_TOPPAGE = 22;

Superclass gClass{.name = kGuiNotebookClass, .baseName = WC_NOTEBOOK, .typeName = "Notebook"};

USHORT ReadU16(const BYTE* bytes, std::size_t at)
{
    return static_cast<USHORT>(bytes[at] | (bytes[at + 1] << 8));
}

// A pair with either marker keeps the notebook's default.
void ApplyDimension(HWND hwnd, const BYTE* data, std::size_t widthAt, std::size_t heightAt,
                    USHORT which)
{
    const USHORT width = ReadU16(data, widthAt);
    const USHORT height = ReadU16(data, heightAt);
    if (width == NotebookCtlData::kNoWidth ||
        static_cast<SHORT>(height) == NotebookCtlData::kNoHeight)
    {
        return;
    }
    WinSendMsg(hwnd, BKM_SETDIMENSIONS, MPFROM2SHORT(width, height), MPFROMSHORT(which));
}

// The PM notebook never sees the framework's control data.
MRESULT Create(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    RereadBaseClass(gClass, hwnd);
    const auto* data = static_cast<const BYTE*>(PVOIDFROMMP(mp1));
    auto* create = static_cast<CREATESTRUCT*>(PVOIDFROMMP(mp2));
    PVOID kept = nullptr;
    if (create != nullptr)
    {
        kept = create->pCtlData;
        create->pCtlData = nullptr;
    }
    const MRESULT result = PassToBase(gClass, hwnd, WM_CREATE, nullptr, mp2);
    if (create != nullptr)
    {
        create->pCtlData = kept;
    }
    if (LONGFROMMR(result) == 0 && data != nullptr)
    {
        namespace cd = NotebookCtlData;
        ApplyDimension(hwnd, data, cd::kMajorTabWidth, cd::kMajorTabHeight, BKA_MAJORTAB);
        ApplyDimension(hwnd, data, cd::kMinorTabWidth, cd::kMinorTabHeight, BKA_MINORTAB);
        ApplyDimension(hwnd, data, cd::kPageButtonWidth, cd::kPageButtonHeight, BKA_PAGEBUTTON);
    }
    return result;
}

ULONG QueryPageId(HWND hwnd, ULONG reference, USHORT which)
{
    return LONGFROMMR(
        WinSendMsg(hwnd, BKM_QUERYPAGEID, MPFROMLONG(LONG(reference)), MPFROM2SHORT(which, 0)));
}

BOOL DeletePage(HWND hwnd, ULONG pageId, ULONG flags)
{
    const MPARAM page = MPFROMLONG(LONG(pageId));
    WinSendMsg(hwnd, BKM_SETSTATUSLINETEXT, page, nullptr);
    WinSendMsg(hwnd, BKM_SETTABTEXT, page, nullptr);
    const LONG bitmap =
        static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, BKM_QUERYTABBITMAP, page, nullptr)));
    if (bitmap == BOOKERR_INVALID_PARAMETERS)
    {
        return FALSE;
    }
    if (bitmap != 0)
    {
        ReleaseGraphicHandle(static_cast<LHANDLE>(bitmap));
    }
    const HBITMAP none = 0;
    AddRefGraphicHandle(none);
    WinSendMsg(hwnd, BKM_SETTABBITMAP, page, MPFROMLONG(LONG(none)));
    if (LONGFROMMR(WinSendMsg(hwnd, BKM_SETPAGEWINDOWHWND, page, MPFROMHWND(0))) != FALSE)
    {
        WinSendMsg(hwnd, BKM_SETPAGEDATA, page, nullptr);
    }
    return static_cast<BOOL>(LONGFROMMR(
        WinSendMsg(hwnd, BKM_DELETEPAGE, page, MPFROMSHORT(static_cast<USHORT>(flags & 0xFFFF)))));
}

bool IsPage(ULONG id)
{
    return id != 0 && static_cast<LONG>(id) != BOOKERR_INVALID_PARAMETERS;
}

// Every page but the top one, each successor fetched before its page goes;
// then the top one.
void DeleteAllPages(HWND hwnd)
{
    const ULONG top = QueryPageId(hwnd, 0, BKA_TOP);
    ULONG page = QueryPageId(hwnd, 0, BKA_FIRST);
    while (IsPage(page))
    {
        const ULONG next = QueryPageId(hwnd, page, BKA_NEXT);
        if (page != top)
        {
            DeletePage(hwnd, page, BKA_SINGLE);
        }
        page = next;
    }
    if (IsPage(top))
    {
        DeletePage(hwnd, top, BKA_SINGLE);
    }
}

MRESULT GetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_PAGECOUNT:
    {
        const auto count = static_cast<LONG>(
            LONGFROMMR(WinSendMsg(hwnd, BKM_QUERYPAGECOUNT, nullptr, MPFROMSHORT(BKA_END))));
        return MRFROMLONG(count == -1 ? 0 : count);
    }
    case PROP_TOPPAGE:
        return MRFROMLONG(LONG(QueryPageId(hwnd, 0, BKA_TOP)));
    default:
        return PassToBase(gClass, hwnd, WM_GUIGETPROPERTY, mp1, mp2);
    }
}

MRESULT SetProperty(HWND hwnd, MPARAM mp1, MPARAM mp2)
{
    switch (SHORT2FROMMP(mp1))
    {
    case PROP_PAGECOUNT:
        return nullptr;
    case PROP_TOPPAGE:
        return WinSendMsg(hwnd, BKM_TURNTOPAGE, mp2, nullptr);
    default:
        return PassToBase(gClass, hwnd, WM_GUISETPROPERTY, mp1, mp2);
    }
}

MRESULT GuiNotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CREATE:
        return Create(hwnd, mp1, mp2);
    case WM_DESTROY:
        DeleteAllPages(hwnd);
        break;
    case WM_GUIGETPROPERTY:
        return GetProperty(hwnd, mp1, mp2);
    case WM_GUISETPROPERTY:
        return SetProperty(hwnd, mp1, mp2);
    default:
        break;
    }
    return SuperclassProc(gClass, hwnd, msg, mp1, mp2);
}

} // namespace

BOOL RegisterGuiNotebook(HAB hab)
{
    return RegisterSuperclass(hab, gClass, GuiNotebookProc);
}

ULONG InsertNotebookPage(const WindowDesc& notebook, ULONG referenceId, const WindowDesc& page,
                         USHORT pageStyle, USHORT pageOrder)
{
    const ULONG id =
        LONGFROMMR(WinSendMsg(notebook.hwnd, BKM_INSERTPAGE, MPFROMLONG(LONG(referenceId)),
                              MPFROM2SHORT(pageStyle, pageOrder)));
    if (id == 0)
    {
        return 0;
    }
    WinSendMsg(notebook.hwnd, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(id)), MPFROMHWND(page.hwnd));
    WinSendMsg(notebook.hwnd, BKM_SETPAGEDATA, MPFROMLONG(LONG(id)), MPFROMP(&page));
    return id;
}

BOOL SetNotebookTabText(const WindowDesc& notebook, ULONG pageId, const String& text)
{
    return static_cast<BOOL>(LONGFROMMR(
        WinSendMsg(notebook.hwnd, BKM_SETTABTEXT, MPFROMLONG(LONG(pageId)), MPFROMP(text.Text()))));
}

BOOL SetNotebookStatusText(const WindowDesc& notebook, ULONG pageId, const String& text)
{
    return static_cast<BOOL>(LONGFROMMR(WinSendMsg(
        notebook.hwnd, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(pageId)), MPFROMP(text.Text()))));
}

BOOL DeleteNotebookPage(const WindowDesc& notebook, ULONG pageId, ULONG flags)
{
    return DeletePage(notebook.hwnd, pageId, flags);
}
