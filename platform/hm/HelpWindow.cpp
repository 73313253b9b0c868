// The help window: a top-level frame whose client shows one panel, its title
// as a heading and its paragraphs and list items flowed into the width,
// scrolled by the wheel and the keys. Esc and closing the window hide it;
// the help instance that made it destroys it.
#include "hm/HelpManager.h"
#include "pm/WindowManager.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string_view>

namespace hm
{
namespace
{

constexpr PCSZ kClientClass = "#HelpText";
constexpr LONG kWidth = 480;
constexpr LONG kHeight = 360;
constexpr LONG kGap = 8; // between the help window and the window it is placed beside
constexpr LONG kMargin = 16;
constexpr LONG kBulletIndent = 6;
constexpr LONG kItemIndent = 20;
constexpr LONG kLeading = 3;
constexpr LONG kWheelLines = 3;
constexpr LONG kScrollBarWidth = 4;
constexpr LONG kRuleColor = 0xD8D4B8;
constexpr LONG kScrollBarColor = 0xB4B09A;
constexpr PCSZ kTextFont = "10.Helv";
constexpr PCSZ kHeadingFont = "13.Helv Bold";
constexpr std::string_view kBullet = "\xE2\x80\xA2";
constexpr std::string_view kListItem = "- ";

struct Block
{
    std::string text;
    bool item = false;
    bool gapBefore = false; // an empty line came before it
};

struct View
{
    std::string heading;
    std::vector<Block> blocks;
    LONG scroll = 0;        // pixels of the text above the window's top
    LONG contentHeight = 0; // as the last layout found it
    LONG lineHeight = 16;
};

View* ViewOf(HWND hwnd)
{
    return static_cast<View*>(WinQueryWindowPtr(hwnd, QWL_USER));
}

std::vector<Block> BlocksOf(std::string_view text)
{
    std::vector<Block> blocks;
    bool gap = false;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        {
            gap = !blocks.empty();
            continue;
        }
        Block block;
        block.item = line.starts_with(kListItem);
        block.text = std::string(block.item ? line.substr(kListItem.size()) : line);
        block.gapBefore = gap;
        blocks.push_back(std::move(block));
        gap = false;
    }
    return blocks;
}

LONG LineHeight(HPS hps)
{
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, sizeof(metrics), &metrics);
    return std::max<LONG>(metrics.lMaxBaselineExt, 8) + kLeading;
}

// Lays the text out from the top down; draws the lines that meet the
// visible rectangle when draw is set. y is the top of the next line.
class Flow
{
public:
    Flow(HPS hps, LONG top, const RECTL& visible, bool draw)
        : hps_(hps), y_(top), visible_(visible), draw_(draw)
    {
    }

    LONG Y() const { return y_; }
    void Down(LONG pixels) { y_ -= pixels; }

    void Text(std::string_view text, LONG left, LONG right, LONG lineHeight, LONG color)
    {
        while (!text.empty())
        {
            RECTL line{left, y_ - lineHeight, right, y_};
            const bool shown =
                draw_ && line.yTop > visible_.yBottom && line.yBottom < visible_.yTop;
            const LONG used =
                WinDrawText(hps_, static_cast<LONG>(text.size()), text.data(), &line, color, 0,
                            DT_LEFT | DT_TOP | DT_WORDBREAK | (shown ? 0 : DT_QUERYEXTENT));
            y_ -= lineHeight;
            if (used <= 0)
            {
                break;
            }
            text.remove_prefix(std::min<std::size_t>(static_cast<std::size_t>(used), text.size()));
        }
    }

    void Rule(LONG left, LONG right, LONG color)
    {
        if (draw_)
        {
            const RECTL rule{left, y_ - 1, right, y_};
            WinFillRect(hps_, &rule, color);
        }
        y_ -= 1;
    }

private:
    HPS hps_;
    LONG y_;
    RECTL visible_;
    bool draw_;
};

// The height of the whole text; drawn as well when draw is set.
LONG Layout(HPS hps, View& view, const RECTL& client, const RECTL& visible, bool draw)
{
    const LONG ink = WinQuerySysColor(HWND_DESKTOP, SYSCLR_HELPTEXT, 0);
    const LONG top = client.yTop + view.scroll;
    const LONG left = client.xLeft + kMargin;
    const LONG right = std::max(left + 1, client.xRight - kMargin);
    Flow flow(hps, top - kMargin, visible, draw);

    if (!view.heading.empty())
    {
        GpiSetFontNameSize(hps, kHeadingFont);
        flow.Text(view.heading, left, right, LineHeight(hps), ink);
        flow.Down(kMargin / 2);
        flow.Rule(left, right, kRuleColor);
        flow.Down(kMargin / 2);
    }

    GpiSetFontNameSize(hps, kTextFont);
    const LONG line = LineHeight(hps);
    view.lineHeight = line;
    for (std::size_t i = 0; i < view.blocks.size(); ++i)
    {
        const Block& block = view.blocks[i];
        if (block.gapBefore || (i > 0 && block.item != view.blocks[i - 1].item))
        {
            flow.Down(line / 2);
        }
        if (block.item)
        {
            Flow bullet = flow;
            bullet.Text(kBullet, left + kBulletIndent, left + kItemIndent, line, ink);
            flow.Text(block.text, left + kItemIndent, right, line, ink);
        }
        else
        {
            flow.Text(block.text, left, right, line, ink);
        }
    }
    return top - flow.Y() + kMargin;
}

LONG MaxScroll(const View& view, HWND hwnd)
{
    RECTL client{};
    WinQueryWindowRect(hwnd, &client);
    return std::max<LONG>(0, view.contentHeight - (client.yTop - client.yBottom));
}

void Measure(HWND hwnd, View& view)
{
    const HPS hps = WinGetPS(hwnd);
    if (hps == 0)
    {
        return;
    }
    RECTL client{};
    WinQueryWindowRect(hwnd, &client);
    const LONG scroll = view.scroll;
    view.scroll = 0;
    view.contentHeight = Layout(hps, view, client, client, false);
    view.scroll = std::clamp<LONG>(scroll, 0, MaxScroll(view, hwnd));
    WinReleasePS(hps);
}

void DrawScrollBar(HPS hps, const View& view, const RECTL& client)
{
    const LONG height = client.yTop - client.yBottom;
    if (view.contentHeight <= height || view.contentHeight <= 0)
    {
        return;
    }
    const LONG track = height - 2 * kScrollBarWidth;
    const LONG thumb = std::max<LONG>(track * height / view.contentHeight, 3 * kScrollBarWidth);
    const LONG range = std::max<LONG>(1, view.contentHeight - height);
    const LONG offset = (track - thumb) * view.scroll / range;
    const LONG yTop = client.yTop - kScrollBarWidth - offset;
    const RECTL bar{client.xRight - 2 * kScrollBarWidth, yTop - thumb,
                    client.xRight - kScrollBarWidth, yTop};
    WinFillRect(hps, &bar, kScrollBarColor);
}

void Paint(HWND hwnd, View& view)
{
    RECTL area{};
    const HPS hps = WinBeginPaint(hwnd, 0, &area);
    if (hps == 0)
    {
        return;
    }
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL client{};
    WinQueryWindowRect(hwnd, &client);
    WinFillRect(hps, &area, WinQuerySysColor(HWND_DESKTOP, SYSCLR_HELPBACKGROUND, 0));
    view.contentHeight = Layout(hps, view, client, area, true);
    DrawScrollBar(hps, view, client);
    WinEndPaint(hps);
}

void ScrollTo(HWND hwnd, View& view, LONG scroll)
{
    scroll = std::clamp<LONG>(scroll, 0, MaxScroll(view, hwnd));
    if (scroll != view.scroll)
    {
        view.scroll = scroll;
        WinInvalidateRect(hwnd, nullptr, FALSE);
    }
}

void Hide(HWND hwnd)
{
    WinShowWindow(WinQueryWindow(hwnd, QW_PARENT), FALSE);
}

MRESULT Key(HWND hwnd, View& view, MPARAM mp1, MPARAM mp2)
{
    const USHORT flags = SHORT1FROMMP(mp1);
    if ((flags & KC_KEYUP) != 0 || (flags & KC_VIRTUALKEY) == 0)
    {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    RECTL client{};
    WinQueryWindowRect(hwnd, &client);
    const LONG page =
        std::max<LONG>(view.lineHeight, client.yTop - client.yBottom - view.lineHeight);
    switch (SHORT2FROMMP(mp2))
    {
    case VK_UP:
        ScrollTo(hwnd, view, view.scroll - view.lineHeight);
        break;
    case VK_DOWN:
        ScrollTo(hwnd, view, view.scroll + view.lineHeight);
        break;
    case VK_PAGEUP:
        ScrollTo(hwnd, view, view.scroll - page);
        break;
    case VK_PAGEDOWN:
        ScrollTo(hwnd, view, view.scroll + page);
        break;
    case VK_HOME:
        ScrollTo(hwnd, view, 0);
        break;
    case VK_END:
        ScrollTo(hwnd, view, MaxScroll(view, hwnd));
        break;
    case VK_ESC:
        Hide(hwnd);
        break;
    default:
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    return MRFROMLONG(TRUE);
}

MRESULT ClientMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    View* view = ViewOf(hwnd);
    switch (msg)
    {
    case WM_CREATE:
        WinSetWindowPtr(hwnd, QWL_USER, new (std::nothrow) View);
        return MRFROMLONG(ViewOf(hwnd) != nullptr ? FALSE : TRUE);
    case WM_DESTROY:
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
        delete view;
        return nullptr;
    default:
        break;
    }
    if (view == nullptr)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    switch (msg)
    {
    case WM_PAINT:
        Paint(hwnd, *view);
        return nullptr;
    case WM_SIZE:
        Measure(hwnd, *view);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return nullptr;
    case WM_CHAR:
        return Key(hwnd, *view, mp1, mp2);
    case WM_MOUSEWHEEL:
        ScrollTo(hwnd, *view,
                 view->scroll -
                     static_cast<SHORT>(SHORT1FROMMP(mp2)) * kWheelLines * view->lineHeight);
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
        WinSetFocus(HWND_DESKTOP, hwnd);
        return MRFROMLONG(TRUE);
    case WM_CLOSE:
        Hide(hwnd);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Running out of memory leaves the text as it was; nothing is thrown.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    try
    {
        return ClientMessage(hwnd, msg, mp1, mp2);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void RegisterClientClass()
{
    static std::once_flag once;
    std::call_once(once,
                   [] { pm::RegisterSystemClass(kClientClass, ClientProc, CS_SIZEREDRAW, 0); });
}

// Beside the window: on its right when the help window fits there, else on
// its left, else at the right edge of the screen; its top at the window's.
void PlaceBesideWindow(HWND frame, HWND beside)
{
    SWP target{};
    if (beside == 0 || !WinQueryWindowPos(beside, &target))
    {
        return;
    }
    SWP own{};
    WinQueryWindowPos(frame, &own);
    const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG x = target.x + target.cx + kGap;
    if (x + own.cx > screenCx)
    {
        x = target.x - kGap - own.cx >= 0 ? target.x - kGap - own.cx : screenCx - own.cx;
    }
    const LONG y = target.y + target.cy - own.cy;
    WinSetWindowPos(frame, 0, std::max<LONG>(0, x),
                    std::clamp<LONG>(y, 0, std::max<LONG>(0, screenCy - own.cy)), 0, 0, SWP_MOVE);
}

} // namespace

HWND CreateHelpWindow()
{
    RegisterClientClass();
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_NOBYTEALIGN;
    const HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "", 0, 0, 0, kWidth, kHeight, 0,
                                       HWND_TOP, 0, &flags, nullptr);
    if (frame == 0)
    {
        return 0;
    }
    const HWND client = WinCreateWindow(frame, kClientClass, "", WS_VISIBLE, 0, 0, kWidth, kHeight,
                                        frame, HWND_TOP, FID_CLIENT, nullptr, nullptr);
    if (client == 0)
    {
        WinDestroyWindow(frame);
        return 0;
    }
    return frame;
}

void ShowPanel(HWND helpFrame, const std::string& title, const res::HelpPanel& panel,
               HWND placeBeside)
{
    const HWND client = WinWindowFromID(helpFrame, FID_CLIENT);
    View* view = ViewOf(client);
    if (view == nullptr)
    {
        return;
    }
    const std::string panelTitle(panel.title);
    const std::string caption =
        title.empty() ? panelTitle : (panelTitle.empty() ? title : title + " - " + panelTitle);
    WinSetWindowText(helpFrame, caption.c_str());
    view->heading = panelTitle;
    view->blocks = BlocksOf(panel.text);
    view->scroll = 0;
    Measure(client, *view);
    WinInvalidateRect(client, nullptr, FALSE);
    if (!WinIsWindowVisible(helpFrame))
    {
        PlaceBesideWindow(helpFrame, placeBeside);
    }
    WinSetWindowPos(helpFrame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    WinSetFocus(HWND_DESKTOP, client);
}

} // namespace hm
