// Opaque 32-bit handles for the platform's objects.
//
// A handle is the kind's tag (4 bits), a generation (12 bits) and a slot
// (16 bits). Looking up a handle checks all three, so a handle of another kind,
// a stale handle of a freed object, or any other number fails the lookup; it
// never reaches freed memory. Thread-safe: lookups share a lock, changes take
// it alone, and objects are kept alive by shared_ptr while a caller uses them.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace platform
{

enum class HandleKind : ULONG
{
    Window = 1,
    MessageQueue = 2,
    AnchorBlock = 3,
    PresentationSpace = 4,
    Pointer = 5,
    Bitmap = 6,
    DeviceContext = 7,
    Semaphore = 8,
    Profile = 9,
    Search = 10,
    Help = 11,
    Other = 15,
};

template <typename T>
class HandleTable
{
public:
    explicit HandleTable(HandleKind kind) : kind_(static_cast<ULONG>(kind)) {}

    // 0 when the table is full.
    ULONG Add(std::shared_ptr<T> object)
    {
        std::unique_lock lock(mutex_);
        std::size_t slot;
        if (!free_.empty())
        {
            slot = free_.back();
            free_.pop_back();
        }
        else
        {
            if (slots_.size() >= kSlots - 1)
            {
                return 0;
            }
            slots_.push_back({});
            slot = slots_.size(); // slot 0 is never used, so no handle is 0
        }
        Slot& entry = slots_[slot - 1];
        entry.generation = (entry.generation + 1) & kGenerationMask;
        entry.object = std::move(object);
        return Compose(slot, entry.generation);
    }

    std::shared_ptr<T> Find(ULONG handle) const
    {
        std::shared_lock lock(mutex_);
        const Slot* entry = Lookup(handle);
        return entry != nullptr ? entry->object : nullptr;
    }

    // The object, taken out of the table; null when the handle is not valid.
    std::shared_ptr<T> Remove(ULONG handle)
    {
        std::unique_lock lock(mutex_);
        Slot* entry = const_cast<Slot*>(Lookup(handle));
        if (entry == nullptr)
        {
            return nullptr;
        }
        std::shared_ptr<T> object = std::move(entry->object);
        entry->object.reset();
        free_.push_back(SlotOf(handle));
        return object;
    }

    bool Contains(ULONG handle) const { return Find(handle) != nullptr; }

    // Every live object, for walks that must not hold the table's lock.
    std::vector<std::shared_ptr<T>> Snapshot() const
    {
        std::shared_lock lock(mutex_);
        std::vector<std::shared_ptr<T>> objects;
        for (const Slot& entry : slots_)
        {
            if (entry.object)
            {
                objects.push_back(entry.object);
            }
        }
        return objects;
    }

private:
    static constexpr std::size_t kSlots = 1u << 16;
    static constexpr ULONG kGenerationMask = 0xFFF;

    struct Slot
    {
        ULONG generation = 0;
        std::shared_ptr<T> object;
    };

    ULONG Compose(std::size_t slot, ULONG generation) const
    {
        return (kind_ << 28) | (generation << 16) | static_cast<ULONG>(slot);
    }
    static std::size_t SlotOf(ULONG handle) { return handle & 0xFFFF; }

    const Slot* Lookup(ULONG handle) const
    {
        const std::size_t slot = SlotOf(handle);
        if ((handle >> 28) != kind_ || slot == 0 || slot > slots_.size())
        {
            return nullptr;
        }
        const Slot& entry = slots_[slot - 1];
        if (!entry.object || ((handle >> 16) & kGenerationMask) != entry.generation)
        {
            return nullptr;
        }
        return &entry;
    }

    ULONG kind_;
    mutable std::shared_mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
};

} // namespace platform
