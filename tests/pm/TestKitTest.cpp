// The test kit: waiting for idle queues, pictures of windows, answers for the
// modal loops and file choosers, and input as a user gives it.
#include "testing/TestKit.h"

#include "PmThread.h"
#include "driver/headless/HeadlessState.h"
#include "testing/MessageTrace.h"

#include <atomic>
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

constexpr PCSZ kBusyClass = "PmTestKitBusy";
constexpr PCSZ kColourClass = "PmTestKitColour";
constexpr PCSZ kDialogClass = "PmTestKitDialog";

constexpr ULONG WM_BUSY = WM_USER + 10;  // works until gRelease
constexpr ULONG WM_CHAIN = WM_USER + 11; // posts itself again mp1 more times

std::atomic<bool> gBusyStarted{false};
std::atomic<bool> gRelease{false};
std::atomic<int> gBusyDone{0};
std::atomic<int> gChained{0};
std::atomic<int> gPaints{0};

MRESULT BusyProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_BUSY:
        gBusyStarted = true;
        while (!gRelease)
        {
            std::this_thread::yield();
        }
        ++gBusyDone;
        return nullptr;
    case WM_CHAIN:
        ++gChained;
        if (const LONG more = LONGFROMMP(mp1); more > 0)
        {
            WinPostMsg(hwnd, WM_CHAIN, MPFROMLONG(more - 1), nullptr);
        }
        return nullptr;
    case WM_PAINT:
        ++gPaints;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Fills itself with the colour in its window word 0.
MRESULT ColourProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
    {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    const HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL own{};
    WinQueryWindowRect(hwnd, &own);
    WinFillRect(hps, &own, static_cast<LONG>(WinQueryWindowULong(hwnd, 0)));
    WinEndPaint(hps);
    return nullptr;
}

std::vector<std::pair<ULONG, MPARAM>> gDialogCommands;

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND)
    {
        gDialogCommands.emplace_back(SHORT1FROMMP(mp1), mp2);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class TestKitTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kBusyClass, BusyProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kColourClass, ColourProc, 0, 4));
        ASSERT_TRUE(WinRegisterClass(hab_, kDialogClass, DialogProc, 0, 0));
        gBusyStarted = false;
        gRelease = false;
        gBusyDone = 0;
        gChained = 0;
        gPaints = 0;
        gDialogCommands.clear();
        testkit::ClearAnswers();
        platform::driver::headless::ClearHistory();
        WinSetFocus(HWND_DESKTOP, 0);
        std::string pattern = std::filesystem::temp_directory_path() / "testkit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        gRelease = true;
        testkit::ClearAnswers();
        WinSetFocus(HWND_DESKTOP, 0);
        std::filesystem::remove_all(dir_);
        PmFixture::TearDown();
    }

    HWND MakeColoured(HWND parent, LONG colour, LONG x, LONG y, LONG cx, LONG cy)
    {
        const HWND hwnd = WinCreateWindow(parent, kColourClass, "", 0, x, y, cx, cy, 0, HWND_TOP, 0,
                                          nullptr, nullptr);
        WinSetWindowULong(hwnd, 0, static_cast<ULONG>(colour));
        WinShowWindow(hwnd, TRUE);
        return hwnd;
    }

    std::string dir_;
};

// A second window thread with a busy window of its own.
struct BusyThread
{
    BusyThread()
    {
        while (window == 0)
        {
            std::this_thread::yield();
        }
    }

    std::atomic<HWND> window{0};
    pmtest::WindowThread thread{[this](HAB, HWND)
                                {
                                    window = WinCreateWindow(HWND_DESKTOP, kBusyClass, "Busy",
                                                             WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP,
                                                             0, nullptr, nullptr);
                                    return true;
                                }};
};

// ---- waiting ---------------------------------------------------------------

TEST_F(TestKitTest, WaitIdleWaitsWhileAnotherThreadIsBusy)
{
    BusyThread busy;
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_TRUE(WinPostMsg(busy.window, WM_BUSY, nullptr, nullptr));
    while (!gBusyStarted)
    {
        std::this_thread::yield();
    }
    EXPECT_FALSE(testkit::WaitIdle(50));
    gRelease = true;
    EXPECT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(gBusyDone, 1);
}

TEST_F(TestKitTest, WaitIdleWaitsForMessagesThatMakeMoreMessages)
{
    BusyThread busy;
    ASSERT_TRUE(WinPostMsg(busy.window, WM_CHAIN, MPFROMLONG(200), nullptr));
    EXPECT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(gChained, 201);
}

TEST_F(TestKitTest, WaitIdleWaitsForPaintsOfAnotherThread)
{
    BusyThread busy;
    ASSERT_TRUE(testkit::WaitIdle());
    const int before = gPaints;
    ASSERT_TRUE(WinInvalidateRect(busy.window, nullptr, FALSE));
    EXPECT_TRUE(testkit::WaitIdle());
    EXPECT_GT(gPaints, before);
    RECTL update{};
    EXPECT_FALSE(WinQueryUpdateRect(busy.window, &update));
}

TEST_F(TestKitTest, WaitIdleDispatchesTheCallersOwnQueue)
{
    const HWND own = MakeWindow(HWND_OBJECT, 0, kBusyClass);
    ASSERT_TRUE(WinPostMsg(own, WM_CHAIN, MPFROMLONG(5), nullptr));
    EXPECT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(gChained, 6);
    WinDestroyWindow(own);
}

TEST_F(TestKitTest, PumpDispatchesWhatIsDueAndLeavesWmQuit)
{
    const HWND own = MakeWindow(HWND_OBJECT, 0, kBusyClass);
    ASSERT_TRUE(WinPostMsg(own, WM_CHAIN, MPFROMLONG(0), nullptr));
    ASSERT_TRUE(WinPostMsg(0, WM_QUIT, nullptr, nullptr));
    ASSERT_TRUE(WinPostMsg(own, WM_CHAIN, MPFROMLONG(0), nullptr));
    EXPECT_EQ(testkit::Pump(hab_), 1);
    EXPECT_EQ(gChained, 1);
    QMSG qmsg{};
    EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_CHAIN);
    EXPECT_TRUE(WinPeekMsg(hab_, &qmsg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    WinDestroyWindow(own);
}

// ---- pictures --------------------------------------------------------------

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<ULONG> pixels; // rows from the top

    ULONG At(int x, int row) const { return pixels[std::size_t(row) * width + x]; }
};

std::optional<Picture> ReadPng(const std::string& path)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    Picture picture;
    picture.width = cairo_image_surface_get_width(image);
    picture.height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < picture.height; ++row)
    {
        for (int x = 0; x < picture.width; ++x)
        {
            ULONG pixel = 0;
            std::memcpy(&pixel, data + std::ptrdiff_t(row) * stride + x * 4, sizeof(pixel));
            picture.pixels.push_back(pixel);
        }
    }
    cairo_surface_destroy(image);
    return picture;
}

constexpr ULONG kRed = 0xFFFF0000;
constexpr ULONG kBlue = 0xFF0000FF;

TEST_F(TestKitTest, SavePictureWritesTheWindowsPartOfItsTopLevelWindow)
{
    const HWND top = MakeColoured(HWND_DESKTOP, CLR_RED, 100, 100, 60, 40);
    const HWND child = MakeColoured(top, CLR_BLUE, 10, 5, 20, 10);
    ASSERT_NE(child, 0u);

    const std::string whole = dir_ + "/top.png";
    ASSERT_TRUE(testkit::SavePicture(top, whole));
    std::optional<Picture> picture = ReadPng(whole);
    ASSERT_TRUE(picture);
    const int scale = platform::driver::Current().Scale(); // device pixels per logical pixel
    ASSERT_EQ(picture->width, 60 * scale);
    ASSERT_EQ(picture->height, 40 * scale);
    // The child covers x 10..29, y 5..14: rows 25..34 from the top.
    struct Probe
    {
        int x;
        int row;
        ULONG colour;
    };
    const Probe probes[] = {{0, 0, kRed},    {59, 39, kRed}, {10, 25, kBlue},
                            {29, 34, kBlue}, {9, 30, kRed},  {30, 30, kRed},
                            {20, 24, kRed},  {20, 35, kRed}, {15, 30, kBlue}};
    for (const Probe& probe : probes)
    {
        EXPECT_EQ(picture->At(probe.x * scale, probe.row * scale), probe.colour)
            << "at " << probe.x << ", row " << probe.row;
    }

    const std::string part = dir_ + "/child.png";
    ASSERT_TRUE(testkit::SavePicture(child, part));
    std::optional<Picture> inner = ReadPng(part);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->width, 20 * scale);
    ASSERT_EQ(inner->height, 10 * scale);
    for (ULONG pixel : inner->pixels)
    {
        ASSERT_EQ(pixel, kBlue);
    }
    WinDestroyWindow(top);
}

TEST_F(TestKitTest, SavePictureFailsWithoutASurfaceOrAPlaceToWrite)
{
    const HWND object = MakeWindow(HWND_OBJECT);
    EXPECT_FALSE(testkit::SavePicture(object, dir_ + "/object.png"));
    EXPECT_FALSE(testkit::SavePicture(0x7FFF0001, dir_ + "/stale.png"));
    const HWND top = MakeColoured(HWND_DESKTOP, CLR_RED, 0, 0, 8, 8);
    EXPECT_FALSE(testkit::SavePicture(top, dir_ + "/missing/dir/top.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/object.png"));
    WinDestroyWindow(top);
    WinDestroyWindow(object);
}

// ---- answers ---------------------------------------------------------------

TEST_F(TestKitTest, ModalAnswersReachTheModalLoopsOnTheirThread)
{
    const HWND dialog = MakeWindow(HWND_OBJECT);
    std::vector<std::pair<HWND, ULONG>> answered;
    std::thread::id answeredOn;
    testkit::AnswerModal(
        [&](HWND hwnd, ULONG msgf)
        {
            answered.emplace_back(hwnd, msgf);
            answeredOn = std::this_thread::get_id();
        });
    platform::driver::Current().ModalStarted(dialog, MSGF_MESSAGEBOX);
    platform::driver::Current().ModalStarted(dialog, MSGF_DIALOGBOX);
    ASSERT_EQ(answered.size(), 2u);
    EXPECT_EQ(answered[0], std::make_pair(dialog, MSGF_MESSAGEBOX));
    EXPECT_EQ(answered[1], std::make_pair(dialog, MSGF_DIALOGBOX));
    EXPECT_EQ(answeredOn, std::this_thread::get_id());

    // A queued answer goes first, once; then the standing one again.
    testkit::DismissNextDialog(DID_OK);
    platform::driver::Current().ModalStarted(dialog, MSGF_DIALOGBOX);
    EXPECT_EQ(answered.size(), 2u);
    platform::driver::Current().ModalStarted(dialog, MSGF_DIALOGBOX);
    EXPECT_EQ(answered.size(), 3u);

    testkit::ClearAnswers();
    platform::driver::Current().ModalStarted(dialog, MSGF_DIALOGBOX);
    EXPECT_EQ(answered.size(), 3u);
    EXPECT_EQ(platform::driver::headless::ModalStarts().size(), 5u);
    testkit::Pump(hab_);
    WinDestroyWindow(dialog);
}

TEST_F(TestKitTest, DismissNextDialogEndsWinProcessDlg)
{
    const HWND dialog = WinCreateWindow(HWND_DESKTOP, kDialogClass, "Question", 0, 0, 0, 100, 50, 0,
                                        HWND_TOP, 0, nullptr, nullptr);
    ASSERT_NE(dialog, 0u);
    testkit::DismissNextDialog(DID_CANCEL);
    EXPECT_EQ(WinProcessDlg(dialog), DID_CANCEL);
    ASSERT_EQ(gDialogCommands.size(), 1u);
    EXPECT_EQ(gDialogCommands[0].first, DID_CANCEL);
    const auto starts = platform::driver::headless::ModalStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].hwnd, dialog);
    EXPECT_EQ(starts[0].msgf, MSGF_DIALOGBOX);
    WinDestroyWindow(dialog);
}

TEST_F(TestKitTest, FileAnswersReachTheChooserInOrderThenItCancels)
{
    testkit::AnswerFileDialog(std::string("/tmp/chosen.txt"));
    testkit::AnswerFileDialog(std::nullopt);
    std::vector<std::optional<std::string>> answers;
    platform::driver::FileChoice choice;
    choice.title = "Open";
    choice.patterns = {"*.txt"};
    for (int i = 0; i < 3; ++i)
    {
        platform::driver::Current().ChooseFile(choice, [&answers](std::optional<std::string> path)
                                               { answers.push_back(path); });
    }
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0], std::optional<std::string>("/tmp/chosen.txt"));
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_EQ(answers[2], std::nullopt); // nothing queued: cancelled
    const auto asked = platform::driver::headless::FileChoices();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].title, "Open");
    EXPECT_EQ(asked[0].patterns, std::vector<std::string>{"*.txt"});
}

// ---- what the desktop shows ------------------------------------------------

TEST_F(TestKitTest, NativeFactsAndClipboard)
{
    const HWND top = WinCreateWindow(HWND_DESKTOP, kColourClass, "Facts", 0, 1, 2, 30, 40, 0,
                                     HWND_TOP, 0, nullptr, nullptr);
    EXPECT_EQ(testkit::NativeTitle(top), std::optional<std::string>("Facts"));
    EXPECT_FALSE(testkit::NativeVisible(top));
    WinShowWindow(top, TRUE);
    EXPECT_TRUE(testkit::NativeVisible(top));
    std::optional<RECTL> rect = testkit::NativeRect(top);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->xLeft, 1);
    EXPECT_EQ(rect->yTop, 42);
    WinDestroyWindow(top);
    EXPECT_FALSE(testkit::NativeTitle(top));
    EXPECT_FALSE(testkit::NativeRect(top));

    testkit::SetClipboardText("line");
    EXPECT_EQ(testkit::ClipboardText(), std::optional<std::string>("line"));
    const auto beeps = testkit::Beeps().count;
    platform::driver::Current().Beep(1000, 10);
    EXPECT_EQ(testkit::Beeps().count, beeps + 1);
}

// ---- input -----------------------------------------------------------------

TEST_F(TestKitTest, ClickReachesTheWindowUnderThePointInItsCoordinates)
{
    const HWND top = MakeColoured(HWND_DESKTOP, CLR_RED, 200, 300, 100, 100);
    const HWND child = MakeColoured(top, CLR_BLUE, 20, 30, 50, 40);
    ASSERT_TRUE(testkit::WaitIdle());
    tracetest::Recording recording(child);
    ASSERT_TRUE(testkit::Click(child, 5, 6));
    ASSERT_TRUE(testkit::WaitIdle());
    const std::vector<tracetest::Step> steps =
        tracetest::Only(recording.Take(), {WM_BUTTON1DOWN, WM_BUTTON1UP});
    EXPECT_TRUE(tracetest::Matches(steps, {{Kind::Dispatched, child, WM_BUTTON1DOWN},
                                           {Kind::Dispatched, child, WM_BUTTON1UP}}));
    for (const tracetest::Step& step : steps)
    {
        EXPECT_EQ(SHORT1FROMMP(*step.mp1), 5);
        EXPECT_EQ(SHORT2FROMMP(*step.mp1), 6);
    }
    EXPECT_FALSE(testkit::Click(0x7FFF0002, 1, 1));
    WinDestroyWindow(top);
}

TEST_F(TestKitTest, TypeGivesACharacterKeyPerCharacterOfTheText)
{
    const HWND top = MakeColoured(HWND_DESKTOP, CLR_RED, 0, 0, 40, 40);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, top));
    ASSERT_TRUE(testkit::WaitIdle());
    tracetest::Recording recording(top);
    ASSERT_FALSE(testkit::Type("bad \xFF byte"));
    ASSERT_TRUE(testkit::Type("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\n"));
    ASSERT_TRUE(testkit::WaitIdle());
    struct Typed
    {
        USHORT unit;
        USHORT vk;
    };
    std::vector<Typed> typed;
    for (const tracetest::Step& step : tracetest::Only(recording.Take(), {WM_CHAR}))
    {
        const USHORT flags = SHORT1FROMMP(*step.mp1);
        if (step.kind == Kind::Dispatched && (flags & KC_KEYUP) == 0)
        {
            typed.push_back({SHORT1FROMMP(*step.mp2), SHORT2FROMMP(*step.mp2)});
        }
    }
    const Typed expected[] = {{'a', 0},    {0xE9, 0},   {0x20AC, 0},
                              {0xD834, 0}, {0xDD1E, 0}, {'\r', VK_NEWLINE}};
    ASSERT_EQ(typed.size(), std::size(expected));
    for (std::size_t i = 0; i < typed.size(); ++i)
    {
        EXPECT_EQ(typed[i].unit, expected[i].unit) << i;
        EXPECT_EQ(typed[i].vk, expected[i].vk) << i;
    }
    WinDestroyWindow(top);
}

} // namespace
