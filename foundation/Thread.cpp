// Background threads, their counted references and their end message; the
// framework's mutex semaphores.
#include "foundation/Thread.h"

#include "framework/FrameworkMessages.h"
#include "framework/WindowDesc.h"
#include "platform/crt.h"
#include "shell/Status.h"

#include <atomic>
#include <new>

namespace
{

constexpr LONG kQueueSize = 32;

HMTX CreateUnownedMutex()
{
    HMTX mutex = 0;
    return DosCreateMutexSem(nullptr, &mutex, 0, FALSE) == NO_ERROR ? mutex : 0;
}

// Holds a framework mutex for a scope, when it could be had.
class MutexHold
{
public:
    explicit MutexHold(HMTX mutex)
        : mutex_(mutex), held_(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT) == NO_ERROR)
    {
    }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
    ~MutexHold()
    {
        if (held_)
        {
            DosReleaseMutexSem(mutex_);
        }
    }
    bool Held() const { return held_; }

private:
    HMTX mutex_;
    bool held_;
};

std::atomic<LONG> gThreadObjects{0};

Thread* NewThread(ThreadFunction function, HWND notifyWindow)
{
    auto* thread =
        new (std::nothrow) Thread{0, 0, kNoThread, false, function, notifyWindow, 1, false};
    if (thread != nullptr)
    {
        gThreadObjects.fetch_add(1, std::memory_order_relaxed);
    }
    return thread;
}

void FreeThread(Thread* thread)
{
    delete thread;
    gThreadObjects.fetch_sub(1, std::memory_order_relaxed);
}

// The posted end message's reference, if it still has one, becomes the
// caller's; otherwise the caller gets a reference of its own.
void AddReference(Thread* thread, bool takeOverEndMessage)
{
    MutexHold hold(ThreadMutex());
    if (!hold.Held())
    {
        return;
    }
    if (takeOverEndMessage && thread->endMessageHoldsRef)
    {
        thread->endMessageHoldsRef = false;
        return;
    }
    ++thread->refCount;
}

void ReleaseReference(Thread* thread)
{
    bool last = false;
    {
        MutexHold hold(ThreadMutex());
        if (!hold.Held())
        {
            return;
        }
        last = --thread->refCount <= 0;
    }
    if (last)
    {
        FreeThread(thread);
    }
}

TID CallingThreadId()
{
    TIB* tib = nullptr;
    PIB* pib = nullptr;
    if (DosGetInfoBlocks(&tib, &pib) != NO_ERROR || tib == nullptr || tib->tib_ptib2 == nullptr)
    {
        return kNoThread;
    }
    return tib->tib_ptib2->tib2_ultid;
}

// The end protocol. The running thread's reference goes with the end message
// when one is posted (the receiver's first ThreadRef takes it over), so the
// object outlives the message even when every other reference has gone; with
// no message it is released here. The object may be gone once the message is
// posted, so what the last step needs is read first.
void EndProtocol(Thread* thread, LONG code)
{
    const HAB hab = thread->anchorBlock;
    const HMQ queue = thread->messageQueue;
    const HWND notifyWindow = thread->notifyWindow;
    {
        MutexHold hold(ThreadMutex());
        if (!hold.Held())
        {
            return;
        }
        thread->ended = true;
        thread->endMessageHoldsRef = notifyWindow != 0;
    }
    DropThreadDescs();
    const bool posted =
        notifyWindow != 0 && WinIsWindow(hab, notifyWindow) &&
        WinPostMsg(notifyWindow, WM_GUITHREADENDED, MPFROMP(thread), MPFROMLONG(code));
    if (!posted)
    {
        {
            MutexHold hold(ThreadMutex());
            thread->endMessageHoldsRef = false;
        }
        ReleaseReference(thread);
    }
    WinReleaseHook(hab, HMQ_CURRENT, HK_MSGFILTER, MessageFilterHook, 0);
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
}

void ThreadEntry(void* argument)
{
    auto* thread = static_cast<Thread*>(argument);
    thread->anchorBlock = WinInitialize(0);
    thread->messageQueue = WinCreateMsgQueue(thread->anchorBlock, kQueueSize);
    WinCancelShutdown(thread->messageQueue, TRUE);
    WinSetHook(thread->anchorBlock, HMQ_CURRENT, HK_MSGFILTER, MessageFilterHook, 0);
    if (thread->function != nullptr)
    {
        thread->function();
    }
    EndProtocol(thread, 0);
}

// Made before the program's own start-up runs, whichever of them is asked
// for first.
[[maybe_unused]] const bool gMutexesCreated =
    (ThreadMutex(), DescriptorListMutex(), GraphicCacheMutex(), true);

} // namespace

HMTX ThreadMutex()
{
    static const HMTX mutex = CreateUnownedMutex();
    return mutex;
}

HMTX DescriptorListMutex()
{
    static const HMTX mutex = CreateUnownedMutex();
    return mutex;
}

HMTX GraphicCacheMutex()
{
    static const HMTX mutex = CreateUnownedMutex();
    return mutex;
}

// ---- ThreadRef ---------------------------------------------------------------

ThreadRef::ThreadRef(Thread* thread) noexcept : thread_(thread)
{
    if (thread_ != nullptr)
    {
        AddReference(thread_, true);
    }
}

ThreadRef::ThreadRef(const ThreadRef& other) noexcept : thread_(other.thread_)
{
    if (thread_ != nullptr)
    {
        AddReference(thread_, false);
    }
}

ThreadRef& ThreadRef::operator=(const ThreadRef& other) noexcept
{
    if (thread_ == other.thread_)
    {
        return *this;
    }
    if (other.thread_ != nullptr)
    {
        AddReference(other.thread_, false);
    }
    Thread* old = thread_;
    thread_ = other.thread_;
    if (old != nullptr)
    {
        ReleaseReference(old);
    }
    return *this;
}

ThreadRef::~ThreadRef()
{
    if (thread_ != nullptr)
    {
        ReleaseReference(thread_);
    }
}

// ---- operations ----------------------------------------------------------------

ThreadRef StartThread(ThreadFunction function, ULONG stackSize, const WindowDesc& desc)
{
    ThreadRef handle;
    Start(handle, function, stackSize, desc.client);
    return handle;
}

int Start(ThreadRef& handle, ThreadFunction function, ULONG stackSize, HWND notifyWindow)
{
    if (handle.thread_ != nullptr)
    {
        return ShowRuntimeError(ErrThreadAlreadyStarted, 0, nullptr);
    }
    Thread* thread = NewThread(function, notifyWindow);
    if (thread == nullptr)
    {
        return 0;
    }
    handle.thread_ = thread;
    MutexHold hold(ThreadMutex());
    if (!hold.Held())
    {
        return 0;
    }
    const int id = crt::_beginthread(ThreadEntry, nullptr,
                                     stackSize == 0 ? kDefaultThreadStack : stackSize, thread);
    if (id == -1)
    {
        return 0;
    }
    thread->threadId = static_cast<TID>(id);
    ++thread->refCount; // the running thread's
    return 1;
}

void EndThread(const ThreadRef& thread, LONG code)
{
    Thread* own = thread.Get();
    if (own != nullptr)
    {
        MutexHold hold(ThreadMutex());
        if (!hold.Held() || own->threadId == kNoThread || own->ended ||
            own->threadId != CallingThreadId())
        {
            own = nullptr;
        }
    }
    if (own == nullptr)
    {
        ShowRuntimeError(ErrThreadNotStarted, 0, nullptr);
        return;
    }
    EndProtocol(own, code);
    crt::_endthread();
}

bool SameThread(const ThreadRef& first, const ThreadRef& second)
{
    const auto idOf = [](const Thread* thread)
    {
        if (thread == nullptr)
        {
            return kNoThread;
        }
        MutexHold hold(ThreadMutex());
        return thread->threadId;
    };
    return idOf(first.Get()) == idOf(second.Get());
}

bool IsRunning(const Thread* thread)
{
    if (thread == nullptr)
    {
        return false;
    }
    MutexHold hold(ThreadMutex());
    return hold.Held() && thread->threadId != kNoThread && !thread->ended;
}

LONG ThreadObjectCount()
{
    return gThreadObjects.load(std::memory_order_relaxed);
}
