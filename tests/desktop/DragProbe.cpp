// A window of the window system on the desktop driver, for the drag-and-drop
// desktop test ("Tandrel drag probe"):
//   tandrel-drag-probe target RESULT         takes every drop: DM_DRAGOVER
//       is answered with DOR_DROP and the operation asked for; each DM_DROP
//       appends "dropped: CONTAINER|SOURCE" per item and "operation: N";
//   tandrel-drag-probe source RESULT FILE... a press with button 1 and a
//       move drags the (native) files with DrgDragFiles; each
//       DM_DRAGFILECOMPLETE appends "complete: NAME move=0|1 successful=0|1",
//       then "dragged: TRUE|FALSE" follows.
// Each file given is also written as "file: DOSPATH" at the start. The
// window closes when the desktop asks it to; the exit code is 0.
#include "dos/Namespace.h"
#include "driver/Driver.h"
#include "driver/gtk/Gtk.h"
#include "platform/drg.h"
#include "platform/gpi.h"
#include "platform/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr PCSZ kProbeClass = "DragProbe";
const char* gResult = nullptr;
bool gSource = false;
std::vector<std::string> gFiles; // DOS paths
bool gPressed = false;
bool gDragging = false;

void Note(const std::string& line)
{
    if (FILE* file = std::fopen(gResult, "a"))
    {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string Name(HSTR hstr)
{
    char buffer[512] = {};
    DrgQueryStrName(hstr, sizeof buffer, buffer);
    return buffer;
}

MRESULT DragOver(PDRAGINFO pdinfo)
{
    if (DrgAccessDraginfo(pdinfo) == FALSE)
    {
        return MRFROM2SHORT(DOR_NODROP, 0);
    }
    const USHORT operation = pdinfo->usOperation == DO_DEFAULT ? DO_COPY : pdinfo->usOperation;
    DrgFreeDraginfo(pdinfo);
    return MRFROM2SHORT(DOR_DROP, operation);
}

void Drop(PDRAGINFO pdinfo)
{
    if (DrgAccessDraginfo(pdinfo) == FALSE)
    {
        Note("dropped: no access");
        return;
    }
    const ULONG count = DrgQueryDragitemCount(pdinfo);
    for (ULONG i = 0; i < count; ++i)
    {
        const PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        Note("dropped: " + Name(item->hstrContainerName) + "|" + Name(item->hstrSourceName));
    }
    Note("operation: " + std::to_string(pdinfo->usOperation));
    DrgFreeDraginfo(pdinfo);
}

void DragOut(HWND hwnd)
{
    gDragging = true;
    std::vector<PCSZ> files;
    for (const std::string& file : gFiles)
    {
        files.push_back(file.c_str());
    }
    const BOOL dragged = DrgDragFiles(hwnd, files.data(), nullptr, nullptr,
                                      static_cast<ULONG>(files.size()), 0, 0, FALSE, 0);
    Note(std::string("dragged: ") + (dragged != FALSE ? "TRUE" : "FALSE"));
    gDragging = false;
    gPressed = false;
}

MRESULT ProbeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_PAINT:
    {
        RECTL area{};
        const HPS hps = WinBeginPaint(hwnd, 0, &area);
        WinFillRect(hps, &area, CLR_PALEGRAY);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_BUTTON1DOWN:
        gPressed = gSource;
        break;
    case WM_BUTTON1UP:
        gPressed = false;
        break;
    case WM_MOUSEMOVE:
        if (gPressed && !gDragging)
        {
            DragOut(hwnd);
        }
        break;
    case DM_DRAGOVER:
        return gSource ? MRFROM2SHORT(DOR_NEVERDROP, 0)
                       : DragOver(static_cast<PDRAGINFO>(static_cast<void*>(mp1)));
    case DM_DROP:
        Drop(static_cast<PDRAGINFO>(static_cast<void*>(mp1)));
        return nullptr;
    case DM_DRAGFILECOMPLETE:
    {
        const USHORT flags = SHORT1FROMMP(mp2);
        Note("complete: " + Name(static_cast<HSTR>(LONGFROMMP(mp1))) +
             " move=" + ((flags & DF_MOVE) != 0 ? "1" : "0") +
             " successful=" + ((flags & DF_SUCCESSFUL) != 0 ? "1" : "0"));
        return nullptr;
    }
    case WM_CLOSE:
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "target") != 0 && std::strcmp(argv[1], "source") != 0))
    {
        std::fputs("usage: tandrel-drag-probe target RESULT | source RESULT FILE...\n", stderr);
        return 2;
    }
    gSource = std::strcmp(argv[1], "source") == 0;
    gResult = argv[2];
    std::string error;
    std::shared_ptr<platform::driver::Driver> desktop = platform::driver::gtk::Make(error);
    if (!desktop)
    {
        std::fprintf(stderr, "probe: cannot open the display%s\n", error.c_str());
        return 1;
    }
    platform::driver::Install(desktop);
    const HAB hab = WinInitialize(0);
    const HMQ hmq = WinCreateMsgQueue(hab, 0);
    for (int i = 3; i < argc; ++i)
    {
        std::string dos;
        if (dosfs::ToDos(argv[i], dos) != NO_ERROR)
        {
            std::fprintf(stderr, "probe: %s is on no drive\n", argv[i]);
            return 1;
        }
        gFiles.push_back(dos);
        Note("file: " + dos);
    }
    WinRegisterClass(hab, kProbeClass, ProbeProc, CS_SIZEREDRAW, 0);
    // The screen is 800 high: this is 100, 100 from its top left.
    const HWND top = WinCreateWindow(HWND_DESKTOP, kProbeClass, "Tandrel drag probe", 0, 100, 500,
                                     300, 200, 0, HWND_TOP, 0, nullptr, nullptr);
    WinShowWindow(top, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, top);
    QMSG qmsg{};
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
    {
        WinDispatchMsg(hab, &qmsg);
    }
    WinDestroyWindow(top);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    platform::driver::gtk::Stop();
    return 0;
}
