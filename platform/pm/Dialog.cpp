// The dialog manager: dialogs built from the templates of the resources, the
// modal loop of WinProcessDlg, and the items of a dialog in their tab order.
//
// A dialog's position in its template is relative to its parent, the screen
// for a top-level dialog: FS_SCREENALIGN and FS_MOUSEALIGN change nothing, and
// nothing is centred.
#include "pm/Dialog.h"

#include "driver/Driver.h"
#include "platform/controls.h"
#include "pm/Resources.h"
#include "pm/WindowManager.h"
#include "pm/controls/Frame.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pm
{
namespace
{

// ---- building a dialog -----------------------------------------------------

// A presentation-parameter block as WinCreateWindow takes it.
std::vector<BYTE> PresParamBlock(const std::vector<res::PresParam>& params)
{
    std::vector<BYTE> block(4, 0);
    auto append = [&block](ULONG value)
    {
        for (int i = 0; i < 4; ++i)
        {
            block.push_back(static_cast<BYTE>(value >> (8 * i)));
        }
    };
    for (const res::PresParam& param : params)
    {
        append(param.id);
        append(static_cast<ULONG>(param.value.size()));
        for (std::byte b : param.value)
        {
            block.push_back(std::to_integer<BYTE>(b));
        }
    }
    const auto total = static_cast<ULONG>(block.size() - 4);
    std::memcpy(block.data(), &total, sizeof(total));
    return block;
}

// Control data copied out of the resource, so that a control may read its
// structure in place whatever the resource's alignment.
std::vector<std::max_align_t> AlignedCopy(res::Bytes bytes)
{
    std::vector<std::max_align_t> copy((bytes.size() + sizeof(std::max_align_t) - 1) /
                                       sizeof(std::max_align_t));
    if (!bytes.empty())
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
    }
    return copy;
}

struct Placement
{
    LONG x, y, cx, cy;
};

std::optional<Placement> ToPixels(const res::DialogItem& item)
{
    POINTL points[2] = {{item.x, item.y}, {item.cx, item.cy}};
    if (!WinMapDlgPoints(HWND_DESKTOP, points, 2, TRUE))
    {
        return std::nullopt;
    }
    return Placement{points[0].x, points[0].y, std::max<LONG>(points[1].x, 0),
                     std::max<LONG>(points[1].y, 0)};
}

HWND CreateItem(const res::DialogItem& item, HWND parent, HWND owner, ULONG style)
{
    std::optional<Placement> place = ToPixels(item);
    if (!place)
    {
        return 0;
    }
    const std::string className(item.className);
    const std::optional<std::string> text =
        item.text ? std::optional<std::string>(std::string(*item.text)) : std::nullopt;
    std::vector<BYTE> presParams = PresParamBlock(item.presParams);
    std::vector<std::max_align_t> ctlData = AlignedCopy(item.ctlData);
    return WinCreateWindow(parent, className.c_str(), text ? text->c_str() : nullptr, style,
                           place->x, place->y, place->cx, place->cy, owner, HWND_BOTTOM, item.id,
                           ctlData.empty() ? nullptr : ctlData.data(),
                           item.presParams.empty() ? nullptr : presParams.data());
}

// Fails the load: what was made goes, the error stays for the caller.
HWND Abandon(HWND frame, ERRORID fallback)
{
    const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    ERRORID error = WinGetLastError(hab);
    if (frame != 0)
    {
        WinDestroyWindow(frame);
    }
    SetError(error != PMERR_OK ? error : fallback);
    return 0;
}

// The frame and then every other item, each below the ones before it among
// its siblings; 0 when one cannot be made.
HWND BuildDialog(const res::DialogTemplate& dialog, HWND hwndParent, HWND hwndOwner,
                 PFNWP pfnDlgProc)
{
    const res::DialogItem& first = dialog.items.front();
    const HWND frame = CreateItem(first, hwndParent, hwndOwner, first.style & ~WS_VISIBLE);
    if (frame == 0)
    {
        return Abandon(0, PMERR_WINDOW_CREATE_FAILED);
    }
    frame::MarkDialog(frame);
    WinSubclassWindow(frame, pfnDlgProc != nullptr ? pfnDlgProc : WinDefDlgProc);
    std::vector<HWND> windows{frame};
    for (std::size_t i = 1; i < dialog.items.size(); ++i)
    {
        const res::DialogItem& item = dialog.items[i];
        const HWND hwnd = CreateItem(item, windows[item.parent], frame, item.style);
        if (hwnd == 0)
        {
            return Abandon(frame, PMERR_WINDOW_CREATE_FAILED);
        }
        windows.push_back(hwnd);
    }
    return frame;
}

std::optional<res::DialogTemplate> LoadTemplate(HMODULE hmod, ULONG idDlg)
{
    std::optional<res::Bytes> bytes = FindResource(hmod, RT_DIALOG, idDlg);
    std::optional<res::DialogTemplate> dialog = bytes ? res::ParseDialog(*bytes) : std::nullopt;
    if (!dialog || dialog->items.empty() || dialog->items.front().className != WC_FRAME)
    {
        return std::nullopt;
    }
    return dialog;
}

// ---- the modal loop --------------------------------------------------------

// A WinProcessDlg that is running; WinDismissDlg leaves its result here, so
// that the result survives a dialog destroyed right after its dismissal.
struct ModalRun
{
    HWND dialog = 0;
    bool dismissed = false;
    USHORT result = 0;
};

std::mutex& RunsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<ModalRun*>& Runs()
{
    static auto* runs = new std::vector<ModalRun*>;
    return *runs;
}

class RunRegistration
{
public:
    explicit RunRegistration(ModalRun& run) : run_(run)
    {
        std::lock_guard lock(RunsLock());
        Runs().push_back(&run_);
    }
    ~RunRegistration()
    {
        std::lock_guard lock(RunsLock());
        std::erase(Runs(), &run_);
    }
    RunRegistration(const RunRegistration&) = delete;
    RunRegistration& operator=(const RunRegistration&) = delete;

private:
    ModalRun& run_;
};

void RecordDismissal(HWND dialog, USHORT result)
{
    std::lock_guard lock(RunsLock());
    for (ModalRun* run : Runs())
    {
        if (run->dialog == dialog)
        {
            run->dismissed = true;
            run->result = result;
        }
    }
}

// Sets or clears flags of QWS_FLAGS in one step; false for a stale window.
bool ChangeFlags(HWND hwnd, USHORT set, USHORT clear)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        return false;
    }
    std::lock_guard lock(TreeLock());
    window->flags = static_cast<USHORT>((window->flags | set) & ~clear);
    return true;
}

bool IsDismissed(HWND hwnd)
{
    return (WinQueryWindowUShort(hwnd, QWS_FLAGS) & FF_DLGDISMISSED) != 0;
}

bool RunIsOver(void* context)
{
    auto& run = *static_cast<ModalRun*>(context);
    {
        std::lock_guard lock(RunsLock());
        if (run.dismissed)
        {
            return true;
        }
    }
    if (!Windows().Contains(run.dialog))
    {
        return true;
    }
    if (IsDismissed(run.dialog))
    {
        const USHORT result = WinQueryWindowUShort(run.dialog, QWS_RESULT);
        std::lock_guard lock(RunsLock());
        run.dismissed = true;
        run.result = result;
        return true;
    }
    return false;
}

// The owner's top-level window, disabled for the time of the loop; 0 when
// there is nothing to disable.
HWND DisableOwner(HWND dialog)
{
    const HWND owner = WinQueryWindow(dialog, QW_OWNER);
    const HWND ownerTop = owner != 0 ? TopLevelOf(owner) : 0;
    if (ownerTop == 0 || ownerTop == TopLevelOf(dialog) || !WinIsWindowEnabled(ownerTop))
    {
        return 0;
    }
    WinEnableWindow(ownerTop, FALSE);
    ChangeFlags(dialog, FF_OWNERDISABLED, 0);
    return ownerTop;
}

void EnableOwner(HWND dialog, HWND ownerTop)
{
    ChangeFlags(dialog, 0, FF_OWNERDISABLED);
    if (ownerTop == 0 || !WinIsWindow(0, ownerTop))
    {
        return;
    }
    WinEnableWindow(ownerTop, TRUE);
    // The dialog leaves the activation to its owner, as a closed dialog would.
    const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    if ((active == 0 || active == TopLevelOf(dialog)) && WinIsWindowVisible(ownerTop))
    {
        WinSetActiveWindow(HWND_DESKTOP, ownerTop);
    }
}

bool FocusIsIn(HWND hwnd)
{
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    return focus != 0 && WinIsChild(focus, hwnd);
}

// ---- the items of a dialog -------------------------------------------------

struct Item
{
    HWND hwnd = 0;
    ULONG style = 0;
    bool holder = false; // only holds items: the client, a page, a group
    bool active = false; // shown and enabled within the dialog
};

bool IsTabItem(const Item& item)
{
    return item.active && (item.style & WS_TABSTOP) != 0;
}

// The client and windows that have children but are no tab stop of their own
// hold items of the dialog.
void CollectItems(HWND parent, bool active, std::vector<Item>& out)
{
    for (HWND child : ChildrenOf(parent))
    {
        std::shared_ptr<Window> window = FindWindow(child);
        if (!window)
        {
            continue;
        }
        Item item{child};
        {
            std::lock_guard lock(TreeLock());
            item.style = window->style;
            item.holder = window->id == FID_CLIENT ||
                          (!window->children.empty() && (window->style & WS_TABSTOP) == 0);
        }
        item.active = active && (item.style & WS_VISIBLE) != 0 && (item.style & WS_DISABLED) == 0;
        out.push_back(item);
        if (item.holder)
        {
            CollectItems(child, item.active, out);
        }
    }
}

std::vector<Item> Items(HWND hwndDlg)
{
    std::vector<Item> items;
    CollectItems(hwndDlg, true, items);
    return items;
}

constexpr std::ptrdiff_t kNone = -1;

// The place of the item that is hwnd or holds it; kNone for hwnd 0 or the
// dialog itself; nothing for a window outside the dialog.
std::optional<std::ptrdiff_t> PlaceOf(const std::vector<Item>& items, HWND hwndDlg, HWND hwnd)
{
    if (hwnd == 0 || hwnd == hwndDlg)
    {
        return kNone;
    }
    for (HWND at = hwnd; at != 0 && at != hwndDlg; at = WinQueryWindow(at, QW_PARENT))
    {
        auto it = std::find_if(items.begin(), items.end(),
                               [at](const Item& item) { return item.hwnd == at; });
        if (it != items.end())
        {
            return it - items.begin();
        }
    }
    return std::nullopt;
}

// Steps through the places after (step 1) or before (step -1) `from`,
// wrapping within [first, last), and answers the first that `fits`.
template <typename Fits>
std::optional<std::ptrdiff_t> Search(std::ptrdiff_t first, std::ptrdiff_t last, std::ptrdiff_t from,
                                     int step, Fits fits)
{
    const std::ptrdiff_t count = last - first;
    if (count <= 0)
    {
        return std::nullopt;
    }
    std::ptrdiff_t at = from == kNone ? (step > 0 ? last - 1 : first) : from;
    for (std::ptrdiff_t n = 0; n < count; ++n)
    {
        at = first + ((at - first + step) % count + count) % count;
        if (at == from)
        {
            break;
        }
        if (fits(at))
        {
            return at;
        }
    }
    return std::nullopt;
}

// The group of a place: from the item with WS_GROUP at or before it to the
// next item with WS_GROUP.
std::pair<std::ptrdiff_t, std::ptrdiff_t> GroupOf(const std::vector<Item>& items,
                                                  std::ptrdiff_t place)
{
    const auto size = static_cast<std::ptrdiff_t>(items.size());
    std::ptrdiff_t first = std::max<std::ptrdiff_t>(place, 0);
    while (first > 0 && (items[std::size_t(first)].style & WS_GROUP) == 0)
    {
        --first;
    }
    std::ptrdiff_t last = std::min(first + 1, size);
    while (last < size && (items[std::size_t(last)].style & WS_GROUP) == 0)
    {
        ++last;
    }
    return {first, last};
}

HWND EnumItem(HWND hwndDlg, HWND hwnd, ULONG code)
{
    const std::vector<Item> items = Items(hwndDlg);
    std::optional<std::ptrdiff_t> place = PlaceOf(items, hwndDlg, hwnd);
    if (!place)
    {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    const auto size = static_cast<std::ptrdiff_t>(items.size());
    auto tabItem = [&](std::ptrdiff_t at) { return IsTabItem(items[std::size_t(at)]); };
    auto groupItem = [&](std::ptrdiff_t at)
    {
        const Item& item = items[std::size_t(at)];
        return item.active && !item.holder && (dialog::DialogCode(item.hwnd) & DLGC_STATIC) == 0;
    };
    const auto [groupFirst, groupLast] = GroupOf(items, *place);
    std::optional<std::ptrdiff_t> found;
    switch (code)
    {
    case EDI_FIRSTTABITEM:
        found = Search(0, size, kNone, 1, tabItem);
        break;
    case EDI_LASTTABITEM:
        found = Search(0, size, kNone, -1, tabItem);
        break;
    case EDI_NEXTTABITEM:
        found = Search(0, size, *place, 1, tabItem);
        break;
    case EDI_PREVTABITEM:
        found = Search(0, size, *place, -1, tabItem);
        break;
    case EDI_FIRSTGROUPITEM:
        found = Search(groupFirst, groupLast, kNone, 1, groupItem);
        break;
    case EDI_LASTGROUPITEM:
        found = Search(groupFirst, groupLast, kNone, -1, groupItem);
        break;
    case EDI_NEXTGROUPITEM:
        found = Search(groupFirst, groupLast, *place, 1, groupItem);
        break;
    case EDI_PREVGROUPITEM:
        found = Search(groupFirst, groupLast, *place, -1, groupItem);
        break;
    default:
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    return found ? items[std::size_t(*found)].hwnd : hwnd;
}

} // namespace

namespace dialog
{

std::vector<HWND> ActiveItems(HWND hwndDlg)
{
    std::vector<HWND> active;
    for (const Item& item : Items(hwndDlg))
    {
        if (item.active && !item.holder)
        {
            active.push_back(item.hwnd);
        }
    }
    return active;
}

ULONG DialogCode(HWND hwndItem)
{
    return LONGFROMMR(WinSendMsg(hwndItem, WM_QUERYDLGCODE, nullptr, nullptr));
}

} // namespace dialog

} // namespace pm

using namespace pm;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams)
{
    std::optional<res::DialogTemplate> dialog = LoadTemplate(hmod, idDlg);
    if (!dialog)
    {
        SetError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    const HWND frame = BuildDialog(*dialog, hwndParent, hwndOwner, pfnDlgProc);
    if (frame == 0)
    {
        return 0;
    }
    WinSendMsg(frame, WM_UPDATEFRAME, nullptr, nullptr);
    const HWND first = WinEnumDlgItem(frame, 0, EDI_FIRSTTABITEM);
    const MRESULT focusSet = WinSendMsg(frame, WM_INITDLG, MPFROMHWND(first), pCreateParams);
    if (!WinIsWindow(0, frame))
    {
        SetError(PMERR_WINDOW_CREATE_FAILED);
        return 0;
    }
    // A dialog procedure that did not set the focus itself leaves it to the
    // first tab item, which gets it when the dialog is activated.
    if (LONGFROMMR(focusSet) == FALSE && first != 0)
    {
        WinSetWindowULong(frame, QWL_HWNDFOCUSSAVE, first);
    }
    if ((dialog->items.front().style & WS_VISIBLE) != 0)
    {
        WinShowWindow(frame, TRUE);
    }
    return frame;
}

ULONG WinProcessDlg(HWND hwndDlg)
{
    std::shared_ptr<Window> window = FindWindow(hwndDlg);
    if (!window || window->handle == DesktopHandle() || window->handle == ObjectHandle())
    {
        SetError(PMERR_INVALID_HWND);
        return DID_ERROR;
    }
    if (window->queue != CurrentQueue())
    {
        SetError(PMERR_NOT_OWNER_THREAD);
        return DID_ERROR;
    }
    const HWND dialog = window->handle;
    ModalRun run{dialog};
    RunRegistration registration(run);
    if (RunIsOver(&run))
    {
        return run.dismissed ? run.result : DID_ERROR;
    }
    frame::MarkDialog(dialog);
    if ((WinQueryWindowULong(dialog, QWL_STYLE) & WS_VISIBLE) == 0)
    {
        WinShowWindow(dialog, TRUE);
    }
    if (!FocusIsIn(dialog))
    {
        WinSetActiveWindow(HWND_DESKTOP, dialog);
    }
    const HWND ownerTop = DisableOwner(dialog);
    platform::driver::Current().ModalStarted(dialog, MSGF_DIALOGBOX);
    const bool ended = RunModalLoop(window->queue->hab, MSGF_DIALOGBOX, RunIsOver, &run);
    EnableOwner(dialog, ownerTop);
    if (!ended)
    {
        return DID_CANCEL;
    }
    std::lock_guard lock(RunsLock());
    // A dialog destroyed without being dismissed has no result.
    return run.dismissed ? run.result : DID_ERROR;
}

BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult)
{
    std::shared_ptr<Window> window = FindWindow(hwndDlg);
    if (!window || window->handle == DesktopHandle() || window->handle == ObjectHandle())
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    const HWND dialog = window->handle;
    const auto result = static_cast<USHORT>(usResult);
    {
        std::lock_guard lock(TreeLock());
        window->flags |= FF_DLGDISMISSED;
        window->result = result;
    }
    RecordDismissal(dialog, result);
    WinShowWindow(dialog, FALSE);
    if (window->queue != CurrentQueue())
    {
        // The dialog's thread may be waiting for its next message.
        WinPostMsg(dialog, WM_NULL, nullptr, nullptr);
    }
    return TRUE;
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams)
{
    const HWND dialog = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (dialog == 0)
    {
        return DID_ERROR;
    }
    const ULONG result = WinProcessDlg(dialog);
    WinDestroyWindow(dialog);
    return result;
}

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code)
{
    std::shared_ptr<Window> window = FindWindow(hwndDlg);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return 0;
    }
    return EnumItem(window->handle, hwnd, code);
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    return item != 0 ? WinSendMsg(item, msg, mp1, mp2) : nullptr;
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText)
{
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    return item != 0 ? WinSetWindowText(item, pszText) : FALSE;
}

LONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer)
{
    if (pchBuffer != nullptr && cchBufferMax > 0)
    {
        pchBuffer[0] = '\0';
    }
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    return item != 0 ? WinQueryWindowText(item, cchBufferMax, pchBuffer) : 0;
}

LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem)
{
    const HWND item = WinWindowFromID(hwndDlg, idItem);
    return item != 0 ? WinQueryWindowTextLength(item) : 0;
}
