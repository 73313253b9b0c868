// A window of the window system on the desktop driver, for the desktop smoke
// test: an entry field in a plain top-level window. Ctrl+O opens the desktop's
// file chooser on the file PROBE_FILE names. When the desktop asks the window
// to close, it prints what was typed into the field, how often the window was
// clicked, where it is and what was chosen, and ends with exit code 0.
#include "driver/Driver.h"
#include "driver/gtk/Gtk.h"
#include "platform/gpi.h"
#include "platform/win.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace
{

constexpr PCSZ kProbeClass = "DriverProbe";
// Ties the entry field made in main to the lookup that reads it on WM_CLOSE.
constexpr USHORT kFieldId = 1;
constexpr ULONG WM_CHOSEN = WM_USER + 1;
int gClicks = 0;
// Guards gChosen between the chooser's callback, which writes it, and the WM_CHOSEN handler, which
// reads it, so the two may run on different threads.
std::mutex gChosenLock;
std::string gChosen = "nothing";

// The choice is not returned: the callback stores it in gChosen and posts WM_CHOSEN, and ProbeProc
// prints it. The callback holds its own copy of owner and so needs nothing from this stack frame.
void ChooseFile(HWND owner)
{
    platform::driver::FileChoice choice;
    choice.owner = owner;
    choice.title = "Probe chooser";
    const char* file = std::getenv("PROBE_FILE");
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // text.
    choice.initial = file != nullptr ? file : "";
    choice.patterns = {"*.txt"};
    platform::driver::Current().ChooseFile(choice,
                                           [owner](std::optional<std::string> chosen)
                                           {
                                               {
                                                   // The inner block releases the lock before the
                                                   // message is posted, so the handler need not wait
                                                   // for it.
                                                   std::lock_guard lock(gChosenLock);
                                                   gChosen = chosen ? *chosen : "cancelled";
                                               }
                                               WinPostMsg(owner, WM_CHOSEN, nullptr, nullptr);
                                           });
}

MRESULT ProbeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_PAINT:
    {
        RECTL area{};
        // Begin and end must stay paired: they mark the area as painted, without which WM_PAINT
        // would keep coming.
        const HPS hps = WinBeginPaint(hwnd, 0, &area);
        WinFillRect(hps, &area, CLR_PALEGRAY);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
        ++gClicks;
        break;
    case WM_CHAR:
        // Both bits are masked but only KC_CTRL may be set: a press with Ctrl matches, while its
        // release also carries KC_KEYUP and does not, so one keystroke opens one chooser.
        if ((SHORT1FROMMP(mp1) & (KC_KEYUP | KC_CTRL)) == KC_CTRL &&
            (SHORT1FROMMP(mp2) == 'o' || SHORT1FROMMP(mp2) == 'O'))
        {
            ChooseFile(hwnd);
            return MRFROMLONG(TRUE);
        }
        break;
    case WM_CHOSEN:
    {
        std::lock_guard lock(gChosenLock);
        std::printf("chosen: %s\n", gChosen.c_str());
        // Output to a pipe or file is buffered, so the flush lets a reader see the line while the
        // probe still runs.
        std::fflush(stdout);
        return nullptr;
    }
    case WM_CLOSE:
    {
        // Holds up to 255 characters and the zero byte; longer input is cut.
        char text[256] = {};
        WinQueryWindowText(WinWindowFromID(hwnd, kFieldId), sizeof text, text);
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        std::printf("typed: %s\nclicks: %d\nplace: %d %d %d %d\n", text, gClicks,
                    static_cast<int>(swp.x), static_cast<int>(swp.y), static_cast<int>(swp.cx),
                    static_cast<int>(swp.cy));
        std::fflush(stdout);
        // The window is not destroyed here. WM_QUIT ends the loop in main, which then tears
        // everything down in order.
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

int main()
{
    std::string error;
    std::shared_ptr<platform::driver::Driver> desktop = platform::driver::gtk::Make(error);
    if (!desktop)
    {
        std::fprintf(stderr, "probe: cannot open the display%s\n", error.c_str());
        return 1;
    }
    // The driver goes in before WinInitialize, so the window system finds it from its first call.
    platform::driver::Install(desktop);
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, kProbeClass, ProbeProc, CS_SIZEREDRAW, 0);
    // Positions count from the bottom left: the lower edge is at 300 and the upper at 420. With
    // style 0 the window stays hidden until the field is in it.
    const HWND top = WinCreateWindow(HWND_DESKTOP, kProbeClass, "Tandrel driver probe", 0, 100, 300,
                                     320, 120, 0, HWND_TOP, 0, nullptr, nullptr);
    // The field is 280 wide at x 20 in a window of 320, which leaves 20 on either side, and the
    // area below y 60 stays free for clicks on the window itself.
    const HWND field = WinCreateWindow(top, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 20, 60, 280,
                                       20, top, HWND_TOP, kFieldId, nullptr, nullptr);
    WinShowWindow(top, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, top);
    (void)field;
    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
    {
        WinDispatchMsg(hab, &qmsg);
    }
    // The tear-down reverses the set-up: window, queue, window system, then the desktop driver.
    WinDestroyWindow(top);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    platform::driver::gtk::Stop();
    return 0;
}
