// String handles and the DRAGINFOs that are alive.
#include "common/HandleTable.h"
#include "drg/DragState.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

namespace drg
{
namespace
{

static_assert(sizeof(DRAGINFO) % alignof(DRAGITEM) == 0, "the items follow the record");

// ---- string handles --------------------------------------------------------

platform::HandleTable<const std::string>& Strings()
{
    static auto* table = new platform::HandleTable<const std::string>(platform::HandleKind::Other);
    return *table;
}

// ---- DRAGINFOs -------------------------------------------------------------

struct BlockDeleter
{
    void operator()(DRAGINFO* block) const { ::operator delete(block); }
};

struct Entry
{
    std::unique_ptr<DRAGINFO, BlockDeleter> block;
    ULONG count = 0;           // items, whatever the record says later
    int accesses = 0;          // DrgAccessDraginfo not yet freed
    bool holderAlive = true;   // the one who made it still holds it
    bool system = false;       // made by the system, which frees only through its own call
    std::vector<HSTR> strings; // the system's handles of the items
};

struct Registry
{
    std::mutex mutex;
    std::unordered_map<const DRAGINFO*, Entry> live;
};

Registry& Live()
{
    static auto* registry = new Registry;
    return *registry;
}

PDRAGINFO Allocate(ULONG cditem, Entry& entry)
{
    const std::size_t size = sizeof(DRAGINFO) + std::size_t{cditem} * sizeof(DRAGITEM);
    auto* block = static_cast<DRAGINFO*>(::operator new(size, std::nothrow));
    if (block == nullptr)
    {
        return nullptr;
    }
    std::memset(static_cast<void*>(block), 0, size);
    block->cbDraginfo = static_cast<ULONG>(size);
    block->cbDragitem = sizeof(DRAGITEM);
    block->cditem = static_cast<USHORT>(cditem);
    entry.count = cditem;
    entry.block.reset(block);
    return block;
}

PDRAGITEM ItemsOf(PDRAGINFO pdinfo)
{
    return reinterpret_cast<PDRAGITEM>(pdinfo + 1);
}

// Takes the entry out when nobody holds it any more; the caller frees what it
// returns outside the lock.
std::vector<HSTR> ForgetIfUnheld(Registry& registry, const DRAGINFO* pdinfo,
                                 std::unique_ptr<DRAGINFO, BlockDeleter>& gone)
{
    auto it = registry.live.find(pdinfo);
    if (it == registry.live.end() || it->second.holderAlive || it->second.accesses > 0)
    {
        return {};
    }
    std::vector<HSTR> strings = std::move(it->second.strings);
    gone = std::move(it->second.block);
    registry.live.erase(it);
    return strings;
}

void DeleteStrings(const std::vector<HSTR>& strings)
{
    for (HSTR hstr : strings)
    {
        Strings().Remove(hstr);
    }
}

} // namespace

PDRAGINFO MakeSystemDraginfo(const std::vector<ItemNames>& items, HWND hwndSource,
                             USHORT supportedOps)
{
    if (items.empty() || items.size() > std::numeric_limits<USHORT>::max())
    {
        return nullptr;
    }
    Entry entry;
    entry.system = true;
    PDRAGINFO pdinfo = Allocate(static_cast<ULONG>(items.size()), entry);
    if (pdinfo == nullptr)
    {
        return nullptr;
    }
    pdinfo->hwndSource = hwndSource;
    pdinfo->usOperation = DO_DEFAULT;
    auto keep = [&entry](const std::string& text)
    {
        const HSTR hstr = DrgAddStrHandle(text.c_str());
        if (hstr != 0)
        {
            entry.strings.push_back(hstr);
        }
        return hstr;
    };
    const HSTR type = keep("File");
    const HSTR mechanism = keep("FileSystem");
    PDRAGITEM item = ItemsOf(pdinfo);
    for (std::size_t i = 0; i < items.size(); ++i, ++item)
    {
        item->hwndItem = hwndSource;
        item->ulItemID = static_cast<ULONG>(i);
        item->hstrType = type;
        item->hstrRMF = mechanism;
        item->hstrContainerName = keep(items[i].container);
        item->hstrSourceName = keep(items[i].source);
        item->hstrTargetName = keep(items[i].source);
        item->fsSupportedOps = supportedOps;
    }
    Registry& registry = Live();
    std::lock_guard lock(registry.mutex);
    registry.live.emplace(pdinfo, std::move(entry));
    return pdinfo;
}

void ReleaseSystemDraginfo(PDRAGINFO pdinfo)
{
    std::unique_ptr<DRAGINFO, BlockDeleter> gone;
    std::vector<HSTR> strings;
    {
        Registry& registry = Live();
        std::lock_guard lock(registry.mutex);
        auto it = registry.live.find(pdinfo);
        if (it == registry.live.end() || !it->second.system)
        {
            return;
        }
        it->second.holderAlive = false;
        strings = ForgetIfUnheld(registry, pdinfo, gone);
    }
    DeleteStrings(strings);
}

} // namespace drg

using namespace drg;

// ---- string handles --------------------------------------------------------

HSTR DrgAddStrHandle(PCSZ psz)
{
    if (psz == nullptr)
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    return Strings().Add(std::make_shared<const std::string>(psz));
}

BOOL DrgDeleteStrHandle(HSTR hstr)
{
    if (!Strings().Remove(hstr))
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer)
{
    const std::shared_ptr<const std::string> text = Strings().Find(hstr);
    if (!text || pBuffer == nullptr || cbBuffer == 0)
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    const std::size_t length = std::min<std::size_t>(text->size(), cbBuffer - 1);
    std::memcpy(pBuffer, text->data(), length);
    pBuffer[length] = '\0';
    return static_cast<ULONG>(length);
}

ULONG DrgQueryStrNameLen(HSTR hstr)
{
    const std::shared_ptr<const std::string> text = Strings().Find(hstr);
    if (!text)
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<ULONG>(text->size());
}

// ---- DRAGINFO --------------------------------------------------------------

PDRAGINFO DrgAllocDraginfo(ULONG cditem)
{
    if (cditem == 0 || cditem > std::numeric_limits<USHORT>::max())
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return nullptr;
    }
    Entry entry;
    PDRAGINFO pdinfo = Allocate(cditem, entry);
    if (pdinfo == nullptr)
    {
        return nullptr;
    }
    Registry& registry = Live();
    std::lock_guard lock(registry.mutex);
    registry.live.emplace(pdinfo, std::move(entry));
    return pdinfo;
}

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo)
{
    Registry& registry = Live();
    std::lock_guard lock(registry.mutex);
    auto it = registry.live.find(pdinfo);
    if (it == registry.live.end())
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    ++it->second.accesses;
    return TRUE;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo)
{
    std::unique_ptr<DRAGINFO, BlockDeleter> gone;
    std::vector<HSTR> strings;
    {
        Registry& registry = Live();
        std::lock_guard lock(registry.mutex);
        auto it = registry.live.find(pdinfo);
        if (it == registry.live.end())
        {
            pm::SetError(PMERR_INVALID_PARAMETER);
            return FALSE;
        }
        Entry& entry = it->second;
        if (entry.accesses > 0)
        {
            --entry.accesses;
        }
        else if (entry.holderAlive && !entry.system)
        {
            entry.holderAlive = false;
        }
        else
        {
            // Nothing of the caller's to give up: the system's own hold is
            // not the program's to free.
            pm::SetError(PMERR_INVALID_PARAMETER);
            return FALSE;
        }
        strings = ForgetIfUnheld(registry, pdinfo, gone);
    }
    DeleteStrings(strings);
    return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG i)
{
    Registry& registry = Live();
    std::lock_guard lock(registry.mutex);
    auto it = registry.live.find(pdinfo);
    if (it == registry.live.end() || i >= it->second.count)
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return nullptr;
    }
    return ItemsOf(pdinfo) + i;
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo)
{
    Registry& registry = Live();
    std::lock_guard lock(registry.mutex);
    auto it = registry.live.find(pdinfo);
    if (it == registry.live.end())
    {
        pm::SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    return it->second.count;
}
