// Window threads for the window manager's tests.
#pragma once

#include "platform/win.h"
#include "pm/WindowManager.h"

#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace pmtest
{

inline constexpr ULONG WM_ADDONE = WM_USER + 1; // answers mp1 + 1
inline constexpr ULONG WM_RELAY = WM_USER + 2;  // sends WM_ADDONE(mp1) to the window in mp2
inline constexpr ULONG WM_FINISHED = WM_USER + 3;
inline constexpr ULONG WM_WHOAMI = WM_USER + 4; // answers the TID that runs the procedure

inline constexpr PCSZ kEchoClass = "PmTestEcho";

inline MRESULT EchoProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_ADDONE:
        return MRFROMLONG(static_cast<LONG>(LONGFROMMP(mp1)) + 1);
    case WM_RELAY:
        return WinSendMsg(HWNDFROMMP(mp2), WM_ADDONE, mp1, nullptr);
    case WM_WHOAMI:
    {
        TID tid = 0;
        PID pid = 0;
        WinQueryWindowProcess(hwnd, &pid, &tid);
        return MRFROMLONG(static_cast<LONG>(tid));
    }
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The test's own thread as a window thread.
class PmFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        hmq_ = WinCreateMsgQueue(hab_, 32);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, kEchoClass, EchoProc, 0, 16));
    }
    void TearDown() override
    {
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
    }

    HWND MakeWindow(HWND parent = HWND_OBJECT, ULONG id = 0, PCSZ cls = kEchoClass)
    {
        return WinCreateWindow(parent, cls, "", 0, 0, 0, 0, 0, 0, HWND_TOP, id, nullptr, nullptr);
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
};

// A second window thread with one echo window. body runs on it after the
// window exists; then the thread serves its queue until WM_QUIT, unless
// body says it is done with the thread.
class WindowThread
{
public:
    using Body = std::function<bool(HAB hab, HWND hwnd)>; // false: end without the loop

    explicit WindowThread(Body body = nullptr, bool destroyQueue = true)
    {
        std::promise<HWND> ready;
        auto window = ready.get_future();
        thread_ = std::thread(
            [this, body, destroyQueue, &ready]()
            {
                const HAB hab = WinInitialize(0);
                const HMQ hmq = WinCreateMsgQueue(hab, 32);
                hmq_ = hmq;
                const HWND hwnd = WinCreateWindow(HWND_OBJECT, kEchoClass, "", 0, 0, 0, 0, 0, 0,
                                                  HWND_TOP, 0, nullptr, nullptr);
                ready.set_value(hwnd);
                bool loop = body ? body(hab, hwnd) : true;
                if (loop)
                {
                    QMSG qmsg{};
                    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
                    {
                        WinDispatchMsg(hab, &qmsg);
                    }
                }
                if (destroyQueue)
                {
                    WinDestroyMsgQueue(hmq);
                    WinTerminate(hab);
                }
            });
        hwnd_ = window.get();
    }
    ~WindowThread() { Quit(); }

    HWND Window() const { return hwnd_; }
    HMQ Queue() const { return hmq_.load(); }

    void Quit()
    {
        if (thread_.joinable())
        {
            WinPostQueueMsg(hmq_.load(), WM_QUIT, nullptr, nullptr);
            thread_.join();
        }
    }
    void Join()
    {
        if (thread_.joinable())
        {
            thread_.join();
        }
    }

private:
    std::thread thread_;
    std::atomic<HMQ> hmq_{0};
    HWND hwnd_ = 0;
};

// Waits (yielding) until a queue holds a call sent by another thread.
inline void AwaitSentCall(HMQ hmq)
{
    for (;;)
    {
        std::shared_ptr<pm::Queue> queue = pm::FindQueue(hmq);
        if (!queue)
        {
            return;
        }
        {
            std::lock_guard lock(queue->mutex);
            if (!queue->sent.empty())
            {
                return;
            }
        }
        std::this_thread::yield();
    }
}

} // namespace pmtest
