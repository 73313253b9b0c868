// The runtime's thread start and end.
#include "dos/Threads.h"
#include "platform/crt.h"

#include <pthread.h>

namespace crt
{

// The stack argument is the caller's memory for a stack of its own; threads
// here always get one from the system, so it is not used.
int _beginthread(void (*start)(void*), void* /*stack*/, unsigned stackSize, void* arg)
{
    if (start == nullptr)
    {
        ErrorNumber() = CRT_EOTHER;
        return -1;
    }
    TID tid = 0;
    const APIRET rc = dosthread::Start(start, arg, stackSize, tid);
    if (rc != NO_ERROR)
    {
        ErrorNumber() = rc == ERROR_NOT_ENOUGH_MEMORY ? CRT_ENOMEM : CRT_EOTHER;
        return -1;
    }
    return static_cast<int>(tid);
}

// Unwinds the calling thread's stack, so the destructors on it run.
[[noreturn]] void _endthread()
{
    pthread_exit(nullptr);
}

} // namespace crt
