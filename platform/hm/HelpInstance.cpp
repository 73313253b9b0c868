// Help instances: their object windows, their associations with frames, and
// the choice of the panel that a WM_HELP asks for.
//
// An instance's own state (libraries, table, active window, help window) is
// touched only by its window procedure, on the thread that created it; other
// threads reach it through messages. The associations are shared under a
// lock of their own, taken before no other lock.
#include "hm/HelpManager.h"
#include "pm/WindowManager.h"
#include "pm/controls/Frame.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace hm
{
namespace
{

constexpr PCSZ kInstanceClass = "#HelpInstance";
// The instance's own message for a WM_HELP: mp1 the window that got it,
// mp2 its mp1.
constexpr ULONG kMsgHelpRequested = HM_MSG_BASE + 15;
// Owner and parent chains are short; this only stops a loop of owners.
constexpr int kMaxChain = 256;

struct Instance
{
    std::string title;
    std::vector<std::shared_ptr<const LoadedLibrary>> libraries;
    HelpTable table;
    HWND active = 0; // HM_SET_ACTIVE_WINDOW
    HWND beside = 0;
    HWND helpFrame = 0;
    USHORT displayed = 0;
};

struct Associations
{
    std::mutex mutex;
    std::map<HWND, HWND> instanceOf; // frame to instance
};

Associations& TheAssociations()
{
    static Associations* associations = new Associations;
    return *associations;
}

MRESULT InstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

void RegisterInstanceClass()
{
    static std::once_flag once;
    std::call_once(once, [] { pm::RegisterSystemClass(kInstanceClass, InstanceProc, 0, 0); });
}

bool IsInstance(HWND hwnd)
{
    char name[32] = {};
    return hwnd != 0 && WinQueryClassName(hwnd, sizeof(name), name) > 0 &&
           std::string_view(name) == kInstanceClass;
}

Instance* InstanceData(HWND hwnd)
{
    return static_cast<Instance*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

// ---- associations ------------------------------------------------------------

HWND AssociatedInstance(HWND frame)
{
    Associations& associations = TheAssociations();
    std::lock_guard lock(associations.mutex);
    const auto it = associations.instanceOf.find(frame);
    return it != associations.instanceOf.end() ? it->second : 0;
}

// The frames associated with an instance, the windows that still exist.
std::vector<HWND> FramesOf(HWND instance)
{
    std::vector<HWND> frames;
    {
        Associations& associations = TheAssociations();
        std::lock_guard lock(associations.mutex);
        for (const auto& [frame, owner] : associations.instanceOf)
        {
            if (owner == instance)
            {
                frames.push_back(frame);
            }
        }
    }
    std::erase_if(frames, [](HWND frame) { return !WinIsWindow(0, frame); });
    return frames;
}

void Dissociate(HWND instance)
{
    Associations& associations = TheAssociations();
    std::lock_guard lock(associations.mutex);
    std::erase_if(associations.instanceOf,
                  [instance](const auto& entry) { return entry.second == instance; });
}

bool IsRoot(HWND hwnd)
{
    return hwnd == 0 || hwnd == pm::DesktopHandle() || hwnd == pm::ObjectHandle();
}

// The next window of a help chain: the parent up to the top-level window,
// then the top-level window's owner.
HWND NextInChain(HWND hwnd)
{
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    return IsRoot(parent) ? WinQueryWindow(hwnd, QW_OWNER) : parent;
}

struct Association
{
    HWND instance = 0;
    HWND frame = 0;
};

Association AssociationOf(HWND hwnd)
{
    hwnd = pm::Resolve(hwnd);
    for (int step = 0; step < kMaxChain && !IsRoot(hwnd); ++step)
    {
        if (const HWND instance = AssociatedInstance(hwnd);
            instance != 0 && WinIsWindow(0, instance))
        {
            return {instance, hwnd};
        }
        hwnd = NextInChain(hwnd);
    }
    return {};
}

// ---- panels ----------------------------------------------------------------

std::optional<res::HelpPanel> FindPanel(const Instance& instance, USHORT id)
{
    for (const auto& loaded : instance.libraries)
    {
        if (std::optional<res::HelpPanel> panel = loaded->library->Find(id))
        {
            return panel;
        }
    }
    return std::nullopt;
}

std::string_view LibraryTitle(const Instance& instance)
{
    return instance.libraries.empty() ? std::string_view()
                                      : instance.libraries.front()->library->Title();
}

bool HelpWindowShowing(const Instance& instance)
{
    return instance.helpFrame != 0 && WinIsWindowVisible(instance.helpFrame);
}

void Dismiss(Instance& instance)
{
    if (instance.helpFrame != 0)
    {
        WinShowWindow(instance.helpFrame, FALSE);
    }
    instance.displayed = 0;
}

void ReportError(HWND frame, ULONG error)
{
    if (frame != 0)
    {
        WinSendMsg(frame, HM_ERROR, MPFROMLONG(static_cast<LONG>(error)), nullptr);
    }
}

HWND FirstFrameOf(HWND instance)
{
    const std::vector<HWND> frames = FramesOf(instance);
    return frames.empty() ? 0 : frames.front();
}

// Shows a panel beside the window; the PMHERR_* code (told to errorFrame)
// when the libraries have no such panel.
ULONG Display(Instance& instance, USHORT id, HWND beside, HWND errorFrame)
{
    std::optional<res::HelpPanel> panel = id != 0 ? FindPanel(instance, id) : std::nullopt;
    if (!panel)
    {
        ReportError(errorFrame, PMHERR_PANEL_NOT_FOUND);
        return PMHERR_PANEL_NOT_FOUND;
    }
    if (instance.helpFrame == 0 || !WinIsWindow(0, instance.helpFrame))
    {
        instance.helpFrame = CreateHelpWindow();
        if (instance.helpFrame == 0)
        {
            return PMHERR_HELP_INST_CALLED_INVALID;
        }
    }
    std::string title =
        instance.title.empty() ? std::string(LibraryTitle(instance)) : instance.title;
    ShowPanel(instance.helpFrame, title, *panel, beside);
    instance.displayed = id;
    return 0;
}

USHORT IdOf(HWND hwnd)
{
    return WinQueryWindowUShort(hwnd, QWS_ID);
}

const TableEntry* EntryFor(const Instance& instance, USHORT window)
{
    const auto it = instance.table.find(window);
    return it != instance.table.end() ? &it->second : nullptr;
}

// The ids of the focus window and of its parents below the window top
// (excluded), nearest first.
std::vector<USHORT> ChainIds(HWND focus, HWND top)
{
    std::vector<USHORT> ids;
    for (int step = 0; step < kMaxChain && focus != top && !IsRoot(focus); ++step)
    {
        ids.push_back(IdOf(focus));
        focus = WinQueryWindow(focus, QW_PARENT);
    }
    return ids;
}

// The frame a window belongs to: itself or its nearest parent that is a
// frame, else its top-level window.
HWND FrameOf(HWND hwnd)
{
    for (HWND at = hwnd; !IsRoot(at); at = WinQueryWindow(at, QW_PARENT))
    {
        if (pm::frame::IsFrame(at))
        {
            return at;
        }
    }
    return pm::TopLevelOf(hwnd);
}

// The panel for a WM_HELP that reached hwnd with id as its mp1. The table
// entry is the active window's (else the frame's); the focus window and its
// parents are looked for in the entry's subtable. When the focus lies outside
// that window (a message box in front of it), a table entry of its own for
// id (the box's id) is used with the focus in the box, else id is looked for
// in the entry's subtable. Without a match, the entry's extended panel.
std::optional<USHORT> ChoosePanel(const Instance& instance, HWND hwnd, USHORT id)
{
    const HWND context =
        instance.active != 0 && WinIsWindow(0, instance.active) ? instance.active : FrameOf(hwnd);
    const TableEntry* entry = context != 0 ? EntryFor(instance, IdOf(context)) : nullptr;
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    std::vector<USHORT> candidates;
    if (focus != 0 && context != 0 && WinIsChild(focus, context))
    {
        candidates = ChainIds(focus, context);
    }
    else if (const TableEntry* own = EntryFor(instance, id); own != nullptr)
    {
        entry = own;
        if (focus != 0)
        {
            candidates = ChainIds(focus, pm::TopLevelOf(focus));
        }
    }
    else
    {
        candidates = {id};
    }
    if (entry == nullptr)
    {
        return std::nullopt;
    }
    for (USHORT candidate : candidates)
    {
        for (const res::HelpSubtableEntry& control : entry->controls)
        {
            if (control.control == candidate)
            {
                return control.panel;
            }
        }
    }
    if (entry->extendedPanel != 0)
    {
        return entry->extendedPanel;
    }
    return std::nullopt;
}

// Where the help window goes: beside the window HM_SET_ACTIVE_WINDOW named,
// else beside the top-level window of the one that asked.
HWND PlaceBeside(const Instance& instance, HWND asking)
{
    if (instance.beside != 0 && WinIsWindow(0, instance.beside))
    {
        return pm::TopLevelOf(instance.beside);
    }
    return asking != 0 ? pm::TopLevelOf(asking) : 0;
}

MRESULT Answer(ULONG code)
{
    return MRFROMLONG(static_cast<LONG>(code));
}

MRESULT HelpRequestedHere(HWND hwnd, Instance& instance, HWND asking, USHORT id)
{
    const Association association = AssociationOf(asking);
    const HWND errorFrame = association.frame != 0 ? association.frame : FirstFrameOf(hwnd);
    std::optional<USHORT> panel = ChoosePanel(instance, asking, id);
    if (!panel)
    {
        ReportError(errorFrame, PMHERR_PANEL_NOT_FOUND);
        return Answer(PMHERR_PANEL_NOT_FOUND);
    }
    return Answer(Display(instance, *panel, PlaceBeside(instance, asking), errorFrame));
}

MRESULT ExtendedHelp(HWND hwnd, Instance& instance)
{
    const HWND errorFrame = FirstFrameOf(hwnd);
    const HWND context =
        instance.active != 0 && WinIsWindow(0, instance.active) ? instance.active : errorFrame;
    const TableEntry* entry = context != 0 ? EntryFor(instance, IdOf(context)) : nullptr;
    if (entry == nullptr || entry->extendedPanel == 0)
    {
        ReportError(errorFrame, PMHERR_PANEL_NOT_FOUND);
        return Answer(PMHERR_PANEL_NOT_FOUND);
    }
    return Answer(
        Display(instance, entry->extendedPanel, PlaceBeside(instance, context), errorFrame));
}

MRESULT SetLibraryName(Instance& instance, PCSZ names)
{
    std::vector<std::shared_ptr<const LoadedLibrary>> libraries = LoadLibraries(names);
    if (libraries.empty())
    {
        return Answer(PMHERR_HELP_LIBRARY_NOT_FOUND);
    }
    Dismiss(instance);
    instance.libraries = std::move(libraries);
    return Answer(0);
}

MRESULT LoadTable(Instance& instance, MPARAM mp1, MPARAM mp2)
{
    std::optional<HelpTable> table = LoadHelpTable(LONGFROMMP(mp1), LONGFROMMP(mp2));
    if (!table)
    {
        return Answer(PMHERR_INVALID_HELP_TABLE);
    }
    instance.table = std::move(*table);
    return Answer(0);
}

void Destroy(HWND hwnd, Instance* instance)
{
    Dissociate(hwnd);
    WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    if (instance == nullptr)
    {
        return;
    }
    if (instance->helpFrame != 0)
    {
        WinDestroyWindow(instance->helpFrame);
    }
    delete instance;
}

MRESULT InstanceMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Instance* instance = InstanceData(hwnd);
    if (instance == nullptr)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg)
    {
    case HM_SET_HELP_LIBRARY_NAME:
        return SetLibraryName(*instance, static_cast<PCSZ>(mp1));
    case HM_LOAD_HELP_TABLE:
        return LoadTable(*instance, mp1, mp2);
    case HM_SET_ACTIVE_WINDOW:
        instance->active = HWNDFROMMP(mp1);
        instance->beside = HWNDFROMMP(mp2);
        return Answer(0);
    case HM_DISPLAY_HELP:
        return Answer(Display(*instance, SHORT1FROMMP(mp1),
                              PlaceBeside(*instance, FirstFrameOf(hwnd)), FirstFrameOf(hwnd)));
    case HM_EXT_HELP:
        return ExtendedHelp(hwnd, *instance);
    case HM_DISMISS_WINDOW:
        Dismiss(*instance);
        return Answer(0);
    case HM_QUERY_DISPLAYED_PANEL:
        return MRFROMSHORT(HelpWindowShowing(*instance) ? instance->displayed : 0);
    case kMsgHelpRequested:
        return HelpRequestedHere(hwnd, *instance, HWNDFROMMP(mp1), SHORT1FROMMP(mp2));
    case WM_DESTROY:
        Destroy(hwnd, instance);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Running out of memory fails the message; nothing is thrown at the sender.
MRESULT InstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    try
    {
        return InstanceMessage(hwnd, msg, mp1, mp2);
    }
    catch (const std::bad_alloc&)
    {
        return Answer(PMHERR_HELP_INST_CALLED_INVALID);
    }
}

// The help table of a HELPINIT: MAKEULONG(id, 0xFFFF) in a pointer.
std::optional<ULONG> TableIdOf(PVOID table)
{
    const auto value = reinterpret_cast<std::uintptr_t>(table);
    if (value > 0xFFFFFFFFu || HIUSHORT(static_cast<ULONG>(value)) != 0xFFFF)
    {
        return std::nullopt;
    }
    return static_cast<ULONG>(value);
}

// The instance that the block describes, or the PMHERR_* code that keeps it
// from being made.
ULONG Prepare(const HELPINIT& init, Instance& instance)
{
    if (init.pszHelpLibraryName != nullptr && init.pszHelpLibraryName[0] != '\0')
    {
        instance.libraries = LoadLibraries(init.pszHelpLibraryName);
        if (instance.libraries.empty())
        {
            return PMHERR_HELP_LIBRARY_NOT_FOUND;
        }
    }
    if (init.phtHelpTable != nullptr)
    {
        const std::optional<ULONG> id = TableIdOf(init.phtHelpTable);
        std::optional<HelpTable> table =
            id ? LoadHelpTable(*id, init.hmodHelpTableModule) : std::nullopt;
        if (!table)
        {
            return PMHERR_INVALID_HELP_TABLE;
        }
        instance.table = std::move(*table);
    }
    if (init.pszHelpWindowTitle != nullptr)
    {
        instance.title = init.pszHelpWindowTitle;
    }
    return 0;
}

} // namespace

bool IsHelpKeyDown(MPARAM mp1, MPARAM mp2)
{
    const USHORT flags = SHORT1FROMMP(mp1);
    return (flags & KC_VIRTUALKEY) != 0 && SHORT2FROMMP(mp2) == VK_F1 &&
           (flags & (KC_KEYUP | KC_SHIFT | KC_CTRL | KC_ALT)) == 0;
}

void PostHelpKey(HWND focus)
{
    const HWND top = pm::TopLevelOf(focus);
    WinPostMsg(top != 0 ? top : focus, WM_HELP, MPFROMSHORT(IdOf(focus)),
               MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
}

MRESULT HelpRequested(HWND hwnd, MPARAM mp1, MPARAM /*mp2*/)
{
    const Association association = AssociationOf(hwnd);
    if (association.instance != 0)
    {
        WinSendMsg(association.instance, kMsgHelpRequested, MPFROMHWND(hwnd), mp1);
    }
    return nullptr;
}

} // namespace hm

using namespace hm;

HWND WinCreateHelpInstance(HAB hab, PHELPINIT phinitHMInitStructure)
{
    if (phinitHMInitStructure == nullptr)
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    HELPINIT& init = *phinitHMInitStructure;
    if (init.cb < sizeof(HELPINIT) || !pm::IsAnchorBlock(hab))
    {
        init.ulReturnCode = PMHERR_HELP_INST_CALLED_INVALID;
        return 0;
    }
    try
    {
        auto instance = std::make_unique<Instance>();
        init.ulReturnCode = Prepare(init, *instance);
        if (init.ulReturnCode != 0)
        {
            return 0;
        }
        RegisterInstanceClass();
        const HWND hwnd = WinCreateWindow(HWND_OBJECT, kInstanceClass, "", 0, 0, 0, 0, 0, 0,
                                          HWND_TOP, 0, nullptr, nullptr);
        if (hwnd == 0)
        {
            init.ulReturnCode = PMHERR_HELP_INST_CALLED_INVALID;
            return 0;
        }
        WinSetWindowPtr(hwnd, QWL_USER, instance.release());
        return hwnd;
    }
    catch (const std::bad_alloc&)
    {
        init.ulReturnCode = PMHERR_HELP_INST_CALLED_INVALID;
        return 0;
    }
}

BOOL WinDestroyHelpInstance(HWND hwndHelpInstance)
{
    if (!IsInstance(hwndHelpInstance))
    {
        pm::SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    return WinDestroyWindow(hwndHelpInstance);
}

BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp)
{
    if (!IsInstance(hwndHelpInstance))
    {
        pm::SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    if (hwndApp == 0)
    {
        Dissociate(hwndHelpInstance);
        return TRUE;
    }
    hwndApp = pm::Resolve(hwndApp);
    if (!WinIsWindow(0, hwndApp) || IsRoot(hwndApp))
    {
        pm::SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    try
    {
        Associations& associations = TheAssociations();
        std::lock_guard lock(associations.mutex);
        // Entries of destroyed windows go, so that a later window that gets
        // the same handle is not taken for them.
        std::erase_if(associations.instanceOf,
                      [](const auto& entry) { return !WinIsWindow(0, entry.first); });
        associations.instanceOf[hwndApp] = hwndHelpInstance;
        return TRUE;
    }
    catch (const std::bad_alloc&)
    {
        return FALSE;
    }
}

HWND WinQueryHelpInstance(HWND hwndApp)
{
    return AssociationOf(hwndApp).instance;
}
