// The animated picture button GUIPICBUTTON: its window words and control
// data, the animation on its timer, clicks by mouse, space bar and BM_CLICK
// for every type with what the owner is told, check boxes, multi-state and
// radio buttons, properties and frame messages, sizing, owner draw, the look
// in pixels, and pictures of its states.
#include "framework/PicButton.h"

#include "FrameworkFixture.h"
#include "pm/Paint.h"
#include "pm/WindowManager.h"
#include "support/TestRun.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The display scale of the drawing layer (its header needs cairo's).
namespace platform::gpi
{
void SetDisplayScale(int scale);
int DisplayScale();
} // namespace platform::gpi

namespace
{

constexpr PCSZ kOwnerClass = "PbTestOwner";
constexpr USHORT kPicId = 77;
constexpr USHORT kDialogId = 560;
constexpr USHORT kAnimationId = 561;
constexpr LONG kOwnerCx = 260;
constexpr LONG kOwnerCy = 140;
// Long enough that the real timer never ticks during a test: the tests send
// the ticks themselves.
constexpr USHORT kQuietInterval = 30000;

constexpr USHORT kStop = PFF_PLAIN | PFF_STOPFRAME | PFF_CENTER | PFF_VCENTER;
constexpr USHORT kPass = PFF_PLAIN | PFF_CENTER | PFF_VCENTER;
constexpr USHORT kLeft = PFF_PLAIN | PFF_VCENTER;

struct Note
{
    USHORT code;
    MPARAM mp2;
    bool operator==(const Note&) const = default;
};

std::vector<Note> gNotes;
std::vector<LONG> gDrawn;       // elements offered with WM_DRAWITEM
std::vector<OWNERITEM> gItems;  // what was offered
std::set<LONG> gOwnerDraws;     // elements the owner draws itself (in red)
std::vector<ULONG> gOwnerMouse; // mouse messages that reached the owner
constexpr LONG kOwnerRed = 0xFF0000;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
        gNotes.push_back({SHORT2FROMMP(mp1), mp2});
        return nullptr;
    case WM_DRAWITEM:
    {
        auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
        gDrawn.push_back(item->idItem);
        gItems.push_back(*item);
        if (gOwnerDraws.count(item->idItem) != 0)
        {
            WinFillRect(item->hps, &item->rclItem, kOwnerRed);
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    }
    case WM_BUTTON1DOWN:
        gOwnerMouse.push_back(msg);
        return MRFROMLONG(TRUE);
    case WM_PAINT:
    {
        const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        RECTL own{};
        WinQueryWindowRect(hwnd, &own);
        WinFillRect(hps, &own, SYSCLR_DIALOGBACKGROUND);
        WinEndPaint(hps);
        return nullptr;
    }
    default:
        return DefaultFrameworkProc(WinDefWindowProc, hwnd, msg, mp1, mp2);
    }
}

struct FrameDef
{
    USHORT id;
    USHORT flags;
    USHORT type;
};

// The control data of a picture button; length 0 means the right one.
struct CtlDef
{
    std::vector<FrameDef> frames;
    USHORT lineType = 1;
    USHORT border = 1;
    SHORT bevel = 1;
    USHORT pattern = 0;
    USHORT interval = 0;
    USHORT marker = PicButtonCtlData::kFormatMarker;
    USHORT length = 0;
    SHORT kept[4] = {0, 0, 0, 0};
};

std::vector<BYTE> Bytes(const CtlDef& def)
{
    std::vector<BYTE> bytes;
    auto put = [&bytes](LONG value)
    {
        bytes.push_back(BYTE(value & 0xFF));
        bytes.push_back(BYTE((value >> 8) & 0xFF));
    };
    const auto full =
        USHORT(PicButtonCtlData::kFrames + PicButtonCtlData::kFrameSize * def.frames.size());
    put(def.length != 0 ? def.length : full);
    put(def.marker);
    put(def.lineType);
    put(def.border);
    put(def.bevel);
    put(def.pattern);
    put(def.kept[0]);
    put(def.kept[1]);
    put(def.interval);
    put(LONG(def.frames.size()));
    put(def.kept[2]);
    put(def.kept[3]);
    for (const FrameDef& frame : def.frames)
    {
        put(frame.id);
        put(frame.flags);
        put(frame.type);
    }
    return bytes;
}

// count system pointers (arrow, text, wait, ...) with the same flags.
std::vector<FrameDef> Pointers(int count, USHORT flags)
{
    std::vector<FrameDef> frames;
    for (int i = 0; i < count; ++i)
    {
        frames.push_back({USHORT(SPTR_ARROW + i), flags, GRAPHIC_SYSPOINTER});
    }
    return frames;
}

class PicButtonTest : public fwtest::FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(RegisterPicButton(hab_));
        ASSERT_TRUE(WinRegisterClass(hab_, kOwnerClass, OwnerProc, 0, 0));
        owner_ = MakeOwner(20, 20);
        ASSERT_NE(owner_, 0u);
        gNotes.clear();
        gDrawn.clear();
        gOwnerDraws.clear();
        gOwnerMouse.clear();
    }
    void TearDown() override
    {
        WinDestroyWindow(owner_);
        WinSetFocus(HWND_DESKTOP, 0);
        FrameworkFixture::TearDown();
    }

    HWND MakeOwner(LONG x, LONG y)
    {
        return WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, x, y, kOwnerCx, kOwnerCy,
                               0, HWND_TOP, 0, nullptr, nullptr);
    }

    HWND Make(ULONG style, const std::optional<CtlDef>& ctl = std::nullopt, PCSZ text = "",
              LONG x = 20, LONG y = 20, LONG cx = 80, LONG cy = 40, USHORT id = kPicId,
              HWND parent = 0)
    {
        std::vector<BYTE> bytes = ctl ? Bytes(*ctl) : std::vector<BYTE>{};
        const HWND where = parent != 0 ? parent : owner_;
        return WinCreateWindow(where, kPicButtonClass, text, style | WS_VISIBLE, x, y, cx, cy,
                               where, HWND_TOP, id, ctl ? bytes.data() : nullptr, nullptr);
    }

    static LONG Get(HWND pic, USHORT property)
    {
        return static_cast<LONG>(LONGFROMMR(
            WinSendMsg(pic, WM_GUIGETPROPERTY,
                       MPFROM2SHORT(WinQueryWindowUShort(pic, QWS_ID), property), nullptr)));
    }
    static void Set(HWND pic, USHORT property, LONG value)
    {
        WinSendMsg(pic, WM_GUISETPROPERTY,
                   MPFROM2SHORT(WinQueryWindowUShort(pic, QWS_ID), property), MPFROMLONG(value));
    }
    static LONG Frame(HWND pic) { return Get(pic, PROP_PB_CURRENTFRAME); }
    static LONG Checked(HWND pic)
    {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(pic, BM_QUERYCHECK, nullptr, nullptr)));
    }
    static bool Hilited(HWND pic)
    {
        return LONGFROMMR(WinSendMsg(pic, BM_QUERYHILITE, nullptr, nullptr)) != FALSE;
    }
    static void Tick(HWND pic) { WinSendMsg(pic, WM_TIMER, MPFROMSHORT(kPicButtonTimer), nullptr); }

    // The interval of the control's animation timer; none when it is not
    // running.
    static std::optional<LONG> TimerOf(HWND pic)
    {
        std::shared_ptr<pm::Queue> queue = pm::CurrentQueue();
        std::lock_guard lock(queue->mutex);
        for (const pm::Timer& timer : queue->timers)
        {
            if (timer.hwnd == pic && timer.id == kPicButtonTimer)
            {
                return LONG(
                    std::chrono::duration_cast<std::chrono::milliseconds>(timer.interval).count());
            }
        }
        return std::nullopt;
    }

    std::vector<Note> Settled()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        return gNotes;
    }
    static std::vector<USHORT> Codes(const std::vector<Note>& notes)
    {
        std::vector<USHORT> codes;
        for (const Note& note : notes)
        {
            codes.push_back(note.code);
        }
        return codes;
    }
    // The notes without the mouse moves.
    std::vector<USHORT> SettledCodes()
    {
        std::vector<USHORT> codes = Codes(Settled());
        std::erase(codes, PBN_MOUSEMOVE);
        return codes;
    }

    // A logical pixel of the control, RGB.
    LONG Pixel(HWND pic, LONG x, LONG y)
    {
        const HWND top = WinQueryWindow(pic, QW_PARENT);
        EXPECT_TRUE(WinUpdateWindow(top));
        POINTL at{x, y};
        WinMapWindowPoints(pic, top, &at, 1);
        const auto pixel = pm::BackingPixel(top, at.x, at.y);
        return pixel ? LONG(*pixel & 0xFFFFFF) : -1;
    }
    // How many pixels of the control (or of a part of it) have the colour;
    // with other set, how many have another colour.
    LONG CountColor(HWND pic, LONG rgb, std::optional<RECTL> part = std::nullopt,
                    bool other = false)
    {
        RECTL rect{};
        WinQueryWindowRect(pic, &rect);
        if (part)
        {
            rect = *part;
        }
        const HWND top = WinQueryWindow(pic, QW_PARENT);
        EXPECT_TRUE(WinUpdateWindow(top));
        LONG count = 0;
        for (LONG y = rect.yBottom; y < rect.yTop; ++y)
        {
            for (LONG x = rect.xLeft; x < rect.xRight; ++x)
            {
                POINTL at{x, y};
                WinMapWindowPoints(pic, top, &at, 1);
                const auto pixel = pm::BackingPixel(top, at.x, at.y);
                const bool same = pixel && LONG(*pixel & 0xFFFFFF) == rgb;
                count += same != other ? 1 : 0;
            }
        }
        return count;
    }

    HWND owner_ = 0;
};

LONG Sys(LONG color)
{
    return WinQuerySysColor(HWND_DESKTOP, color, 0);
}

// ---- the class -------------------------------------------------------------

TEST_F(PicButtonTest, KeepsItsDataBeforeTheFrameworkData)
{
    CLASSINFO info{};
    ASSERT_TRUE(WinQueryClassInfo(hab_, kPicButtonClass, &info));
    EXPECT_EQ(info.flClassStyle, CS_PARENTCLIP | CS_SYNCPAINT | CS_HITTEST | CS_SIZEREDRAW);
    EXPECT_EQ(info.cbWindowData, 24u);

    const HWND pic = Make(PBS_PUSHBUTTON);
    ASSERT_NE(pic, 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUIDATAINDEX, nullptr, nullptr)), 65544u);
    EXPECT_EQ(GetDataIndex(pic), 8);
    EXPECT_NE(WinQueryWindowPtr(pic, 0), nullptr);

    WindowDesc desc;
    QueryWindowDesc(desc, pic);
    EXPECT_STREQ(desc.typeName, "Animated Button");
    EXPECT_EQ(desc.id, kPicId);

    // The pointer property lives in the framework data and leaves the
    // control's own word alone.
    const GraphicRef wait = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    WindowDesc control;
    QueryWindowDesc(control, pic);
    const PVOID own = WinQueryWindowPtr(pic, 0);
    SetProperty(control, PROP_POINTER, &wait);
    const auto* kept = static_cast<const GraphicRef*>(GetPointerProperty(control, PROP_POINTER));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(GraphicHandle(*kept), GraphicHandle(wait));
    EXPECT_EQ(WinQueryWindowPtr(pic, 0), own);
    EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 0);
    WinDestroyWindow(pic);
    ReleaseGraphicHandle(GraphicHandle(wait));
}

TEST_F(PicButtonTest, ControlDataWithAnotherMarkerGivesTheDefaults)
{
    CtlDef other;
    other.frames = Pointers(3, kStop);
    other.lineType = 3;
    other.border = 4;
    other.bevel = 5;
    other.interval = 80;
    other.marker = 29;
    for (const HWND pic : {Make(PBS_ANIMATEDPUSH, other), Make(PBS_ANIMATEDPUSH)})
    {
        EXPECT_EQ(Get(pic, PROP_PB_LINETYPE), LINETYPE_SOLID);
        EXPECT_EQ(Get(pic, PROP_PB_BORDERWIDTH), 1);
        EXPECT_EQ(Get(pic, PROP_PB_BEVELDEPTH), 1);
        EXPECT_EQ(Get(pic, PROP_PB_PATTERN), PATSYM_SOLID);
        EXPECT_EQ(Get(pic, PROP_PB_INTERVAL), 0);
        EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 0);
        EXPECT_FALSE(TimerOf(pic));
        WinDestroyWindow(pic);
    }
}

TEST_F(PicButtonTest, ControlDataFillsTheProperties)
{
    CtlDef def;
    def.frames = Pointers(3, kStop);
    def.lineType = 3; // LINETYPE_DOT
    def.border = 2;
    def.bevel = -3;
    def.pattern = 2; // PATSYM_HALFTONE
    def.interval = 250;
    def.kept[0] = 19;
    def.kept[1] = -20;
    def.kept[2] = 23;
    def.kept[3] = 24;
    const HWND pic = Make(PBS_ANIMATION, def);
    EXPECT_EQ(Get(pic, PROP_PB_LINETYPE), LINETYPE_DOT);
    EXPECT_EQ(Get(pic, PROP_PB_BORDERWIDTH), 2);
    EXPECT_EQ(Get(pic, PROP_PB_BEVELDEPTH), -3);
    EXPECT_EQ(Get(pic, PROP_PB_PATTERN), PATSYM_HALFTONE);
    EXPECT_EQ(Get(pic, PROP_PB_KEPT19), 19);
    EXPECT_EQ(Get(pic, PROP_PB_KEPT20), -20);
    EXPECT_EQ(Get(pic, PROP_PB_KEPT23), 23);
    EXPECT_EQ(Get(pic, PROP_PB_KEPT24), 24);
    EXPECT_EQ(Get(pic, PROP_PB_INTERVAL), 250);
    EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 3);
    EXPECT_EQ(Get(pic, PROP_PB_STOPFRAMES), 3);
    EXPECT_EQ(TimerOf(pic), 250);
    // The frames are the system pointers the data names, with their flags.
    for (LONG i = 0; i < 3; ++i)
    {
        auto* image = static_cast<GraphicRef*>(
            PVOIDFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEIMAGE, MPFROMLONG(i), nullptr)));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(GraphicType(*image), GRAPHIC_SYSPOINTER);
        EXPECT_NE(GraphicHandle(*image), 0u);
        delete image;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEFLAGS, MPFROMLONG(i), nullptr)),
                  ULONG(kStop));
    }
    EXPECT_EQ(WinSendMsg(pic, WM_GUIQUERYFRAMEIMAGE, MPFROMLONG(3), nullptr), nullptr);
    EXPECT_EQ(WinSendMsg(pic, WM_GUIQUERYFRAMEFLAGS, MPFROMLONG(3), nullptr), nullptr);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, FramesBeyondTheBlockLengthAreNotRead)
{
    CtlDef def;
    def.frames = Pointers(4, kStop);
    def.length = USHORT(PicButtonCtlData::kFrames + 2 * PicButtonCtlData::kFrameSize + 3);
    const HWND pic = Make(PBS_ANIMATEDPUSH, def);
    EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 2);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, FramesLiveAsLongAsTheControl)
{
    CtlDef def;
    def.frames = Pointers(2, kStop);
    const HWND pic = Make(PBS_ANIMATEDPUSH, def);
    auto* image = static_cast<GraphicRef*>(
        PVOIDFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEIMAGE, MPFROMLONG(1), nullptr)));
    ASSERT_NE(image, nullptr);
    const LHANDLE handle = GraphicHandle(*image);
    delete image;
    WinDestroyWindow(pic);
    // Nothing holds the picture any more: its cache entry is gone.
    EXPECT_FALSE(AddRefGraphicHandle(handle));
}

// ---- the animation ---------------------------------------------------------

TEST_F(PicButtonTest, AnimationVisitsEveryFrameAndPostsEachStop)
{
    CtlDef def;
    def.frames = Pointers(8, kStop);
    def.lineType = 0;
    def.border = 0;
    def.bevel = 0;
    def.interval = kQuietInterval;
    const HWND pic = Make(0x0515, def, "", 20, 20, 52, 36);
    EXPECT_EQ(TimerOf(pic), kQuietInterval);
    EXPECT_EQ(Frame(pic), 0);
    const LONG frames[] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
    const LONG positions[] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (std::size_t i = 0; i < std::size(frames); ++i)
    {
        Tick(pic);
        EXPECT_EQ(Frame(pic), frames[i]) << i;
        EXPECT_EQ(Checked(pic), positions[i]) << i;
    }
    EXPECT_EQ(SettledCodes(), std::vector<USHORT>(9, PBN_STOPFRAME));
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, RestFrameIsSkippedAndShownWhileDisabled)
{
    CtlDef def;
    def.frames = Pointers(4, kStop);
    def.interval = kQuietInterval;
    const HWND pic = Make(PBS_ANIMATEDPUSH | PBS_RESTFRAME, def);
    EXPECT_EQ(Frame(pic), 1);
    EXPECT_EQ(Get(pic, PROP_PB_STOPFRAMES), 3);
    std::vector<LONG> seen;
    for (int i = 0; i < 4; ++i)
    {
        Tick(pic);
        seen.push_back(Frame(pic));
    }
    EXPECT_EQ(seen, (std::vector<LONG>{2, 3, 1, 2}));

    WinEnableWindow(pic, FALSE);
    EXPECT_EQ(Frame(pic), 0);
    EXPECT_FALSE(TimerOf(pic));
    WinEnableWindow(pic, TRUE);
    EXPECT_EQ(Frame(pic), 2);
    EXPECT_EQ(TimerOf(pic), kQuietInterval);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, StoppingTheAnimationKeepsTheFrameUntilOneIsSet)
{
    CtlDef def;
    def.frames = Pointers(8, kStop);
    def.interval = kQuietInterval;
    const HWND pic = Make(PBS_ANIMATEDPUSH, def);
    Tick(pic);
    Tick(pic);
    Tick(pic);
    Set(pic, PROP_PB_INTERVAL, 0);
    EXPECT_FALSE(TimerOf(pic));
    EXPECT_EQ(Frame(pic), 3);
    Set(pic, PROP_PB_CURRENTFRAME, 0);
    EXPECT_EQ(Frame(pic), 0);
    for (LONG wrong : {8, -1, 100})
    {
        Set(pic, PROP_PB_CURRENTFRAME, wrong);
        EXPECT_EQ(Frame(pic), 0) << wrong;
    }
    // A new interval takes effect at once.
    Set(pic, PROP_PB_INTERVAL, 100);
    EXPECT_EQ(TimerOf(pic), 100);
    Set(pic, PROP_PB_INTERVAL, kQuietInterval);
    EXPECT_EQ(TimerOf(pic), kQuietInterval);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, TimerRunsOnlyForAnimationsThatCanMove)
{
    struct Case
    {
        const char* name;
        ULONG style;
        int frames;
        USHORT interval;
    };
    const Case cases[] = {
        {"one frame", PBS_ANIMATEDPUSH, 1, 80},
        {"interval 0", PBS_ANIMATEDPUSH, 8, 0},
        {"push button", PBS_PUSHBUTTON, 8, 80},
        {"check box", PBS_CHECKBOX, 8, 80},
        {"disabled", PBS_ANIMATEDPUSH | WS_DISABLED, 8, 80},
        {"passive", PBS_ANIMATION, 2, 80},
    };
    for (const Case& c : cases)
    {
        CtlDef def;
        def.frames = Pointers(c.frames, kStop);
        def.interval = c.interval;
        const HWND pic = Make(c.style, def);
        EXPECT_EQ(TimerOf(pic).has_value(), std::string(c.name) == "passive") << c.name;
        WinDestroyWindow(pic);
    }
}

// An animation that nobody can see wakes nobody: created hidden, or hidden
// later, it runs no timer until it is shown.
TEST_F(PicButtonTest, AHiddenAnimationRunsNoTimer)
{
    CtlDef def;
    def.frames = Pointers(8, kStop);
    def.interval = 80;
    std::vector<BYTE> bytes = Bytes(def);
    const HWND hidden = WinCreateWindow(owner_, kPicButtonClass, "", PBS_ANIMATION, 20, 20, 80, 40,
                                        owner_, HWND_TOP, kPicId, bytes.data(), nullptr);
    EXPECT_FALSE(TimerOf(hidden));
    WinShowWindow(hidden, TRUE);
    EXPECT_EQ(TimerOf(hidden), 80);
    WinShowWindow(hidden, FALSE);
    EXPECT_FALSE(TimerOf(hidden));
    WinEnableWindow(hidden, FALSE);
    WinEnableWindow(hidden, TRUE);
    EXPECT_FALSE(TimerOf(hidden)) << "enabled, but still hidden";
    WinDestroyWindow(hidden);
}

TEST_F(PicButtonTest, ControlCreatedDisabledStartsOnFrameZero)
{
    CtlDef def;
    def.frames = Pointers(4, kStop);
    def.interval = kQuietInterval;
    const HWND pic = Make(PBS_ANIMATEDPUSH | PBS_RESTFRAME | WS_DISABLED, def);
    EXPECT_EQ(Frame(pic), 0);
    WinEnableWindow(pic, TRUE);
    EXPECT_EQ(Frame(pic), 1);
    EXPECT_EQ(TimerOf(pic), kQuietInterval);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, PassiveAnimationTicksAndLetsTheMouseThrough)
{
    CtlDef def;
    def.frames = {{SPTR_ARROW, kPass, GRAPHIC_SYSPOINTER},
                  {SPTR_TEXT, kStop, GRAPHIC_SYSPOINTER},
                  {SPTR_WAIT, kPass, GRAPHIC_SYSPOINTER}};
    def.interval = kQuietInterval;
    const HWND pic = Make(PBS_ANIMATION, def);
    Tick(pic); // frame 1, a stop frame
    Tick(pic); // frame 2
    Tick(pic); // frame 0, the first frame
    EXPECT_EQ(SettledCodes(),
              (std::vector<USHORT>{PBN_TICK, PBN_STOPFRAME, PBN_TICK, PBN_TICK, PBN_STOPFRAME}));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_QUERYDLGCODE, nullptr, nullptr)), DLGC_STATIC);
    gNotes.clear();
    ASSERT_TRUE(testkit::Click(pic, 10, 10));
    EXPECT_TRUE(SettledCodes().empty());
    EXPECT_EQ(gOwnerMouse, std::vector<ULONG>{WM_BUTTON1DOWN});
    WinSendMsg(pic, BM_CLICK, nullptr, nullptr);
    EXPECT_TRUE(SettledCodes().empty());
    WinDestroyWindow(pic);
}

// ---- clicks ----------------------------------------------------------------

TEST_F(PicButtonTest, EveryButtonTypeTellsItsOwnerOfAClick)
{
    enum class How
    {
        Mouse,
        Space,
        Message,
    };
    for (ULONG type :
         {PBS_PUSHBUTTON, PBS_CHECKBOX, PBS_MULTISTATE, PBS_RADIOBUTTON, PBS_ANIMATEDPUSH})
    {
        for (How how : {How::Mouse, How::Space, How::Message})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " how " << int(how));
            const HWND pic = Make(type, std::nullopt, "~Pic");
            ASSERT_TRUE(testkit::WaitIdle());
            gNotes.clear();
            switch (how)
            {
            case How::Mouse:
                ASSERT_TRUE(testkit::Click(pic, 30, 20));
                break;
            case How::Space:
                WinSetFocus(HWND_DESKTOP, pic);
                testkit::Key(VK_SPACE);
                break;
            case How::Message:
                WinSendMsg(pic, BM_CLICK, nullptr, nullptr);
                break;
            }
            const std::vector<Note> notes = Settled();
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes.back(), (Note{PBN_CLICKED, nullptr}));
            EXPECT_EQ(std::count(notes.begin(), notes.end(), Note{PBN_CLICKED, nullptr}), 1);
            if (how == How::Mouse)
            {
                EXPECT_EQ(notes.front().code, PBN_MOUSEMOVE);
            }
            // Without pictures a multi-state button has no state to go to.
            const LONG checked = type == PBS_CHECKBOX || type == PBS_RADIOBUTTON ? 1 : 0;
            EXPECT_EQ(Checked(pic), checked);
            WinDestroyWindow(pic);
        }
    }
}

TEST_F(PicButtonTest, PressStepsTowardTheNextState)
{
    struct Case
    {
        const char* name;
        ULONG type;
        std::vector<USHORT> flags;
        LONG pressed;
        LONG clicked;
        LONG position;
    };
    const Case cases[] = {
        {"push: the middle, then back",
         PBS_PUSHBUTTON,
         {kPass, kPass, kPass, kPass, kPass},
         2,
         0,
         0},
        {"check box: half-way", PBS_CHECKBOX, {kStop, kPass, kStop}, 1, 2, 1},
        {"radio: all the way to the last", PBS_RADIOBUTTON, {kStop, kPass, kStop}, 2, 2, 1},
        {"radio: half-way", PBS_RADIOBUTTON, {kStop, kPass, kStop, kPass}, 1, 2, 1},
        {"multi-state", PBS_MULTISTATE, {kStop, kPass, kStop, kPass, kStop}, 1, 2, 1},
        {"animated push: no steps", PBS_ANIMATEDPUSH, {kPass, kPass, kPass, kPass}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CtlDef def;
        for (USHORT flags : c.flags)
        {
            def.frames.push_back({SPTR_ARROW, flags, GRAPHIC_SYSPOINTER});
        }
        const HWND pic = Make(c.type, def, "~Step");
        ASSERT_TRUE(testkit::PressButton(pic, 30, 20));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Frame(pic), c.pressed);
        ASSERT_TRUE(testkit::ReleaseButton(pic, 30, 20));
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(Frame(pic), c.clicked);
        EXPECT_EQ(Checked(pic), c.position);
        WinDestroyWindow(pic);
    }
}

TEST_F(PicButtonTest, DisablingEndsAPressWithoutAClick)
{
    const HWND pic = Make(PBS_PUSHBUTTON, std::nullopt, "~Push");
    ASSERT_TRUE(testkit::PressButton(pic, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(Hilited(pic));
    WinEnableWindow(pic, FALSE);
    EXPECT_FALSE(Hilited(pic));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    ASSERT_TRUE(testkit::ReleaseButton(pic, 30, 20));
    EXPECT_TRUE(SettledCodes().empty());
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, TickDrawsTheNewFrameAtOnce)
{
    CtlDef def;
    def.frames = {{SBMP_CHECKMARK, kStop, GRAPHIC_SYSBITMAP},
                  {SBMP_ARROWUP, kStop, GRAPHIC_SYSBITMAP}};
    def.interval = kQuietInterval;
    const HWND pic = Make(PBS_ANIMATEDPUSH, def, "", 20, 20, 40, 40);
    const RECTL image{12, 12, 28, 28};
    ASSERT_TRUE(WinUpdateWindow(owner_));
    auto read = [&]
    {
        std::vector<ULONG> pixels;
        for (LONG y = image.yBottom; y < image.yTop; ++y)
        {
            for (LONG x = image.xLeft; x < image.xRight; ++x)
            {
                POINTL at{x, y};
                WinMapWindowPoints(pic, owner_, &at, 1);
                pixels.push_back(pm::BackingPixel(owner_, at.x, at.y).value_or(0));
            }
        }
        return pixels;
    };
    const std::vector<ULONG> before = read();
    Tick(pic);
    EXPECT_NE(read(), before); // drawn without a paint in between
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, PressDraggedOutAndReleasedOutsideDoesNotClick)
{
    const HWND pic = Make(PBS_PUSHBUTTON, std::nullopt, "~Push");
    ASSERT_TRUE(testkit::PressButton(pic, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(Hilited(pic));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), pic);
    ASSERT_TRUE(testkit::MoveMouse(pic, 120, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_FALSE(Hilited(pic));
    ASSERT_TRUE(testkit::MoveMouse(pic, 40, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(Hilited(pic)); // back in: pressed again
    ASSERT_TRUE(testkit::MoveMouse(pic, 40, 60));
    ASSERT_TRUE(testkit::ReleaseButton(pic, 40, 60));
    EXPECT_TRUE(SettledCodes().empty());
    EXPECT_FALSE(Hilited(pic));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, SpaceBarPressesUntilItIsReleased)
{
    const HWND pic = Make(PBS_PUSHBUTTON, std::nullopt, "~Push");
    WinSetFocus(HWND_DESKTOP, pic);
    testkit::KeyDown(VK_SPACE);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_TRUE(Hilited(pic));
    EXPECT_TRUE(gNotes.empty());
    testkit::KeyUp(VK_SPACE);
    EXPECT_EQ(SettledCodes(), std::vector<USHORT>{PBN_CLICKED});
    EXPECT_FALSE(Hilited(pic));

    // A space press that loses the focus ends without a click.
    const HWND other = Make(PBS_PUSHBUTTON, std::nullopt, "~Other", 120, 20, 80, 40, 78);
    gNotes.clear();
    testkit::KeyDown(VK_SPACE);
    ASSERT_TRUE(testkit::WaitIdle());
    WinSetFocus(HWND_DESKTOP, other);
    EXPECT_FALSE(Hilited(pic));
    testkit::KeyUp(VK_SPACE);
    EXPECT_TRUE(SettledCodes().empty());
    WinDestroyWindow(other);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, DisabledControlIgnoresClicks)
{
    const HWND pic = Make(PBS_CHECKBOX | WS_DISABLED, std::nullopt, "~Off");
    ASSERT_TRUE(testkit::Click(pic, 30, 20));
    WinSendMsg(pic, BM_CLICK, nullptr, nullptr);
    EXPECT_TRUE(SettledCodes().empty());
    EXPECT_EQ(Checked(pic), 0);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, MouseClickTakesTheFocusUnlessTheStyleSaysNot)
{
    const HWND taking = Make(PBS_PUSHBUTTON, std::nullopt, "~Take");
    const HWND leaving =
        Make(PBS_PUSHBUTTON | PBS_NOFOCUSCLICK, std::nullopt, "~Leave", 120, 20, 80, 40, 78);
    ASSERT_TRUE(testkit::Click(taking, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), taking);
    ASSERT_TRUE(testkit::Click(leaving, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), taking);
    WinDestroyWindow(leaving);
    WinDestroyWindow(taking);
}

TEST_F(PicButtonTest, SecondButtonIsToldWithTheMousePosition)
{
    const HWND pic = Make(PBS_PUSHBUTTON, std::nullopt, "~Push");
    ASSERT_TRUE(testkit::Click(pic, 30, 12, 2));
    const std::vector<USHORT> codes = SettledCodes();
    EXPECT_EQ(codes, (std::vector<USHORT>{PBN_BUTTON2DOWN, PBN_BUTTON2UP}));
    ASSERT_GE(gNotes.size(), 2u);
    const Note& up = gNotes.back();
    EXPECT_EQ(SHORT1FROMMP(up.mp2), 30);
    EXPECT_EQ(SHORT2FROMMP(up.mp2), 12);
    WinDestroyWindow(pic);
}

// ---- check boxes, multi-state and radio buttons ----------------------------

TEST_F(PicButtonTest, CheckBoxStepsHalfWayWhilePressed)
{
    CtlDef def;
    def.frames = {{SPTR_ARROW, kStop, GRAPHIC_SYSPOINTER},
                  {SPTR_TEXT, kPass, GRAPHIC_SYSPOINTER},
                  {SPTR_WAIT, kStop, GRAPHIC_SYSPOINTER}};
    const HWND pic = Make(PBS_CHECKBOX, def, "~Check", 20, 20, 120, 50);
    EXPECT_EQ(Get(pic, PROP_PB_STOPFRAMES), 2);
    ASSERT_TRUE(testkit::PressButton(pic, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Frame(pic), 1);
    ASSERT_TRUE(testkit::ReleaseButton(pic, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Frame(pic), 2);
    EXPECT_EQ(Checked(pic), 1);
    ASSERT_TRUE(testkit::Click(pic, 30, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Frame(pic), 0);
    EXPECT_EQ(Checked(pic), 0);
    // A press released outside goes back to the rest.
    ASSERT_TRUE(testkit::PressButton(pic, 30, 20));
    ASSERT_TRUE(testkit::ReleaseButton(pic, 200, 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Frame(pic), 0);
    EXPECT_EQ(Checked(pic), 0);
    EXPECT_EQ(SettledCodes(), (std::vector<USHORT>{PBN_CLICKED, PBN_CLICKED}));
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, MultiStateCyclesThroughItsStopFrames)
{
    CtlDef def;
    def.frames = Pointers(3, kStop);
    const HWND pic = Make(PBS_MULTISTATE, def, "~Multi");
    EXPECT_EQ(Get(pic, PROP_PB_STOPFRAMES), 3);
    std::vector<LONG> positions;
    std::vector<LONG> frames;
    for (int i = 0; i < 4; ++i)
    {
        WinSendMsg(pic, BM_CLICK, nullptr, nullptr);
        positions.push_back(Checked(pic));
        frames.push_back(Frame(pic));
    }
    EXPECT_EQ(positions, (std::vector<LONG>{1, 2, 0, 1}));
    EXPECT_EQ(frames, (std::vector<LONG>{1, 2, 0, 1}));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, BM_SETCHECK, MPFROMSHORT(3), nullptr)), FALSE);
    EXPECT_EQ(Checked(pic), 1);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, BM_SETCHECK, MPFROMSHORT(2), nullptr)), TRUE);
    EXPECT_EQ(Frame(pic), 2);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, SetCheckAcceptsWhatEachTypeCanShow)
{
    struct Case
    {
        ULONG type;
        SHORT value;
        bool accepted;
    };
    const Case cases[] = {
        {PBS_CHECKBOX, 1, true},    {PBS_CHECKBOX, 2, false},     {PBS_CHECKBOX, -1, false},
        {PBS_RADIOBUTTON, 1, true}, {PBS_RADIOBUTTON, 0, true},   {PBS_MULTISTATE, 1, false},
        {PBS_PUSHBUTTON, 1, false}, {PBS_ANIMATEDPUSH, 1, false}, {PBS_ANIMATION, 0, false},
    };
    for (const Case& c : cases)
    {
        const HWND pic = Make(c.type); // no frames: check boxes still have two states
        EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, BM_SETCHECK, MPFROMSHORT(USHORT(c.value)), nullptr)) !=
                      0,
                  c.accepted)
            << c.type << " " << c.value;
        EXPECT_EQ(Checked(pic), c.accepted ? c.value : 0) << c.type << " " << c.value;
        WinDestroyWindow(pic);
    }
}

TEST_F(PicButtonTest, RadioButtonsOfAGroupCheckOneAnother)
{
    WindowDesc dialog;
    InitWindowDesc(dialog, kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(dialog, NullDesc), 1);
    WinShowWindow(dialog.hwnd, TRUE);
    const HWND a = WinWindowFromID(dialog.hwnd, 562);
    const HWND b = WinWindowFromID(dialog.hwnd, 563);
    const HWND c = WinWindowFromID(dialog.hwnd, 564);
    ASSERT_NE(a, 0u);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr))), -1);
    auto tabStops = [&]
    {
        std::vector<bool> stops;
        for (HWND hwnd : {a, b, c})
        {
            stops.push_back((WinQueryWindowULong(hwnd, QWL_STYLE) & WS_TABSTOP) != 0);
        }
        return stops;
    };

    ASSERT_TRUE(testkit::Click(b, 10, 5));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Checked(b), 1);
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(c, BM_QUERYCHECKINDEX, nullptr, nullptr))), 1);
    EXPECT_EQ(tabStops(), (std::vector<bool>{false, true, false}));

    ASSERT_TRUE(testkit::Click(c, 10, 5));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Checked(b), 0);
    EXPECT_EQ(Checked(c), 1);
    EXPECT_EQ(LONG(LONGFROMMR(WinSendMsg(a, BM_QUERYCHECKINDEX, nullptr, nullptr))), 2);
    EXPECT_EQ(tabStops(), (std::vector<bool>{false, false, true}));

    // Clicking the checked one keeps it checked.
    WinSendMsg(c, BM_CLICK, nullptr, nullptr);
    EXPECT_EQ(Checked(c), 1);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(b, WM_QUERYDLGCODE, nullptr, nullptr)),
              DLGC_BUTTON | DLGC_RADIOBUTTON);
    DestroyLoadedWindow(dialog);
}

TEST_F(PicButtonTest, AnimationFromTheTemplateRunsAtItsInterval)
{
    WindowDesc dialog;
    InitWindowDesc(dialog, kDialogId, "Dialog", fwtest::DialogProc, 0);
    ASSERT_EQ(LoadWindow(dialog, NullDesc), 1);
    WindowDesc animation;
    GetControl(dialog, animation, kAnimationId, "Animated Button");
    ASSERT_NE(animation.hwnd, 0u);
    EXPECT_EQ(GetProperty(animation, PROP_PB_FRAMECOUNT), 8);
    EXPECT_EQ(GetProperty(animation, PROP_PB_STOPFRAMES), 8);
    EXPECT_EQ(GetProperty(animation, PROP_PB_INTERVAL), 80);
    EXPECT_EQ(GetProperty(animation, PROP_VISIBLE), 0);
    EXPECT_FALSE(TimerOf(animation.hwnd)) << "hidden, it waits";
    SetProperty(animation, PROP_VISIBLE, 1);
    EXPECT_EQ(TimerOf(animation.hwnd), 80);
    // What the Search page does around a search.
    SetProperty(animation, PROP_PB_INTERVAL, 100);
    EXPECT_EQ(TimerOf(animation.hwnd), 100);
    SetProperty(animation, PROP_PB_INTERVAL, 0);
    SetProperty(animation, PROP_PB_CURRENTFRAME, 0);
    EXPECT_FALSE(TimerOf(animation.hwnd));
    EXPECT_EQ(GetProperty(animation, PROP_PB_CURRENTFRAME), 0);
    WindowDesc found;
    QueryWindowDesc(found, animation.hwnd);
    EXPECT_STREQ(found.typeName, "Animated Button");
    DestroyLoadedWindow(dialog);
}

// ---- properties and frames -------------------------------------------------

TEST_F(PicButtonTest, PropertiesTakeOnlyValuesTheyKnow)
{
    CtlDef def;
    def.frames = {{SBMP_CHECKMARK, kPass, GRAPHIC_SYSBITMAP}};
    const HWND pic = Make(PBS_CHECKBOX, def, "~Props");
    struct Case
    {
        USHORT property;
        LONG value;
        LONG expected;
    };
    const Case cases[] = {
        {PROP_PB_LINETYPE, LINETYPE_DASHDOT, LINETYPE_DASHDOT},
        {PROP_PB_LINETYPE, 99, LINETYPE_DASHDOT},
        {PROP_PB_LINETYPE, LINETYPE_INVISIBLE, LINETYPE_INVISIBLE},
        {PROP_PB_PATTERN, PATSYM_DENSE3, PATSYM_DENSE3},
        {PROP_PB_PATTERN, PATSYM_BLANK, PATSYM_DENSE3},
        {PROP_PB_BORDERWIDTH, 3, 3},
        {PROP_PB_BEVELDEPTH, -2, -2},
        {PROP_PB_KEPT19, -7, -7},
        {PROP_PB_KEPT24, 9, 9},
        {PROP_PB_INTERVAL, 0x12345, 0x2345},
        {PROP_PB_OFFSETX, 15, 15},
        {PROP_PB_OFFSETX, 16, 15}, // the bitmap is 16 pixels wide
        {PROP_PB_OFFSETY, -1, 0},
        {PROP_PB_OFFSETY, 4, 4},
        {PROP_PB_FRAMECOUNT, 5, 1},
        {PROP_PB_STOPFRAMES, 5, 0},
        {PROP_PB_POSITION, 1, 1},
        {PROP_PB_POSITION, 2, 1},
    };
    for (const Case& c : cases)
    {
        Set(pic, c.property, c.value);
        EXPECT_EQ(Get(pic, c.property), c.expected) << c.property << " " << c.value;
    }
    EXPECT_EQ(Checked(pic), 1);
    EXPECT_EQ(Get(pic, 25), 0);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, FrameMessagesReplaceAndAddFrames)
{
    const HWND pic = Make(PBS_MULTISTATE);
    EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 0);
    const GraphicRef wait = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUISETFRAMEIMAGE, MPFROMLONG(2), MPFROMP(&wait))),
              TRUE);
    EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 3);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEFLAGS, MPFROMLONG(0), nullptr)), 0x0501u);
    auto* first = static_cast<GraphicRef*>(
        PVOIDFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEIMAGE, MPFROMLONG(0), nullptr)));
    auto* third = static_cast<GraphicRef*>(
        PVOIDFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEIMAGE, MPFROMLONG(2), nullptr)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(GraphicHandle(*first), 0u);
    EXPECT_EQ(GraphicHandle(*third), GraphicHandle(wait));
    delete first;
    delete third;

    EXPECT_EQ(Get(pic, PROP_PB_STOPFRAMES), 0);
    for (LONG i = 0; i < 3; ++i)
    {
        WinSendMsg(pic, WM_GUISETFRAMEFLAGS, MPFROMLONG(i), MPFROMSHORT(kStop));
    }
    EXPECT_EQ(Get(pic, PROP_PB_STOPFRAMES), 3);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUIQUERYFRAMEFLAGS, MPFROMLONG(1), nullptr)),
              ULONG(kStop));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUISETFRAMEFLAGS, MPFROMLONG(3), MPFROMSHORT(kStop))),
              FALSE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_GUISETFRAMEIMAGE, MPFROMLONG(-1), MPFROMP(&wait))),
              FALSE);
    EXPECT_EQ(Get(pic, PROP_PB_FRAMECOUNT), 3);
    WinDestroyWindow(pic);
    ReleaseGraphicHandle(GraphicHandle(wait));
}

TEST_F(PicButtonTest, TextAndMnemonic)
{
    const HWND pic = Make(PBS_PUSHBUTTON, std::nullopt, "~~a ~Go");
    EXPECT_EQ(fwtest::TextOf(pic), "~~a ~Go");
    auto matches = [pic](USHORT character)
    { return LONGFROMMR(WinSendMsg(pic, WM_MATCHMNEMONIC, MPFROMSHORT(character), nullptr)) != 0; };
    EXPECT_TRUE(matches('g'));
    EXPECT_TRUE(matches('G'));
    EXPECT_FALSE(matches('a'));
    EXPECT_FALSE(matches('o'));
    ASSERT_TRUE(WinSetWindowText(pic, "~Stop"));
    EXPECT_EQ(fwtest::TextOf(pic), "~Stop");
    EXPECT_EQ(WinQueryWindowTextLength(pic), 5);
    char cut[3] = {};
    EXPECT_EQ(WinQueryWindowText(pic, sizeof(cut), cut), 2);
    EXPECT_STREQ(cut, "~S");
    EXPECT_TRUE(matches('s'));
    ASSERT_TRUE(WinSetWindowText(pic, "~\xC3\x9C"
                                      "ber")); // "~Über"
    EXPECT_TRUE(matches(0x00DC));
    EXPECT_FALSE(matches('u'));
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, DialogCodesFollowTheType)
{
    struct Case
    {
        ULONG style;
        ULONG code;
    };
    const Case cases[] = {
        {PBS_PUSHBUTTON, DLGC_BUTTON | DLGC_PUSHBUTTON},
        {PBS_ANIMATEDPUSH | PBS_DEFAULT, DLGC_BUTTON | DLGC_DEFAULT},
        {PBS_CHECKBOX, DLGC_BUTTON | DLGC_CHECKBOX},
        {PBS_MULTISTATE, DLGC_BUTTON | DLGC_CHECKBOX},
        {PBS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {PBS_ANIMATION, DLGC_STATIC},
    };
    for (const Case& c : cases)
    {
        const HWND pic = Make(c.style);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(pic, WM_QUERYDLGCODE, nullptr, nullptr)), c.code)
            << c.style;
        WinDestroyWindow(pic);
    }
    const HWND push = Make(PBS_PUSHBUTTON);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(push, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr)), TRUE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(push, WM_QUERYDLGCODE, nullptr, nullptr)),
              DLGC_BUTTON | DLGC_DEFAULT);
    WinDestroyWindow(push);
}

// ---- size ------------------------------------------------------------------

TEST_F(PicButtonTest, SizeToImageAndFillParent)
{
    CtlDef def;
    def.frames = {{SBMP_CHECKMARK, kStop, GRAPHIC_SYSBITMAP}};
    def.border = 1;
    def.bevel = 2;
    SWP swp{};
    const HWND check = Make(PBS_CHECKBOX | PBS_SIZETOIMAGE, def, "", 10, 10, 80, 40);
    WinQueryWindowPos(check, &swp);
    EXPECT_EQ(swp.cx, 16 + 2 + 4);
    EXPECT_EQ(swp.cy, 16 + 2 + 4);
    const HWND push = Make(PBS_PUSHBUTTON | PBS_SIZETOIMAGE, def, "", 100, 10, 80, 40, 78);
    WinQueryWindowPos(push, &swp);
    EXPECT_EQ(swp.cx, 16 + 2 + 4 + 2);
    EXPECT_EQ(swp.x, 100);

    const HWND filling = Make(PBS_ANIMATION | PBS_FILLPARENT, def, "", 5, 5, 10, 10, 79);
    ASSERT_TRUE(testkit::WaitIdle());
    WinQueryWindowPos(filling, &swp);
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, 0);
    EXPECT_EQ(swp.cx, kOwnerCx);
    EXPECT_EQ(swp.cy, kOwnerCy);
    WinDestroyWindow(filling);
    WinDestroyWindow(push);
    WinDestroyWindow(check);
}

// ---- owner draw and the look -----------------------------------------------

TEST_F(PicButtonTest, OwnerIsOfferedEveryElementInOrder)
{
    CtlDef def;
    def.frames = {{SBMP_CHECKMARK, kPass, GRAPHIC_SYSBITMAP}};
    const HWND pic = Make(PBS_PUSHBUTTON | PBS_OWNERDRAW | PBS_IMAGEINCONTENT | PBS_TEXTVCENTER,
                          def, "~Owner", 20, 20, 120, 40);
    WinSetFocus(HWND_DESKTOP, pic);
    ASSERT_TRUE(testkit::WaitIdle());
    gDrawn.clear();
    gItems.clear();
    WinInvalidateRect(pic, nullptr, FALSE);
    ASSERT_TRUE(WinUpdateWindow(owner_));
    EXPECT_EQ(gDrawn, (std::vector<LONG>{PBE_OUTERFRAME, PBE_BORDER, PBE_BEVEL, PBE_CONTENT,
                                         PBE_IMAGE, PBE_TEXT, PBE_FOCUS}));
    ASSERT_FALSE(gItems.empty());
    const OWNERITEM& outer = gItems.front();
    EXPECT_EQ(outer.hwnd, pic);
    EXPECT_NE(outer.hps, 0u);
    EXPECT_EQ(outer.fsState, 0u);     // the current frame
    EXPECT_EQ(outer.fsAttribute, 1u); // up
    EXPECT_EQ(outer.hItem, 0u);
    EXPECT_EQ(outer.rclItem.xRight, 120);
    EXPECT_EQ(outer.rclItem.yTop, 40);
    EXPECT_EQ(gItems[1].rclItem.xLeft, 1); // the border inside the outer frame
    WinSendMsg(pic, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
    gItems.clear();
    ASSERT_TRUE(WinUpdateWindow(owner_));
    ASSERT_FALSE(gItems.empty());
    EXPECT_EQ(gItems.front().fsAttribute, 0u); // down
    WinSendMsg(pic, BM_SETHILITE, MPFROMSHORT(FALSE), nullptr);

    // The owner draws the image area itself.
    gOwnerDraws = {PBE_IMAGE};
    WinInvalidateRect(pic, nullptr, FALSE);
    EXPECT_EQ(Pixel(pic, 60, 20), kOwnerRed);
    gOwnerDraws.clear();
    WinInvalidateRect(pic, nullptr, FALSE);
    EXPECT_NE(Pixel(pic, 60, 20), kOwnerRed);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, BevelIsRaisedAndSunkenWhenPressed)
{
    CtlDef def; // no frames, border 1, bevel 3
    def.bevel = 3;
    const HWND pic = Make(PBS_CHECKBOX, def, "", 20, 20, 60, 40);
    const LONG light = Sys(SYSCLR_BUTTONLIGHT);
    const LONG dark = Sys(SYSCLR_BUTTONDARK);
    // Border at the edge, bevel 3 pixels inside it, the image area within.
    EXPECT_EQ(Pixel(pic, 30, 0), Sys(SYSCLR_BUTTONDARK));
    EXPECT_EQ(Pixel(pic, 30, 38), light); // top
    EXPECT_EQ(Pixel(pic, 1, 20), light);  // left
    EXPECT_EQ(Pixel(pic, 30, 1), dark);   // bottom
    EXPECT_EQ(Pixel(pic, 58, 20), dark);  // right
    EXPECT_EQ(Pixel(pic, 30, 20), Sys(SYSCLR_BUTTONMIDDLE));
    WinSendMsg(pic, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    EXPECT_EQ(Pixel(pic, 30, 38), dark);
    EXPECT_EQ(Pixel(pic, 58, 20), light);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, DefaultButtonHasItsOuterFrame)
{
    const HWND pic = Make(PBS_PUSHBUTTON | PBS_DEFAULT, std::nullopt, "", 20, 20, 60, 30);
    const LONG frame = Sys(SYSCLR_BUTTONDEFAULT);
    EXPECT_EQ(Pixel(pic, 30, 0), frame);
    EXPECT_EQ(Pixel(pic, 0, 15), frame);
    EXPECT_EQ(Pixel(pic, 0, 0), Sys(SYSCLR_DIALOGBACKGROUND)); // corners left out
    WinSendMsg(pic, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
    EXPECT_EQ(Pixel(pic, 30, 0), Sys(SYSCLR_DIALOGBACKGROUND));
    EXPECT_EQ(Pixel(pic, 30, 1), Sys(SYSCLR_BUTTONDARK));
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, ImageIsDrawnAndDisabledTextFades)
{
    CtlDef def;
    def.frames = {{SBMP_CHECKMARK, kLeft, GRAPHIC_SYSBITMAP}};
    def.bevel = 0;
    def.border = 0;
    const HWND pic =
        Make(PBS_CHECKBOX | PBS_IMAGEBESIDETEXT | PBS_TEXTVCENTER, def, "~Text", 20, 20, 100, 30);
    const LONG text = Sys(SYSCLR_WINDOWTEXT);
    const LONG background = Sys(SYSCLR_BUTTONMIDDLE);
    // The image column is the bitmap's 16 pixels, centred vertically, on the
    // background; the text area beside it on the surround.
    const RECTL column{0, 7, 16, 23};
    const RECTL textArea{20, 0, 100, 30};
    EXPECT_EQ(Pixel(pic, 0, 7), background);
    EXPECT_EQ(Pixel(pic, 0, 6), Sys(SYSCLR_DIALOGBACKGROUND));
    EXPECT_EQ(Pixel(pic, 60, 2), Sys(SYSCLR_DIALOGBACKGROUND));
    const LONG glyph = CountColor(pic, background, column, true);
    EXPECT_GT(glyph, 10);
    EXPECT_GT(CountColor(pic, text, textArea), 0);
    WinEnableWindow(pic, FALSE);
    EXPECT_EQ(CountColor(pic, text, textArea), 0);
    EXPECT_GT(CountColor(pic, Sys(SYSCLR_DISABLEDTEXT), textArea), 0);
    // The disabled picture is halftoned: fewer of its pixels show.
    EXPECT_LT(CountColor(pic, background, column, true), glyph);
    WinDestroyWindow(pic);
}

TEST_F(PicButtonTest, FocusLinesShowWhileFocused)
{
    const HWND pic = Make(PBS_PUSHBUTTON, std::nullopt, "~Focus", 20, 20, 80, 30);
    const LONG focus = Sys(SYSCLR_BUTTONDEFAULT);
    EXPECT_EQ(CountColor(pic, focus), 0);
    WinSetFocus(HWND_DESKTOP, pic);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_GT(CountColor(pic, focus), 0);
    WinSetFocus(HWND_DESKTOP, owner_);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(CountColor(pic, focus), 0);
    WinDestroyWindow(pic);
}

// A row of picture buttons in their states, at scale 1 and 2, for a person
// to look at.
TEST_F(PicButtonTest, PictureOfTheStates)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        platform::gpi::SetDisplayScale(scale);
        const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 560, 120,
                                         0, HWND_TOP, 0, nullptr, nullptr);
        CtlDef pointer;
        pointer.frames = Pointers(3, kLeft | PFF_STOPFRAME);
        pointer.bevel = 2;
        CtlDef check;
        check.frames = {{SBMP_ARROWRIGHT, kLeft | PFF_STOPFRAME, GRAPHIC_SYSBITMAP},
                        {SBMP_CHECKMARK, kLeft | PFF_STOPFRAME, GRAPHIC_SYSBITMAP}};
        check.bevel = 2;
        CtlDef plain;
        plain.frames = Pointers(8, kStop);
        plain.lineType = 0;
        plain.border = 0;
        plain.bevel = 0;
        plain.interval = kQuietInterval;
        auto make =
            [this, top](LONG x, LONG y, ULONG style, const CtlDef& def, PCSZ text, USHORT id)
        { return Make(style, def, text, x, y, 100, 44, id, top); };
        const ULONG push = PBS_PUSHBUTTON | PBS_IMAGEBESIDETEXT | PBS_TEXTVCENTER;
        make(10, 66, push, pointer, "~Normal", 1);
        make(120, 66, push | PBS_DEFAULT, pointer, "~Default", 2);
        const HWND focused = make(230, 66, push, pointer, "~Focused", 3);
        const HWND pressed = make(340, 66, push, pointer, "~Pressed", 4);
        make(450, 66, push | WS_DISABLED, pointer, "D~isabled", 5);
        const ULONG box = PBS_CHECKBOX | PBS_IMAGEBESIDETEXT | PBS_TEXTVCENTER;
        make(10, 12, box, check, "~Unchecked", 6);
        const HWND checked = make(120, 12, box, check, "~Checked", 7);
        make(230, 12, PBS_PUSHBUTTON | PBS_TEXTCENTER | PBS_TEXTVCENTER, CtlDef{}, "~Text only", 8);
        const HWND turning = make(340, 12, 0x0515, plain, "", 9);
        CtlDef pattern = pointer;
        pattern.pattern = 3; // hatched
        make(450, 12, PBS_ANIMATION | PBS_IMAGEINCONTENT, pattern, "", 10);
        WinSetFocus(HWND_DESKTOP, focused);
        WinSendMsg(pressed, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
        WinSendMsg(checked, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        Tick(turning);
        Tick(turning);
        ASSERT_TRUE(testkit::WaitIdle());
        const std::string path =
            testrun::PictureFolder() + "tandrel-picbuttons-x" + std::to_string(scale) + ".png";
        EXPECT_TRUE(testkit::SavePicture(top, path));
        WinDestroyWindow(top);
    }
    platform::gpi::SetDisplayScale(displayScale);
}

} // namespace
