// The test kit; see TestKit.h.
#include "testing/TestKit.h"

#include "drg/Desktop.h"
#include "driver/Driver.h"
#include "gpi/Surface.h"
#include "platform/codepage.h"
#include "pm/Input.h"
#include "pm/Paint.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testkit
{
namespace
{

namespace headless = platform::driver::headless;

// A point of hwnd in its top-level window; the top-level window 0 when hwnd
// lies in none.
struct TopPoint
{
    HWND top = 0;
    POINTL point{0, 0};
};

TopPoint ToTop(HWND hwnd, LONG x, LONG y)
{
    const HWND top = pm::TopLevelOf(hwnd);
    POINTL point{x, y};
    if (top == 0 || WinMapWindowPoints(hwnd, top, &point, 1) == FALSE)
    {
        return {};
    }
    return TopPoint{top, point};
}

// The character a key types, if it types one.
char32_t CharacterOf(USHORT vk)
{
    switch (vk)
    {
    case VK_SPACE:
        return U' ';
    case VK_NEWLINE:
    case VK_ENTER:
        return U'\r';
    case VK_TAB:
        return U'\t';
    case VK_BACKSPACE:
        return U'\b';
    case VK_ESC:
        return U'\x1B';
    default:
        return 0;
    }
}

// The code points of well-formed UTF-8.
std::vector<char32_t> CodePoints(std::string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1   ? lead
                         : length == 2 ? lead & 0x1Fu
                         : length == 3 ? lead & 0x0Fu
                                       : lead & 0x07u;
        for (std::size_t k = 1; k < length; ++k)
        {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// ---- idleness --------------------------------------------------------------

bool TimerDue(const pm::Queue& queue, pm::Clock::time_point now)
{
    return std::any_of(queue.timers.begin(), queue.timers.end(),
                       [now](const pm::Timer& timer) { return timer.due <= now; });
}

// Nothing for the queue to do; the calling thread's own queue need not be
// asleep.
bool QueueIdle(pm::Queue& queue, bool own)
{
    if (pm::PaintPending(queue))
    {
        return false;
    }
    std::lock_guard lock(queue.mutex);
    if (!queue.alive.load(std::memory_order_acquire))
    {
        return true;
    }
    return queue.sent.empty() && queue.posted.empty() && !TimerDue(queue, pm::Clock::now()) &&
           (own || queue.parked);
}

bool EverythingIdle(const pm::Queue* own)
{
    if (pm::input::Pending() || drg::desktop::Busy())
    {
        return false;
    }
    for (const std::shared_ptr<pm::Queue>& queue : pm::AllQueues())
    {
        if (!QueueIdle(*queue, queue.get() == own))
        {
            return false;
        }
    }
    return true;
}

bool Dispatchable(HAB hab, QMSG& qmsg)
{
    return WinPeekMsg(hab, &qmsg, 0, 0, 0, PM_REMOVE) != FALSE;
}

} // namespace

// ---- input -----------------------------------------------------------------

bool MoveMouse(HWND hwnd, LONG x, LONG y, USHORT kc)
{
    const TopPoint at = ToTop(hwnd, x, y);
    if (at.top == 0)
    {
        return false;
    }
    pm::input::MouseMove(at.top, at.point.x, at.point.y, kc);
    return true;
}

namespace
{

// The pointer moves to the point, then the button goes down or up there.
bool Button(HWND hwnd, LONG x, LONG y, int button, bool down, USHORT kc)
{
    const TopPoint at = ToTop(hwnd, x, y);
    if (at.top == 0 || button < 1 || button > 3)
    {
        return false;
    }
    pm::input::MouseMove(at.top, at.point.x, at.point.y, kc);
    pm::input::MouseButton(at.top, button, down, at.point.x, at.point.y, kc);
    return true;
}

} // namespace

bool PressButton(HWND hwnd, LONG x, LONG y, int button, USHORT kc)
{
    return Button(hwnd, x, y, button, true, kc);
}

bool ReleaseButton(HWND hwnd, LONG x, LONG y, int button, USHORT kc)
{
    return Button(hwnd, x, y, button, false, kc);
}

bool Click(HWND hwnd, LONG x, LONG y, int button, USHORT kc)
{
    return PressButton(hwnd, x, y, button, kc) && ReleaseButton(hwnd, x, y, button, kc);
}

bool DoubleClick(HWND hwnd, LONG x, LONG y, int button, USHORT kc)
{
    return Click(hwnd, x, y, button, kc) && Click(hwnd, x, y, button, kc);
}

bool Wheel(HWND hwnd, LONG x, LONG y, LONG notches, bool horizontal, USHORT kc)
{
    const TopPoint at = ToTop(hwnd, x, y);
    if (at.top == 0)
    {
        return false;
    }
    pm::input::MouseMove(at.top, at.point.x, at.point.y, kc);
    pm::input::MouseWheel(at.top, at.point.x, at.point.y, notches, horizontal, kc);
    return true;
}

void KeyDown(USHORT vk, USHORT kcShift)
{
    pm::input::Key(kcShift, vk, CharacterOf(vk), 0);
}

void KeyUp(USHORT vk, USHORT kcShift)
{
    pm::input::Key(static_cast<USHORT>(kcShift | KC_KEYUP), vk, CharacterOf(vk), 0);
}

void Key(USHORT vk, USHORT kcShift)
{
    KeyDown(vk, kcShift);
    KeyUp(vk, kcShift);
}

void KeyChar(char32_t character, USHORT kcShift)
{
    pm::input::Key(kcShift, 0, character, 0);
    pm::input::Key(static_cast<USHORT>(kcShift | KC_KEYUP), 0, character, 0);
}

bool Type(const char* utf8)
{
    if (utf8 == nullptr || !IsValidUtf8(utf8))
    {
        return false;
    }
    for (char32_t character : CodePoints(utf8))
    {
        if (character == U'\n')
        {
            Key(VK_NEWLINE);
        }
        else if (character == U'\t')
        {
            Key(VK_TAB);
        }
        else
        {
            KeyChar(character);
        }
    }
    return true;
}

// ---- waiting ---------------------------------------------------------------

int Pump(HAB hab)
{
    int dispatched = 0;
    QMSG qmsg{};
    while (Dispatchable(hab, qmsg))
    {
        if (qmsg.msg == WM_QUIT)
        {
            WinPostMsg(0, WM_QUIT, qmsg.mp1, qmsg.mp2);
            break;
        }
        WinDispatchMsg(hab, &qmsg);
        ++dispatched;
    }
    return dispatched;
}

bool WaitIdle(unsigned timeoutMs)
{
    const auto deadline = pm::Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::shared_ptr<pm::Queue> own = pm::CurrentQueue();
    int quietChecks = 0;
    for (;;)
    {
        if (own)
        {
            Pump(own->hab);
        }
        quietChecks = EverythingIdle(own.get()) ? quietChecks + 1 : 0;
        if (quietChecks >= 2)
        {
            return true;
        }
        if (pm::Clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- answers ---------------------------------------------------------------

namespace
{

using BoxAnswer = std::function<USHORT(const MessageBoxShown&)>;
using ModalAnswer = std::function<void(HWND dialog, ULONG msgf)>;

// The kit's standing answers and the message boxes seen; the headless
// driver's standing answer hands each modal loop to the one that fits.
struct Answers
{
    std::mutex mutex;
    ModalAnswer modal;
    BoxAnswer boxes;
    std::vector<MessageBoxShown> shown;
};

Answers& KitAnswers()
{
    static auto* answers = new Answers;
    return *answers;
}

void RecordBox(const MessageBoxShown& box)
{
    Answers& answers = KitAnswers();
    std::lock_guard lock(answers.mutex);
    answers.shown.push_back(box);
}

const bool kRecordingBoxes = (pm::msgbox::SetObserver(RecordBox), true);

std::optional<MessageBoxShown> ShownBox(HWND frame)
{
    Answers& answers = KitAnswers();
    std::lock_guard lock(answers.mutex);
    for (auto it = answers.shown.rbegin(); it != answers.shown.rend(); ++it)
    {
        if (it->hwnd == frame)
        {
            return *it;
        }
    }
    return std::nullopt;
}

void AnswerBox(HWND frame, const BoxAnswer& answer)
{
    const std::optional<MessageBoxShown> box = ShownBox(frame);
    const USHORT id = box ? answer(*box) : 0;
    if (id == 0)
    {
        return;
    }
    const bool offered =
        std::find(box->buttons.begin(), box->buttons.end(), id) != box->buttons.end();
    const HWND button = WinWindowFromID(WinWindowFromID(frame, FID_CLIENT), id);
    RECTL rect{};
    if (!offered || button == 0 || WinQueryWindowRect(button, &rect) == FALSE)
    {
        WinDismissDlg(frame, MBID_ERROR);
        return;
    }
    Click(button, rect.xRight / 2, rect.yTop / 2);
}

void AnswerLoop(HWND hwnd, ULONG msgf)
{
    ModalAnswer modal;
    BoxAnswer boxes;
    {
        Answers& answers = KitAnswers();
        std::lock_guard lock(answers.mutex);
        modal = answers.modal;
        boxes = answers.boxes;
    }
    if (msgf == MSGF_MESSAGEBOX && boxes)
    {
        AnswerBox(hwnd, boxes);
    }
    else if (modal)
    {
        modal(hwnd, msgf);
    }
}

// Called with the kit's lock held.
void InstallAnswers(const Answers& answers)
{
    headless::SetModalAnswer(answers.modal || answers.boxes ? AnswerLoop : ModalAnswer());
}

} // namespace

void AnswerModal(std::function<void(HWND dialog, ULONG msgf)> answer)
{
    Answers& answers = KitAnswers();
    std::lock_guard lock(answers.mutex);
    answers.modal = std::move(answer);
    InstallAnswers(answers);
}

void AnswerMessageBoxes(std::function<USHORT(const MessageBoxShown&)> answer)
{
    Answers& answers = KitAnswers();
    std::lock_guard lock(answers.mutex);
    answers.boxes = std::move(answer);
    InstallAnswers(answers);
}

std::vector<MessageBoxShown> MessageBoxesShown()
{
    Answers& answers = KitAnswers();
    std::lock_guard lock(answers.mutex);
    return answers.shown;
}

void ForgetMessageBoxes()
{
    Answers& answers = KitAnswers();
    std::lock_guard lock(answers.mutex);
    answers.shown.clear();
}

void DismissNextDialog(USHORT result)
{
    headless::QueueModalAnswer(
        [result](HWND dialog, ULONG) {
            WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(result),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        });
}

void AnswerFileDialog(std::optional<std::string> nativePath)
{
    headless::QueueFileAnswer(std::move(nativePath));
}

void ClearAnswers()
{
    ModalAnswer modal;
    BoxAnswer boxes;
    {
        Answers& answers = KitAnswers();
        std::lock_guard lock(answers.mutex);
        modal = std::exchange(answers.modal, {});
        boxes = std::exchange(answers.boxes, {});
    }
    // The answers' captures are released outside the lock.
    headless::ClearAnswers();
}

// ---- what the desktop shows ------------------------------------------------

std::optional<headless::NativeRecord> Native(HWND hwndTop)
{
    return headless::Native(hwndTop);
}

std::optional<std::string> NativeTitle(HWND hwndTop)
{
    std::optional<headless::NativeRecord> record = headless::Native(hwndTop);
    return record ? std::optional<std::string>(record->title) : std::nullopt;
}

bool NativeVisible(HWND hwndTop)
{
    std::optional<headless::NativeRecord> record = headless::Native(hwndTop);
    return record && record->visible;
}

std::optional<RECTL> NativeRect(HWND hwndTop)
{
    std::optional<headless::NativeRecord> record = headless::Native(hwndTop);
    return record ? std::optional<RECTL>(record->rect) : std::nullopt;
}

headless::BeepRecord Beeps()
{
    return headless::Beeps();
}

std::optional<std::string> ClipboardText()
{
    return platform::driver::Current().ClipboardText();
}

void SetClipboardText(const std::string& text)
{
    platform::driver::Current().SetClipboardText(text);
}

// ---- pictures --------------------------------------------------------------

// ---- drag and drop ---------------------------------------------------------

namespace
{

// Starts a report with the function that takes its answer, then waits for
// the answer, serving the calling thread's queue.
std::optional<DragOp>
AwaitDragAnswer(const std::function<void(std::function<void(DragOp)>)>& report)
{
    struct Box
    {
        std::mutex mutex;
        std::optional<DragOp> op;
    };
    auto box = std::make_shared<Box>();
    report(
        [box](DragOp op)
        {
            std::lock_guard lock(box->mutex);
            box->op = op;
        });
    const auto deadline = pm::Clock::now() + std::chrono::seconds(5);
    const std::shared_ptr<pm::Queue> own = pm::CurrentQueue();
    for (;;)
    {
        if (own)
        {
            Pump(own->hab);
        }
        {
            std::lock_guard lock(box->mutex);
            if (box->op)
            {
                return box->op;
            }
        }
        if (pm::Clock::now() >= deadline)
        {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

namespace
{

using DesktopDragCall = void (*)(HWND, LONG, LONG, const platform::driver::DragOffer&,
                                 std::function<void(DragOp)>);

// The desktop's offer of the files at (x, y) of hwnd, answered by the window there.
std::optional<DragOp> OfferFiles(DesktopDragCall call, HWND hwnd, LONG x, LONG y,
                                 const std::vector<std::string>& nativePaths, unsigned ops,
                                 DragOp suggested)
{
    const TopPoint at = ToTop(hwnd, x, y);
    if (at.top == 0)
    {
        return std::nullopt;
    }
    const platform::driver::DragOffer offer{nativePaths, ops, suggested};
    return AwaitDragAnswer([&](std::function<void(DragOp)> answer)
                           { call(at.top, at.point.x, at.point.y, offer, std::move(answer)); });
}

} // namespace

std::optional<DragOp> DragFilesOver(HWND hwnd, LONG x, LONG y,
                                    const std::vector<std::string>& nativePaths, unsigned ops,
                                    DragOp suggested)
{
    return OfferFiles(drg::desktop::DragOver, hwnd, x, y, nativePaths, ops, suggested);
}

std::optional<DragOp> DropFiles(HWND hwnd, LONG x, LONG y,
                                const std::vector<std::string>& nativePaths, unsigned ops,
                                DragOp suggested)
{
    return OfferFiles(drg::desktop::Drop, hwnd, x, y, nativePaths, ops, suggested);
}

bool DragFilesLeave(HWND hwnd)
{
    const HWND top = pm::TopLevelOf(hwnd);
    if (top == 0)
    {
        return false;
    }
    drg::desktop::DragLeave(top);
    return true;
}

bool AnswerNextDragWithDrop(HWND hwnd, LONG x, LONG y)
{
    const TopPoint at = ToTop(hwnd, x, y);
    if (at.top == 0)
    {
        return false;
    }
    headless::QueueDragAnswer(headless::DragAnswer{at.top, at.point, DragOp::None, {}});
    return true;
}

void AnswerNextDragOutside(DragOp op, std::vector<bool> succeeded)
{
    headless::QueueDragAnswer(headless::DragAnswer{0, POINTL{0, 0}, op, std::move(succeeded)});
}

std::vector<headless::DragStart> DragsStarted()
{
    return headless::DragsStarted();
}

bool SavePicture(HWND hwnd, const std::string& path)
{
    const HWND top = pm::TopLevelOf(hwnd);
    if (top == 0 || WinUpdateWindow(top) == FALSE)
    {
        return false;
    }
    std::shared_ptr<platform::gpi::Surface> surface = pm::BackingSurface(top);
    RECTL own{};
    if (!surface || WinQueryWindowRect(hwnd, &own) == FALSE)
    {
        return false;
    }
    POINTL corners[2] = {{own.xLeft, own.yBottom}, {own.xRight, own.yTop}};
    if (WinMapWindowPoints(hwnd, top, corners, 2) == FALSE)
    {
        return false;
    }
    const RECTL area{std::max<LONG>(corners[0].x, 0), std::max<LONG>(corners[0].y, 0),
                     std::min(corners[1].x, surface->Width()),
                     std::min(corners[1].y, surface->Height())};
    if (area.xLeft >= area.xRight || area.yBottom >= area.yTop)
    {
        return false;
    }
    const int scale = surface->Scale();
    const int width = static_cast<int>(area.xRight - area.xLeft) * scale;
    const int height = static_cast<int>(area.yTop - area.yBottom) * scale;
    const int firstRow = static_cast<int>(surface->Height() - area.yTop) * scale;
    const int firstColumn = static_cast<int>(area.xLeft) * scale;
    cairo_surface_flush(surface->Cairo());
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(picture);
        return false;
    }
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int row = 0; row < height; ++row)
    {
        std::memcpy(data + std::ptrdiff_t(row) * stride, surface->Row(firstRow + row) + firstColumn,
                    std::size_t(width) * sizeof(ULONG));
    }
    cairo_surface_mark_dirty(picture);
    const bool written = cairo_surface_write_to_png(picture, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(picture);
    return written;
}

} // namespace testkit
