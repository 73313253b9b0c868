// Threads as the base services number them.
//
// Every thread has a TID: 1 for the main thread, then 2, 3, ... in the order
// in which threads are started here or first call the platform. TIDs are
// never reused, so a stale TID never names another thread.
#pragma once

#include "platform/dos.h"

#include <cstddef>
#include <sys/types.h>

namespace dosthread
{

// Whatever a caller asks for, native code needs this much stack.
inline constexpr std::size_t kMinimumStack = std::size_t(1) << 20;

TID CurrentId();

// Starts a detached thread running entry(arg) with a stack of at least
// stackSize bytes and never less than kMinimumStack. The new thread has its
// TID, and inherits the creator's priority, before this returns.
APIRET Start(void (*entry)(void*), void* arg, std::size_t stackSize, TID& tid);

// What DosSetPriority last gave a thread (or what it had when first seen).
struct Priority
{
    ULONG priorityClass = PRTYC_REGULAR;
    ULONG level = 0; // 0 to 31
};

struct ThreadFacts
{
    pid_t kernelId = -1;
    Priority priority;
};

// False when the TID names no living thread.
bool Find(TID tid, ThreadFacts& facts);
void SetPriority(TID tid, const Priority& priority);

} // namespace dosthread
