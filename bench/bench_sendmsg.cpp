// WinSendMsg round trip to a window of another thread that is waiting in
// WinGetMsg, as the search thread sends to the main thread's windows.
#include "platform/win.h"

#include <benchmark/benchmark.h>
#include <future>
#include <thread>

namespace
{

MRESULT AddOneProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_USER)
    {
        return MRFROMLONG(static_cast<LONG>(LONGFROMMP(mp1)) + 1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void BM_CrossThreadSendMsg(benchmark::State& state)
{
    std::promise<std::pair<HWND, HMQ>> ready;
    std::thread receiver(
        [&ready]
        {
            const HAB hab = WinInitialize(0);
            const HMQ hmq = WinCreateMsgQueue(hab, 32);
            WinRegisterClass(hab, "BenchAddOne", AddOneProc, 0, 0);
            const HWND hwnd = WinCreateWindow(HWND_OBJECT, "BenchAddOne", "", 0, 0, 0, 0, 0, 0,
                                              HWND_TOP, 0, nullptr, nullptr);
            ready.set_value({hwnd, hmq});
            QMSG qmsg{};
            while (WinGetMsg(hab, &qmsg, 0, 0, 0))
            {
                WinDispatchMsg(hab, &qmsg);
            }
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
    const auto [hwnd, hmq] = ready.get_future().get();

    const HAB hab = WinInitialize(0);
    const HMQ own = WinCreateMsgQueue(hab, 32);
    LONG value = 0;
    for (auto _ : state)
    {
        value =
            static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, WM_USER, MPFROMLONG(value), nullptr)));
        benchmark::DoNotOptimize(value);
    }
    WinPostQueueMsg(hmq, WM_QUIT, nullptr, nullptr);
    receiver.join();
    WinDestroyMsgQueue(own);
    WinTerminate(hab);
}
BENCHMARK(BM_CrossThreadSendMsg)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
