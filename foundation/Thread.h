// Background threads that can use windows, counted references to them, and
// the framework's three process-wide mutex semaphores.
#pragma once

#include "platform/dos.h"
#include "platform/win.h"

class WindowDesc;

// The framework's shared lists are each guarded by one of these: private
// mutex semaphores made unowned at static initialisation. Requests for them
// wait without a time-out.
HMTX ThreadMutex();
HMTX DescriptorListMutex();
HMTX GraphicCacheMutex();

using ThreadFunction = void (*)();

// The thread id of a Thread whose thread has not been created.
inline constexpr TID kNoThread = static_cast<TID>(-1);
// The stack a Thread gets when it asks for 0 bytes.
inline constexpr ULONG kDefaultThreadStack = 16384;

// One started thread. The thread mutex guards the fields that change after
// creation: threadId, ended and refCount. anchorBlock and messageQueue are
// the thread's own, set and used by it alone.
class Thread
{
public:
    HAB anchorBlock;
    HMQ messageQueue;
    TID threadId;
    bool ended;
    ThreadFunction function;
    HWND notifyWindow; // receives WM_GUITHREADENDED
    LONG refCount;
    // The end message is on its way with the running thread's reference; the
    // first ThreadRef made from the posted pointer takes that reference over.
    bool endMessageHoldsRef;
};

// A counted handle to a Thread, or to nothing. The object is freed when the
// last reference goes.
class ThreadRef
{
public:
    ThreadRef() noexcept = default;
    // Wraps a pointer (the first parameter of WM_GUITHREADENDED); adds a
    // reference.
    explicit ThreadRef(Thread* thread) noexcept;
    ThreadRef(const ThreadRef& other) noexcept;
    ThreadRef& operator=(const ThreadRef& other) noexcept;
    ~ThreadRef();

    Thread* Get() const noexcept { return thread_; }

private:
    friend int Start(ThreadRef& handle, ThreadFunction function, ULONG stackSize,
                     HWND notifyWindow);

    Thread* thread_ = nullptr;
};

// Starts the function on a thread of its own with the descriptor's client
// window as the notify window; stack size 0 means kDefaultThreadStack. The
// result names the new Thread even when its thread could not be created.
ThreadRef StartThread(ThreadFunction function, ULONG stackSize, const WindowDesc& desc);
// The primitive under StartThread, on an empty handle: 1 when the thread was
// created, 0 otherwise ("Thread already started" for a handle in use).
int Start(ThreadRef& handle, ThreadFunction function, ULONG stackSize, HWND notifyWindow);
// Called by a running Thread's own thread: posts WM_GUITHREADENDED with the
// code, lets go of the thread's window resources and ends the thread, which
// unwinds its stack. Returns, after "Thread not started", when the handle
// names no Thread that runs on the calling thread.
void EndThread(const ThreadRef& thread, LONG code);
// Both name threads with the same id; nothing counts as kNoThread.
bool SameThread(const ThreadRef& first, const ThreadRef& second);
// Created and not yet ended; false for null.
bool IsRunning(const Thread* thread);

// How many Thread objects exist now.
LONG ThreadObjectCount();
