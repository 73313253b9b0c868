// Private mutex semaphores.
//
// A handle is a number handed out once, never again, and looked up on every
// call, so a closed handle fails instead of reaching another semaphore. The
// table is made on first use and never destroyed, so semaphores work during
// static initialisation and static destruction alike.
#include "dos/Threads.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace
{

constexpr HMTX kFirstHandle = 0x00010001;

struct MutexSem
{
    std::mutex mutex;
    std::condition_variable released;
    TID owner = 0; // 0: unowned
    std::uint64_t count = 0;
    ULONG waiters = 0;
    bool closed = false;
};

struct Table
{
    std::mutex mutex;
    std::unordered_map<HMTX, std::shared_ptr<MutexSem>> sems;
    HMTX next = kFirstHandle;
};

Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

std::shared_ptr<MutexSem> Lookup(HMTX hmtx)
{
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.sems.find(hmtx);
    return it == table.sems.end() ? nullptr : it->second;
}

HMTX NextHandle(Table& table)
{
    HMTX handle = table.next++;
    if (table.next == 0)
    {
        table.next = kFirstHandle;
    }
    return handle;
}

// Waits until the semaphore is free; false when the time-out passes first.
bool WaitUntilFree(MutexSem& sem, std::unique_lock<std::mutex>& lock, ULONG timeout)
{
    auto isFree = [&] { return sem.owner == 0 || sem.closed; };
    if (timeout == SEM_INDEFINITE_WAIT)
    {
        sem.released.wait(lock, isFree);
        return true;
    }
    return sem.released.wait_for(lock, std::chrono::milliseconds(timeout), isFree);
}

} // namespace

APIRET DosCreateMutexSem(PCSZ name, PHMTX phmtx, ULONG attr, BOOL state)
{
    if (phmtx == nullptr || (attr & ~DC_SEM_SHARED) != 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    if ((name != nullptr && name[0] != '\0') || (attr & DC_SEM_SHARED) != 0)
    {
        return ERROR_NOT_SUPPORTED;
    }
    try
    {
        auto sem = std::make_shared<MutexSem>();
        if (state != FALSE)
        {
            sem->owner = dosthread::CurrentId();
            sem->count = 1;
        }
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        HMTX handle = NextHandle(table);
        while (table.sems.count(handle) != 0)
        {
            handle = NextHandle(table);
        }
        table.sems.emplace(handle, std::move(sem));
        *phmtx = handle;
        return NO_ERROR;
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG timeout)
{
    const std::shared_ptr<MutexSem> sem = Lookup(hmtx);
    if (sem == nullptr)
    {
        return ERROR_INVALID_HANDLE;
    }
    const TID self = dosthread::CurrentId();
    std::unique_lock lock(sem->mutex);
    if (sem->owner == self && !sem->closed)
    {
        ++sem->count;
        return NO_ERROR;
    }
    ++sem->waiters;
    const bool free = WaitUntilFree(*sem, lock, timeout);
    --sem->waiters;
    if (sem->closed)
    {
        return ERROR_INVALID_HANDLE;
    }
    if (!free)
    {
        return ERROR_TIMEOUT;
    }
    sem->owner = self;
    sem->count = 1;
    return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx)
{
    const std::shared_ptr<MutexSem> sem = Lookup(hmtx);
    if (sem == nullptr)
    {
        return ERROR_INVALID_HANDLE;
    }
    std::lock_guard lock(sem->mutex);
    if (sem->closed)
    {
        return ERROR_INVALID_HANDLE;
    }
    if (sem->owner != dosthread::CurrentId())
    {
        return ERROR_NOT_OWNER;
    }
    if (--sem->count == 0)
    {
        sem->owner = 0;
        sem->released.notify_one();
    }
    return NO_ERROR;
}

// A semaphore that is owned, or that a thread is waiting for, stays open.
APIRET DosCloseMutexSem(HMTX hmtx)
{
    Table& table = TheTable();
    std::lock_guard tableLock(table.mutex);
    const auto it = table.sems.find(hmtx);
    if (it == table.sems.end())
    {
        return ERROR_INVALID_HANDLE;
    }
    MutexSem& sem = *it->second;
    {
        std::lock_guard lock(sem.mutex);
        if (sem.owner != 0 || sem.waiters != 0)
        {
            return ERROR_SEM_BUSY;
        }
        sem.closed = true;
    }
    table.sems.erase(it);
    return NO_ERROR;
}
