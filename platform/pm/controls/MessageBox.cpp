// The message box: a dialog of the window system made for each
// WinMessageBox. Its frame (a WC_FRAME whose window id is the caller's
// idWindow) holds one content window of a class of its own, which draws the
// icon and the text and holds the push buttons; the frame's procedure is a
// dialog procedure over WinDefDlgProc, so the keyboard works as in every
// dialog, and the buttons' ids are the MBID_ values the box answers.
#include "pm/controls/MessageBox.h"

#include "driver/Driver.h"
#include "platform/codepage.h"
#include "platform/controls.h"
#include "pm/WindowManager.h"
#include "pm/controls/Frame.h"
#include "pm/controls/Look.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm::msgbox
{
namespace
{

constexpr PCSZ kContentClass = "#MessageBoxContent";
constexpr PCSZ kDefaultCaption = "Error";

// ---- what a style asks for -------------------------------------------------

struct ButtonSpec
{
    USHORT id;
    PCSZ text;
};

constexpr ButtonSpec kOk{MBID_OK, "OK"};
constexpr ButtonSpec kCancel{MBID_CANCEL, "Cancel"};
constexpr ButtonSpec kAbort{MBID_ABORT, "~Abort"};
constexpr ButtonSpec kRetry{MBID_RETRY, "~Retry"};
constexpr ButtonSpec kIgnore{MBID_IGNORE, "~Ignore"};
constexpr ButtonSpec kYes{MBID_YES, "~Yes"};
constexpr ButtonSpec kNo{MBID_NO, "~No"};
constexpr ButtonSpec kEnter{MBID_ENTER, "~Enter"};
constexpr ButtonSpec kHelp{MBID_HELP, "Help"};

// The buttons of each MB_ button set, indexed by the set.
const std::array<std::vector<ButtonSpec>, MB_ENTERCANCEL + 1>& ButtonSets()
{
    static const std::array<std::vector<ButtonSpec>, MB_ENTERCANCEL + 1> sets{{
        {kOk},                     // MB_OK
        {kOk, kCancel},            // MB_OKCANCEL
        {kRetry, kCancel},         // MB_RETRYCANCEL
        {kAbort, kRetry, kIgnore}, // MB_ABORTRETRYIGNORE
        {kYes, kNo},               // MB_YESNO
        {kYes, kNo, kCancel},      // MB_YESNOCANCEL
        {kCancel},                 // MB_CANCEL
        {kEnter},                  // MB_ENTER
        {kEnter, kCancel},         // MB_ENTERCANCEL
    }};
    return sets;
}

struct Design
{
    std::vector<ButtonSpec> buttons; // left to right; Help last
    USHORT defaultButton = 0;
    LONG icon = 0; // SPTR_ of the icon; 0: none
};

std::optional<LONG> IconOf(ULONG style)
{
    switch (style & MB_ICONMASK)
    {
    case MB_NOICON:
        return 0;
    case MB_ICONQUESTION:
        return SPTR_ICONQUESTION;
    case MB_WARNING:
        return SPTR_ICONWARNING;
    case MB_INFORMATION:
        return SPTR_ICONINFORMATION;
    case MB_ERROR:
        return SPTR_ICONERROR;
    default:
        return std::nullopt;
    }
}

// Nothing for a style that names no button set, icon or default button.
std::optional<Design> DesignOf(ULONG style)
{
    const ULONG set = style & MB_BUTTONMASK;
    const ULONG defaultIndex = (style & (MB_DEFBUTTON2 | MB_DEFBUTTON3)) >> 8;
    const std::optional<LONG> icon = IconOf(style);
    if (set > MB_ENTERCANCEL || defaultIndex > 2 || !icon)
    {
        return std::nullopt;
    }
    Design design;
    design.buttons = ButtonSets()[set];
    design.icon = *icon;
    // A default beyond the set's buttons falls back on the first.
    design.defaultButton =
        design.buttons[defaultIndex < design.buttons.size() ? defaultIndex : 0].id;
    if ((style & MB_HELP) != 0)
    {
        design.buttons.push_back(kHelp);
    }
    return design;
}

// ---- layout ----------------------------------------------------------------
//
// Logical pixels. The message (icon and text) sits on the window colour, the
// buttons on a band of the dialog colour below it, right-aligned.

constexpr LONG kMinWidth = 240;
constexpr LONG kMaxWidth = 480;
constexpr LONG kMargin = 16;        // around the message
constexpr LONG kIconSize = 32;      // the icon size of WinDrawPointer
constexpr LONG kIconGap = 14;       // between the icon and the text
constexpr LONG kLineGap = 2;        // between two lines of text
constexpr LONG kBandPadding = 10;   // above and below the buttons
constexpr LONG kButtonMargin = 12;  // right of the last button
constexpr LONG kButtonGap = 8;      // between two buttons
constexpr LONG kButtonPadding = 14; // either side of a button's text
constexpr LONG kMinButtonWidth = 76;
constexpr LONG kButtonExtraHeight = 12; // a button's height above its font's

struct Layout
{
    LONG cx = 0;
    LONG cy = 0;
    LONG bandHeight = 0;
    POINTL icon{0, 0}; // lower-left corner; with no icon, unused
    RECTL text{};      // the text's box
    std::vector<std::string> lines;
    LONG lineHeight = 0;
    std::vector<RECTL> buttons; // as Design::buttons
};

// A screen presentation space with the box's font, for measuring.
class MeasuringSpace
{
public:
    MeasuringSpace() : hps_(WinGetScreenPS(HWND_DESKTOP))
    {
        if (hps_ != 0)
        {
            GpiSetFontNameSize(hps_, look::kSystemFont);
        }
    }
    ~MeasuringSpace()
    {
        if (hps_ != 0)
        {
            WinReleasePS(hps_);
        }
    }
    MeasuringSpace(const MeasuringSpace&) = delete;
    MeasuringSpace& operator=(const MeasuringSpace&) = delete;

    HPS Get() const { return hps_; }

private:
    HPS hps_;
};

// The width of one line, mnemonic marks left out.
LONG LineWidth(HPS hps, std::string_view line, ULONG flags)
{
    RECTL box{0, 0, 1 << 20, 1 << 10};
    WinDrawText(hps, LONG(line.size()), line.data(), &box, 0, 0, flags | DT_QUERYEXTENT);
    return box.xRight - box.xLeft;
}

// The longest start of a word that fits the width; at least its first
// character.
std::size_t LongestFit(HPS hps, std::string_view word, LONG width)
{
    std::size_t fits = 0;
    std::size_t low = 0;
    std::size_t high = word.size();
    while (low < high)
    {
        const std::size_t middle = CutAtCharacter(word, low + (high - low + 1) / 2);
        if (middle <= low)
        {
            break;
        }
        if (LineWidth(hps, word.substr(0, middle), 0) <= width)
        {
            fits = low = middle;
        }
        else
        {
            high = middle - 1;
        }
    }
    if (fits == 0)
    {
        fits = 1;
        while (fits < word.size() && (static_cast<unsigned char>(word[fits]) & 0xC0) == 0x80)
        {
            ++fits;
        }
    }
    return std::min(fits, word.size());
}

std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    {
        line.remove_suffix(1);
    }
    return line;
}

// The lines of the text at a width: broken where WinDrawText breaks them
// (line ends, spaces), and a word wider than the line (a long path) where it
// reaches the edge.
std::vector<std::string> BreakLines(HPS hps, std::string_view text, LONG width)
{
    std::vector<std::string> lines;
    while (!text.empty())
    {
        RECTL box{0, 0, width, 1 << 10};
        const LONG used = WinDrawText(hps, LONG(text.size()), text.data(), &box, 0, 0,
                                      DT_WORDBREAK | DT_QUERYEXTENT);
        if (used <= 0)
        {
            break;
        }
        std::size_t taken = std::min(text.size(), std::size_t(used));
        std::string_view line = WithoutLineEnd(text.substr(0, taken));
        if (box.xRight - box.xLeft > width)
        {
            taken = LongestFit(hps, line, width);
            line = line.substr(0, taken);
        }
        lines.emplace_back(line);
        text.remove_prefix(taken);
    }
    return lines;
}

LONG WidestParagraph(HPS hps, std::string_view text)
{
    LONG widest = 0;
    while (!text.empty())
    {
        const std::size_t end = std::min(text.find('\n'), text.size());
        widest = std::max(widest, LineWidth(hps, text.substr(0, end), 0));
        text.remove_prefix(std::min(text.size(), end + 1));
    }
    return widest;
}

Layout Arrange(std::string_view text, bool icon, const std::vector<ButtonSpec>& buttons)
{
    MeasuringSpace space;
    const HPS hps = space.Get();
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof(metrics), &metrics);
    Layout layout;
    layout.lineHeight = metrics.lMaxBaselineExt + kLineGap;

    // The buttons: all as wide as the widest needs.
    LONG buttonWidth = kMinButtonWidth;
    for (const ButtonSpec& button : buttons)
    {
        buttonWidth =
            std::max(buttonWidth, LineWidth(hps, button.text, DT_MNEMONIC) + 2 * kButtonPadding);
    }
    const LONG buttonHeight = metrics.lMaxBaselineExt + kButtonExtraHeight;
    const auto count = static_cast<LONG>(buttons.size());
    const LONG rowWidth = count * buttonWidth + (count - 1) * kButtonGap;

    // The text: as wide as its widest paragraph, within the box's limits.
    const LONG textLeft = kMargin + (icon ? kIconSize + kIconGap : 0);
    const LONG wrapWidth =
        std::clamp(WidestParagraph(hps, text), LONG(1), kMaxWidth - textLeft - kMargin);
    layout.lines = BreakLines(hps, text, wrapWidth);
    LONG usedWidth = 0;
    for (const std::string& line : layout.lines)
    {
        usedWidth = std::max(usedWidth, LineWidth(hps, line, 0));
    }
    const auto lines = static_cast<LONG>(layout.lines.size());
    const LONG textHeight = lines * layout.lineHeight - (lines > 0 ? kLineGap : 0);
    const LONG messageHeight = std::max(textHeight, icon ? kIconSize : 0);

    layout.cx =
        std::max({kMinWidth, textLeft + usedWidth + kMargin, rowWidth + kButtonMargin + kMargin});
    layout.cx = std::min(layout.cx, std::max(kMaxWidth, rowWidth + 2 * kButtonMargin));
    layout.bandHeight = buttonHeight + 2 * kBandPadding;
    layout.cy = layout.bandHeight + 2 * kMargin + messageHeight;

    const LONG messageTop = layout.cy - kMargin;
    layout.icon = POINTL{kMargin, messageTop - (messageHeight + kIconSize) / 2};
    // Text shorter than the icon stands beside its middle.
    const LONG textTop = messageTop - (messageHeight - textHeight) / 2;
    layout.text = RECTL{textLeft, textTop - textHeight, textLeft + wrapWidth, textTop};

    LONG x = layout.cx - kButtonMargin - rowWidth;
    for (LONG i = 0; i < count; ++i)
    {
        layout.buttons.push_back(
            RECTL{x, kBandPadding, x + buttonWidth, kBandPadding + buttonHeight});
        x += buttonWidth + kButtonGap;
    }
    return layout;
}

// ---- the box ---------------------------------------------------------------

// What the content window draws; it lives on WinMessageBox's stack.
struct Content
{
    std::string text;
    HPOINTER icon = 0;
    Layout layout;
};

constexpr LONG kWordContent = 0; // the Content
constexpr ULONG kContentWindowData = sizeof(void*);

void PaintContent(HWND hwnd)
{
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    if (hps == 0)
    {
        return;
    }
    look::PrepareSpace(hps, hwnd);
    const auto* content = static_cast<const Content*>(WinQueryWindowPtr(hwnd, kWordContent));
    RECTL all{};
    WinQueryWindowRect(hwnd, &all);
    const LONG band = content != nullptr ? content->layout.bandHeight : 0;
    const LONG dialog = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    const RECTL message{all.xLeft, band, all.xRight, all.yTop};
    const RECTL buttons{all.xLeft, all.yBottom, all.xRight, band};
    const RECTL rule{all.xLeft, band - 1, all.xRight, band};
    WinFillRect(hps, &message, WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0));
    WinFillRect(hps, &buttons, dialog);
    WinFillRect(hps, &rule,
                look::Mix(dialog, WinQuerySysColor(HWND_DESKTOP, SYSCLR_BORDER, 0), 50));
    if (content != nullptr)
    {
        const Layout& layout = content->layout;
        if (content->icon != 0)
        {
            WinDrawPointer(hps, layout.icon.x, layout.icon.y, content->icon, DP_NORMAL);
        }
        const LONG ink =
            look::PresColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT);
        RECTL line = layout.text;
        for (const std::string& text : layout.lines)
        {
            line.yBottom = line.yTop - layout.lineHeight;
            WinDrawText(hps, LONG(text.size()), text.data(), &line, ink, 0, DT_LEFT | DT_TOP);
            line.yTop -= layout.lineHeight;
        }
    }
    WinEndPaint(hps);
}

MRESULT ContentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_PAINT:
        PaintContent(hwnd);
        return nullptr;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(TRUE);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void RegisterContentClass()
{
    static std::once_flag once;
    std::call_once(once,
                   [] { RegisterSystemClass(kContentClass, ContentProc, 0, kContentWindowData); });
}

HWND ContentOf(HWND frame)
{
    return WinWindowFromID(frame, FID_CLIENT);
}

// The box's button with the id; 0 when it has none.
HWND ButtonOf(HWND frame, USHORT id)
{
    const HWND content = ContentOf(frame);
    return content != 0 && id != FID_CLIENT ? WinWindowFromID(content, id) : 0;
}

std::vector<HWND> Buttons(HWND frame)
{
    std::vector<HWND> buttons;
    const HWND content = ContentOf(frame);
    if (content == 0)
    {
        return buttons;
    }
    const HENUM henum = WinBeginEnumWindows(content);
    for (HWND hwnd = WinGetNextWindow(henum); hwnd != 0; hwnd = WinGetNextWindow(henum))
    {
        buttons.push_back(hwnd);
    }
    WinEndEnumWindows(henum);
    return buttons;
}

// The default emphasis follows the focus from button to button, so Enter
// presses the button the user moved to.
void DefaultFollowsFocus(HWND frame)
{
    const HWND focus = WinQueryFocus(HWND_DESKTOP);
    const std::vector<HWND> buttons = Buttons(frame);
    if (std::find(buttons.begin(), buttons.end(), focus) == buttons.end())
    {
        return;
    }
    for (HWND button : buttons)
    {
        WinSendMsg(button, BM_SETDEFAULT, MPFROMSHORT(button == focus ? TRUE : FALSE), nullptr);
    }
}

// The help of the box is the help for its window id, asked of its owner.
MRESULT PassHelpOn(HWND frame, MPARAM mp2)
{
    const MPARAM id = MPFROMSHORT(WinQueryWindowUShort(frame, QWS_ID));
    const HWND owner = WinQueryWindow(frame, QW_OWNER);
    if (owner != 0)
    {
        return WinSendMsg(owner, WM_HELP, id, mp2);
    }
    return WinDefDlgProc(frame, WM_HELP, id, mp2);
}

MRESULT BoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_COMMAND:
        // Esc and the close button ask for DID_CANCEL, which only a box with
        // a Cancel button answers.
        if (SHORT1FROMMP(mp1) == DID_CANCEL && SHORT1FROMMP(mp2) == CMDSRC_OTHER &&
            ButtonOf(hwnd, MBID_CANCEL) == 0)
        {
            return nullptr;
        }
        break;
    case WM_HELP:
        return PassHelpOn(hwnd, mp2);
    case WM_CHAR:
    {
        const MRESULT result = WinDefDlgProc(hwnd, msg, mp1, mp2);
        DefaultFollowsFocus(hwnd);
        return result;
    }
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// ---- placing and running ---------------------------------------------------

// The lower-left corner that centres a box of the size on the owner (or on
// the parent), kept inside the parent.
POINTL CentredPosition(HWND parent, HWND ownerTop, LONG cx, LONG cy)
{
    RECTL area{};
    WinQueryWindowRect(parent, &area);
    POINTL centre{(area.xLeft + area.xRight) / 2, (area.yBottom + area.yTop) / 2};
    if (ownerTop != 0 && WinIsWindowVisible(ownerTop) &&
        (WinQueryWindowULong(ownerTop, QWL_STYLE) & WS_MINIMIZED) == 0)
    {
        RECTL owner{};
        WinQueryWindowRect(ownerTop, &owner);
        centre = POINTL{(owner.xLeft + owner.xRight) / 2, (owner.yBottom + owner.yTop) / 2};
        WinMapWindowPoints(ownerTop, parent, &centre, 1);
    }
    const LONG x =
        std::clamp(centre.x - cx / 2, area.xLeft, std::max(area.xLeft, area.xRight - cx));
    const LONG y =
        std::clamp(centre.y - cy / 2, area.yBottom, std::max(area.yBottom, area.yTop - cy));
    return POINTL{x, y};
}

// The box shows the system's font and colours whatever its owner has set,
// which it would otherwise inherit.
std::vector<BYTE> SystemLook()
{
    auto colour = [](ULONG id, LONG index)
    {
        std::vector<BYTE> value(sizeof(index));
        std::memcpy(value.data(), &index, sizeof(index));
        return std::pair<ULONG, std::vector<BYTE>>(id, std::move(value));
    };
    const PCSZ font = look::kSystemFont;
    return PresParamBlock({
        {PP_FONTNAMESIZE, std::vector<BYTE>(font, font + std::strlen(font) + 1)},
        colour(PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT),
        colour(PP_BACKGROUNDCOLORINDEX, SYSCLR_DIALOGBACKGROUND),
        colour(PP_DISABLEDFOREGROUNDCOLORINDEX, SYSCLR_DISABLEDTEXT),
        colour(PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK),
    });
}

// The frame with its content and buttons, hidden; 0 when it cannot be made.
HWND Build(HWND parent, HWND ownerTop, const char* caption, ULONG id, bool canCancel,
           const Design& design, Content& content)
{
    const Layout& layout = content.layout;
    const POINTL at = CentredPosition(parent, ownerTop, layout.cx, layout.cy);
    ULONG frameFlags = FCF_TITLEBAR | FCF_DLGBORDER | (canCancel ? FCF_SYSMENU : 0);
    std::vector<BYTE> presParams = SystemLook();
    const HWND frame =
        WinCreateWindow(parent, WC_FRAME, caption, FS_DLGBORDER, at.x, at.y, layout.cx, layout.cy,
                        ownerTop, HWND_TOP, id, &frameFlags, presParams.data());
    if (frame == 0)
    {
        return 0;
    }
    frame::MarkDialog(frame);
    WinSubclassWindow(frame, BoxProc);
    const HWND client =
        WinCreateWindow(frame, kContentClass, nullptr, WS_VISIBLE, 0, 0, layout.cx, layout.cy,
                        frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (client == 0)
    {
        WinDestroyWindow(frame);
        return 0;
    }
    WinSetWindowPtr(client, kWordContent, &content);
    for (std::size_t i = 0; i < design.buttons.size(); ++i)
    {
        const ButtonSpec& spec = design.buttons[i];
        const RECTL& r = layout.buttons[i];
        ULONG style = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
        style |= spec.id == design.defaultButton ? BS_DEFAULT : 0;
        style |= spec.id == MBID_HELP ? BS_HELP | BS_NOPOINTERFOCUS : 0;
        if (WinCreateWindow(client, WC_BUTTON, spec.text, style, r.xLeft, r.yBottom,
                            r.xRight - r.xLeft, r.yTop - r.yBottom, frame, HWND_BOTTOM, spec.id,
                            nullptr, nullptr) == 0)
        {
            WinDestroyWindow(frame);
            return 0;
        }
    }
    return frame;
}

bool BoxIsOver(void* context)
{
    const HWND frame = *static_cast<const HWND*>(context);
    return WinIsWindow(0, frame) == FALSE ||
           (WinQueryWindowUShort(frame, QWS_FLAGS) & FF_DLGDISMISSED) != 0;
}

// The owner's top-level window is disabled while the box shows; 0 when there
// is nothing to disable.
HWND DisableOwner(HWND ownerTop, HWND frame)
{
    if (ownerTop == 0 || ownerTop == frame || !WinIsWindowEnabled(ownerTop))
    {
        return 0;
    }
    WinEnableWindow(ownerTop, FALSE);
    return ownerTop;
}

// The owner comes back enabled and, when the box had the activation, active.
void EnableOwner(HWND disabled, HWND frame)
{
    if (disabled == 0 || !WinIsWindow(0, disabled))
    {
        return;
    }
    WinEnableWindow(disabled, TRUE);
    const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
    if ((active == 0 || active == frame) && WinIsWindowVisible(disabled))
    {
        WinSetActiveWindow(HWND_DESKTOP, disabled);
    }
}

std::atomic<Observer> gObserver{nullptr};

void Tell(HWND frame, HWND owner, const Content& content, const char* caption, ULONG style,
          ULONG id, const Design& design)
{
    const Observer observer = gObserver.load();
    if (observer == nullptr)
    {
        return;
    }
    Shown shown{frame, owner, content.text, caption, style, id, {}, design.defaultButton};
    for (const ButtonSpec& button : design.buttons)
    {
        shown.buttons.push_back(button.id);
    }
    observer(shown);
}

ULONG Run(HAB hab, HWND frame, HWND ownerTop, USHORT defaultButton)
{
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, ButtonOf(frame, defaultButton));
    const HWND disabled = DisableOwner(ownerTop, frame);
    platform::driver::Current().ModalStarted(frame, MSGF_MESSAGEBOX);
    HWND context = frame;
    const bool ended = RunModalLoop(hab, MSGF_MESSAGEBOX, BoxIsOver, &context);
    ULONG result = MBID_CANCEL; // a WM_QUIT ended it
    if (ended)
    {
        result = WinIsWindow(0, frame) ? WinQueryWindowUShort(frame, QWS_RESULT) : MBID_ERROR;
    }
    if (WinIsWindow(0, frame))
    {
        WinShowWindow(frame, FALSE);
    }
    EnableOwner(disabled, frame);
    WinDestroyWindow(frame);
    return result;
}

// The window that stands for a handle the caller gave: the desktop for 0
// and HWND_DESKTOP, none for a stale handle.
std::optional<HWND> Resolved(HWND hwnd)
{
    if (hwnd == 0 || hwnd == HWND_DESKTOP)
    {
        return DesktopHandle();
    }
    std::shared_ptr<Window> window = FindWindow(hwnd);
    return window ? std::optional<HWND>(window->handle) : std::nullopt;
}

} // namespace

void SetObserver(Observer observer)
{
    gObserver.store(observer);
}

} // namespace pm::msgbox

using namespace pm::msgbox;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle)
{
    std::shared_ptr<pm::Queue> queue = pm::CurrentQueue();
    if (!queue)
    {
        pm::SetError(PMERR_NO_MSG_QUEUE);
        return MBID_ERROR;
    }
    const std::optional<Design> design = DesignOf(flStyle);
    if (!design)
    {
        pm::SetError(PMERR_INVALID_FLAG);
        return MBID_ERROR;
    }
    const std::optional<HWND> parent = Resolved(hwndParent);
    const std::optional<HWND> owner = Resolved(hwndOwner);
    if (!parent || !owner || *parent == pm::ObjectHandle())
    {
        pm::SetError(PMERR_INVALID_HWND);
        return MBID_ERROR;
    }
    const HWND ownerTop = *owner != pm::DesktopHandle() ? pm::TopLevelOf(*owner) : 0;
    RegisterContentClass();

    Content content;
    content.text = pszText != nullptr ? pszText : "";
    content.icon = design->icon != 0 ? WinQuerySysPointer(HWND_DESKTOP, design->icon, FALSE) : 0;
    content.layout = Arrange(content.text, content.icon != 0, design->buttons);
    const char* caption = pszCaption != nullptr ? pszCaption : kDefaultCaption;
    const bool canCancel = std::any_of(design->buttons.begin(), design->buttons.end(),
                                       [](const ButtonSpec& b) { return b.id == MBID_CANCEL; });
    const HWND frame = Build(*parent, ownerTop, caption, idWindow, canCancel, *design, content);
    if (frame == 0)
    {
        return MBID_ERROR;
    }
    Tell(frame, *owner != pm::DesktopHandle() ? *owner : 0, content, caption, flStyle, idWindow,
         *design);
    return Run(queue->hab, frame, ownerTop, design->defaultButton);
}
