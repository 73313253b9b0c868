// Presentation parameters and their inheritance through the owner chain.
#include "gpi/Objects.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace pm
{
namespace
{

using Value = std::vector<BYTE>;

// The pointer leads into the window's own list, so it holds only while TreeLock is held and the
// list is unchanged. A parameter set with no bytes is still found; null means it is not set.
const Value* OwnValueLocked(const Window& window, ULONG id)
{
    for (const auto& [key, value] : window.presParams)
    {
        if (key == id)
        {
            return &value;
        }
    }
    return nullptr;
}

// The RGB value of a colour index; none for an index that names no colour.
std::optional<LONG> IndexToRgb(LONG index)
{
    // System colours are tried first, then the two named constants, and what remains is an index
    // into the default table.
    if (index >= SYSCLR_HELPTEXT && index <= SYSCLR_WINDOW)
    {
        return WinQuerySysColor(HWND_DESKTOP, index, 0);
    }
    if (index == CLR_BLACK)
    {
        return RGB_BLACK;
    }
    if (index == CLR_WHITE)
    {
        return RGB_WHITE;
    }
    const auto& table = platform::gpi::DefaultColorTable();
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index >= 0 && std::size_t(index) < table.size())
    {
        return table[std::size_t(index)];
    }
    return std::nullopt;
}

// Owns a copy of the bytes, so it outlives the lock and can be converted without touching the
// window's stored value.
struct Found
{
    ULONG id = 0;
    Value value;
    bool isIndex = false;
};

// Nearness beats the order of the ids: both are tried on a window before its owner is asked, so
// the window's own id2 wins over an owner's id1. An id2 of zero means there is no second choice.
std::optional<Found> LookUpLocked(const Window& start, ULONG id1, ULONG id2, ULONG fs)
{
    std::shared_ptr<Window> holder;
    const Window* window = &start;
    // The depth limit ends the walk if owners should form a ring.
    for (int depth = 0; window != nullptr && depth < 1000; ++depth)
    {
        if (const Value* value = OwnValueLocked(*window, id1))
        {
            return Found{id1, *value, (fs & QPF_ID1COLORINDEX) != 0};
        }
        if (const Value* value = id2 != 0 ? OwnValueLocked(*window, id2) : nullptr)
        {
            return Found{id2, *value, (fs & QPF_ID2COLORINDEX) != 0};
        }
        if ((fs & QPF_NOINHERIT) != 0 || window->owner == 0)
        {
            break;
        }
        // Keeps the owner alive while the plain pointer refers to it; the previous link is
        // released only after its owner has been read.
        holder = Windows().Find(window->owner);
        window = holder.get();
    }
    return std::nullopt;
}

bool InheritsFromLocked(const Window& window, HWND source, ULONG id)
{
    std::shared_ptr<Window> holder;
    const Window* link = &window;
    for (int depth = 0; link != nullptr && depth < 1000; ++depth)
    {
        // Tested before the link's own value, because the source normally holds the parameter
        // itself and would otherwise end the walk as a nearer holder.
        if (link->handle == source)
        {
            return true;
        }
        if (OwnValueLocked(*link, id) != nullptr || link->owner == 0)
        {
            return false;
        }
        holder = Windows().Find(link->owner);
        link = holder.get();
    }
    return false;
}

// The window first, then the windows that take the value from it.
std::vector<HWND> AffectedBy(HWND source, ULONG id)
{
    std::vector<HWND> affected{source};
    std::lock_guard lock(TreeLock());
    for (const std::shared_ptr<Window>& window : Windows().Snapshot())
    {
        // The source need not hold the value any more, so the windows that lost it through
        // WinRemovePresParam are found as well.
        if (window->handle != source && window->owner != 0 &&
            OwnValueLocked(*window, id) == nullptr && InheritsFromLocked(*window, source, id))
        {
            affected.push_back(window->handle);
        }
    }
    return affected;
}

void NotifyChanged(HWND hwnd, ULONG id)
{
    // The list is complete before the first message goes out, and TreeLock is free again by then.
    // It holds handles, so it keeps no window alive.
    for (HWND target : AffectedBy(hwnd, id))
    {
        WinSendMsg(target, WM_PRESPARAMCHANGED, MPFROMLONG(static_cast<LONG>(id)), nullptr);
    }
}

ULONG ReadULong(const BYTE* at)
{
    ULONG value = 0;
    // Copied bytewise because entries follow each other without padding, so a value may lie at an
    // odd address.
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// Reads a 4-byte total that does not count itself, then entries of id, length and bytes. One
// 4-byte value gives a total of 12. A null block gives an empty list.
std::vector<std::pair<ULONG, Value>> ParsePresParams(const void* block)
{
    std::vector<std::pair<ULONG, Value>> entries;
    if (block == nullptr)
    {
        return entries;
    }
    const auto* bytes = static_cast<const BYTE*>(block);
    const ULONG total = ReadULong(bytes);
    const BYTE* at = bytes + 4;
    ULONG left = total;
    while (left >= 8)
    {
        const ULONG id = ReadULong(at);
        const ULONG length = ReadULong(at + 4);
        // Compared this way round because 8 + length could wrap, while the loop condition keeps
        // left - 8 from going below zero. An entry that claims too much ends the parsing, and
        // those before it are kept.
        if (length > left - 8)
        {
            break;
        }
        entries.emplace_back(id, Value(at + 8, at + 8 + length));
        at += 8 + length;
        left -= 8 + length;
    }
    return entries;
}

} // namespace pm

using namespace pm;

// Builds the layout that ParsePresParams reads, with at most maxBytes decided entry by entry.
std::vector<BYTE>
pm::PresParamBlock(const std::vector<std::pair<ULONG, std::vector<BYTE>>>& entries,
                   std::size_t maxBytes)
{
    // Room for the total, which is known only at the end.
    std::vector<BYTE> block(4, 0);
    const auto append = [&block](ULONG v)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            block.push_back(static_cast<BYTE>(v >> shift));
        }
    };
    for (const auto& [id, value] : entries)
    {
        // Entries go in whole. The first that doesn't fit ends the block, even if a later one
        // would be small enough.
        if (block.size() + 8 + value.size() > maxBytes)
        {
            break;
        }
        append(id);
        append(static_cast<ULONG>(value.size()));
        block.insert(block.end(), value.begin(), value.end());
    }
    const auto size = static_cast<ULONG>(block.size() - 4);
    for (int i = 0; i < 4; ++i)
    {
        block[i] = static_cast<BYTE>(size >> (8 * i));
    }
    return block;
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* pbParam)
{
    if (pbParam == nullptr && cbParam > 0)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    const auto* bytes = static_cast<const BYTE*>(pbParam);
    // Copied before the lock is taken. A null pointer with a count of zero gives an empty value.
    Value value(bytes, bytes + cbParam);
    {
        std::lock_guard lock(TreeLock());
        auto& params = window->presParams;
        // An existing entry is replaced in place, so each id appears once in the list.
        auto it = std::find_if(params.begin(), params.end(),
                               [&](const auto& entry) { return entry.first == id; });
        if (it != params.end())
        {
            it->second = std::move(value);
        }
        else
        {
            params.emplace_back(id, std::move(value));
        }
    }
    // Sent after the lock is released, and even when the new bytes equal the old ones.
    NotifyChanged(window->handle, id);
    return TRUE;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id)
{
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (!window)
    {
        SetError(PMERR_INVALID_HWND);
        return FALSE;
    }
    std::size_t removed = 0;
    {
        std::lock_guard lock(TreeLock());
        removed =
            std::erase_if(window->presParams, [&](const auto& entry) { return entry.first == id; });
    }
    // Nothing was set on this window itself, so nobody's value changes and no message is sent. An
    // inherited value can't be removed here.
    if (removed == 0)
    {
        return FALSE;
    }
    NotifyChanged(window->handle, id);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs)
{
    if ((fs & ~QPF_VALIDFLAGS) != 0)
    {
        SetError(PMERR_INVALID_FLAG);
        return 0;
    }
    if (pbBuf == nullptr && cbBuf > 0)
    {
        SetError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    std::optional<Found> found;
    {
        std::lock_guard lock(TreeLock());
        std::shared_ptr<Window> window = FindWindow(hwnd);
        if (!window)
        {
            SetError(PMERR_INVALID_HWND);
            return 0;
        }
        // The result is a copy, so the colour conversion below needs no lock.
        found = LookUpLocked(*window, id1, id2, fs);
    }
    if (!found)
    {
        return 0;
    }
    // Values too short to hold an index are passed on unconverted.
    if (found->isIndex && found->value.size() >= sizeof(LONG))
    {
        LONG index = 0;
        std::memcpy(&index, found->value.data(), sizeof index);
        // An index that names no colour stays as it is.
        const LONG rgb = IndexToRgb(index).value_or(index);
        std::memcpy(found->value.data(), &rgb, sizeof rgb);
    }
    if (pulId != nullptr)
    {
        *pulId = found->id;
    }
    // A longer value is cut to the buffer without an error. The return value counts the bytes
    // copied, so it is also zero for an empty buffer, though pulId has been filled in.
    const ULONG copied = std::min<ULONG>(cbBuf, static_cast<ULONG>(found->value.size()));
    if (copied > 0)
    {
        std::memcpy(pbBuf, found->value.data(), copied);
    }
    return copied;
}
