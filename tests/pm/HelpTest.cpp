// The help manager: help instances from a HELPINIT, the libraries and help
// tables they use, WM_HELP from F1 and from other windows to the panel the
// table names, and the help window that shows it.
//
// The dialogs 400 and 410 and the help tables 450 and 460 are in
// DialogTest.rc; the library HelpTest.hlp, built from HelpTest.help.txt, sits
// beside the test executable.
#include "PmThread.h"
#include "dos/Namespace.h"
#include "platform/hm.h"
#include "platform/msgfmt.h"
#include "pm/Paint.h"
#include "support/TestRun.h"
#include "testing/MessageTrace.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using pmtest::PmFixture;
using pmtrace::Kind;

constexpr PCSZ kLibraryPath = TANDREL_TEST_HELP_LIBRARY;
constexpr PCSZ kLibraryName = "HelpTest.hlp";
constexpr ULONG kTable = 450;
constexpr ULONG kSecondTable = 460;
constexpr ULONG kDialog = 400;
constexpr ULONG kOtherDialog = 410;
constexpr USHORT kBoxId = 7; // a message box of message 7 in the help table

PVOID TableResource(ULONG id)
{
    return reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(MAKEULONG(id, 0xFFFF)));
}

// ---- what the tests' windows saw ---------------------------------------------

std::vector<std::pair<HWND, ULONG>> gErrors; // HM_ERROR: the frame and the code
bool gDismissAfterHelp = false;

struct Filtered
{
    HWND hwnd;
    MPARAM mp1;
    ULONG msgf;
};
std::vector<Filtered> gFilteredHelp;
// The instance the filter hook associates with the window of a WM_HELP that
// passes, as the program's hook does.
HWND gHookInstance = 0;

MRESULT HelpDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == HM_ERROR)
    {
        gErrors.emplace_back(hwnd, LONGFROMMP(mp1));
        return nullptr;
    }
    if (msg == WM_HELP && gDismissAfterHelp)
    {
        WinDefDlgProc(hwnd, msg, mp1, mp2);
        WinDismissDlg(hwnd, 1);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT FieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

BOOL HelpFilterHook(HAB, PQMSG pqmsg, ULONG msgf)
{
    if (pqmsg->msg == WM_HELP)
    {
        gFilteredHelp.push_back({pqmsg->hwnd, pqmsg->mp1, msgf});
        if (gHookInstance != 0)
        {
            WinAssociateHelpInstance(gHookInstance, pqmsg->hwnd);
        }
    }
    return FALSE;
}

// ---- help libraries made by the tests ------------------------------------------

struct Panel
{
    USHORT id;
    std::string title;
    std::string text;
};

void PutU16(std::string& out, std::size_t at, USHORT value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8);
}

void PutU32(std::string& out, std::size_t at, ULONG value)
{
    PutU16(out, at, static_cast<USHORT>(value & 0xFFFF));
    PutU16(out, at + 2, static_cast<USHORT>(value >> 16));
}

// A help library in the format the help manager reads (panels by rising id).
std::string LibraryBytes(const std::string& title, const std::vector<Panel>& panels)
{
    std::string out(res::kHelpLibraryHeaderSize + panels.size() * res::kHelpPanelEntrySize, '\0');
    auto addText = [&out](const std::string& text)
    {
        const auto offset = static_cast<ULONG>(out.size());
        out += text;
        return offset;
    };
    PutU32(out, 0, res::kHelpLibraryMagic);
    PutU16(out, 4, res::kHelpLibraryVersion);
    PutU32(out, 12, addText(title));
    PutU32(out, 16, static_cast<ULONG>(title.size()));
    PutU32(out, 20, static_cast<ULONG>(panels.size()));
    for (std::size_t i = 0; i < panels.size(); ++i)
    {
        const std::size_t at = res::kHelpLibraryHeaderSize + i * res::kHelpPanelEntrySize;
        PutU16(out, at, panels[i].id);
        PutU32(out, at + 4, addText(panels[i].title));
        PutU32(out, at + 8, static_cast<ULONG>(panels[i].title.size()));
        PutU32(out, at + 12, addText(panels[i].text));
        PutU32(out, at + 16, static_cast<ULONG>(panels[i].text.size()));
    }
    PutU32(out, 8, static_cast<ULONG>(out.size()));
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- the fixture ---------------------------------------------------------------

class HelpTest : public PmFixture
{
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path() / "tandrel-help-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        Remember("XDG_CONFIG_HOME");
        Remember("HELP");
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        unsetenv("HELP");
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, "HelpField", FieldProc, 0, 0));
        gErrors.clear();
        gFilteredHelp.clear();
        gDismissAfterHelp = false;
        gHookInstance = 0;
    }
    void TearDown() override
    {
        testkit::ClearAnswers();
        if (instance_ != 0)
        {
            WinDestroyHelpInstance(instance_);
        }
        for (HWND frame : frames_)
        {
            WinDestroyWindow(frame);
        }
        PmFixture::TearDown();
        for (auto& [name, value] : saved_)
        {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    void Remember(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    static HELPINIT Init(PCSZ library, PVOID table)
    {
        HELPINIT init{};
        init.cb = sizeof(init);
        init.phtHelpTable = table;
        init.pszHelpWindowTitle = "Test Help";
        init.pszHelpLibraryName = library;
        return init;
    }

    // The instance of the test library and help table 450, associated with
    // a frame of dialog 400.
    void StartHelp()
    {
        HELPINIT init = Init(kLibraryName, TableResource(kTable));
        instance_ = WinCreateHelpInstance(hab_, &init);
        ASSERT_NE(instance_, 0u) << init.ulReturnCode;
        EXPECT_EQ(init.ulReturnCode, 0u);
        frame_ = Load(kDialog);
        ASSERT_NE(frame_, 0u);
        ASSERT_TRUE(WinAssociateHelpInstance(instance_, frame_));
    }

    HWND Load(ULONG id)
    {
        const HWND frame = WinLoadDlg(HWND_DESKTOP, 0, HelpDlgProc, 0, id, nullptr);
        if (frame != 0)
        {
            frames_.push_back(frame);
            WinShowWindow(frame, TRUE);
        }
        return frame;
    }

    USHORT Displayed() const
    {
        return SHORT1FROMMR(WinSendMsg(instance_, HM_QUERY_DISPLAYED_PANEL, nullptr, nullptr));
    }

    // WM_HELP sent to the frame with the focus on one of its items.
    USHORT HelpFor(HWND frame, USHORT item, USHORT mp1Id = 0)
    {
        WinSendMsg(instance_, HM_DISMISS_WINDOW, nullptr, nullptr);
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame, item));
        WinSendMsg(frame, WM_HELP, MPFROMSHORT(mp1Id != 0 ? mp1Id : item),
                   MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return Displayed();
    }

    // The top-level window the help manager shows its panels in.
    HWND HelpWindow() const
    {
        const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
        return std::find(frames_.begin(), frames_.end(), active) == frames_.end() ? active : 0;
    }

    std::string dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::vector<HWND> frames_;
    HWND instance_ = 0;
    HWND frame_ = 0;
};

// ---- creating an instance ------------------------------------------------------

TEST_F(HelpTest, CreationFailsWithTheReasonInTheBlock)
{
    const std::string damaged = dir_ + "/Damaged.hlp";
    WriteFile(damaged, LibraryBytes("Damaged", {{1, "One", "text"}}).substr(0, 30));
    HELPINIT pointer{}; // a help table given as a pointer, not as MAKEULONG(id, 0xFFFF)
    struct Case
    {
        const char* what;
        PCSZ library;
        PVOID table;
        ULONG cb;
        ULONG expected;
    };
    const Case cases[] = {
        {"missing library", "NoSuchLibrary.hlp", TableResource(kTable), sizeof(HELPINIT),
         PMHERR_HELP_LIBRARY_NOT_FOUND},
        {"one of two missing", "HelpTest.hlp Missing.hlp", TableResource(kTable), sizeof(HELPINIT),
         PMHERR_HELP_LIBRARY_NOT_FOUND},
        {"damaged library", damaged.c_str(), TableResource(kTable), sizeof(HELPINIT),
         PMHERR_HELP_LIBRARY_NOT_FOUND},
        {"missing table", kLibraryName, TableResource(999), sizeof(HELPINIT),
         PMHERR_INVALID_HELP_TABLE},
        {"table as a pointer", kLibraryName, &pointer, sizeof(HELPINIT), PMHERR_INVALID_HELP_TABLE},
        {"block too small", kLibraryName, TableResource(kTable), 44,
         PMHERR_HELP_INST_CALLED_INVALID},
    };
    for (const Case& c : cases)
    {
        HELPINIT init = Init(c.library, c.table);
        init.cb = c.cb;
        init.ulReturnCode = 12345;
        EXPECT_EQ(WinCreateHelpInstance(hab_, &init), 0u) << c.what;
        EXPECT_EQ(init.ulReturnCode, c.expected) << c.what;
    }
    EXPECT_EQ(WinCreateHelpInstance(hab_, nullptr), 0u);
}

TEST_F(HelpTest, LibraryIsFoundBesideTheProgramByPathAndOnHelpDirectories)
{
    const std::string other = dir_ + "/Elsewhere";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    WriteFile(other + "/Moved.hlp", LibraryBytes("Moved", {{1, "One", "text"}}));
    std::string dosOther;
    ASSERT_EQ(dosfs::ToDos(other, dosOther), NO_ERROR);
    std::string dosLibrary;
    ASSERT_EQ(dosfs::ToDos(kLibraryPath, dosLibrary), NO_ERROR);

    struct Case
    {
        const char* what;
        const char* help; // null: no HELP variable
        std::string library;
        bool found;
    };
    const Case cases[] = {
        {"beside the program, any case", nullptr, "helptest.HLP", true},
        {"by DOS path", nullptr, dosLibrary, true},
        {"not on the path", nullptr, "Moved.hlp", false},
        {"native HELP directories", "/nonexistent:", "Moved.hlp", true},
        {"DOS HELP directories", "Z:\\NOWHERE;", "Moved.hlp", true},
    };
    for (const Case& c : cases)
    {
        if (c.help == nullptr)
        {
            unsetenv("HELP");
        }
        else
        {
            const std::string help = std::string(c.help) + (c.help[0] == '/' ? other : dosOther);
            setenv("HELP", help.c_str(), 1);
        }
        HELPINIT init = Init(c.library.c_str(), nullptr);
        const HWND instance = WinCreateHelpInstance(hab_, &init);
        EXPECT_EQ(instance != 0, c.found) << c.what;
        EXPECT_EQ(init.ulReturnCode, c.found ? 0u : PMHERR_HELP_LIBRARY_NOT_FOUND) << c.what;
        if (instance != 0)
        {
            EXPECT_TRUE(WinDestroyHelpInstance(instance));
        }
    }
}

// ---- F1 ------------------------------------------------------------------------

TEST_F(HelpTest, F1BecomesAPostedHelpMessageThatModalLoopsSeeAndOpensThePanel)
{
    StartHelp();
    // The association comes from the hook, while the WM_HELP passes.
    ASSERT_TRUE(WinAssociateHelpInstance(instance_, 0));
    gHookInstance = instance_;
    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, HelpFilterHook, 0));
    gDismissAfterHelp = true;
    const HWND two = WinWindowFromID(frame_, 402);
    testkit::AnswerModal(
        [two](HWND, ULONG)
        {
            WinSetFocus(HWND_DESKTOP, two);
            testkit::Key(VK_F1);
        });
    tracetest::Recording recording;
    EXPECT_EQ(WinProcessDlg(frame_), 1u);
    const auto entries = recording.Take();
    WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, HelpFilterHook, 0);

    const MPARAM fromKey = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
    const auto help = tracetest::Only(entries, {WM_HELP});
    EXPECT_TRUE(tracetest::Matches(
        help, {{Kind::Posted, frame_, WM_HELP}, {Kind::Dispatched, frame_, WM_HELP}}));
    for (const tracetest::Step& step : help)
    {
        EXPECT_EQ(step.mp1, MPFROMSHORT(402));
        EXPECT_EQ(step.mp2, fromKey);
    }
    ASSERT_EQ(gFilteredHelp.size(), 1u);
    EXPECT_EQ(gFilteredHelp[0].hwnd, frame_);
    EXPECT_EQ(gFilteredHelp[0].msgf, MSGF_DIALOGBOX);
    // The F1 press reached no window as a key; its release did.
    for (const tracetest::Step& step : tracetest::Only(entries, {WM_CHAR}))
    {
        if (SHORT2FROMMP(*step.mp2) == VK_F1)
        {
            EXPECT_NE(SHORT1FROMMP(*step.mp1) & KC_KEYUP, 0);
        }
    }
    EXPECT_EQ(Displayed(), 102);
    const HWND window = HelpWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(testkit::NativeTitle(window), "Test Help - Field two");
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(HelpTest, F1WithAShiftKeyIsAKeyLikeAnyOther)
{
    StartHelp();
    for (USHORT shift : {KC_SHIFT, KC_CTRL, KC_ALT})
    {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame_, 401));
        tracetest::Recording recording;
        testkit::Key(VK_F1, shift);
        ASSERT_TRUE(testkit::WaitIdle());
        EXPECT_TRUE(tracetest::Only(recording.Take(), {WM_HELP}).empty()) << shift;
        EXPECT_EQ(Displayed(), 0) << shift;
    }
}

// ---- choosing the panel --------------------------------------------------------

TEST_F(HelpTest, FocusedControlChoosesItsPanelElseTheExtendedOne)
{
    StartHelp();
    EXPECT_EQ(HelpFor(frame_, 401), 101);
    EXPECT_EQ(HelpFor(frame_, 402), 102);
    EXPECT_EQ(HelpFor(frame_, 403), 100); // no entry of its own: the extended panel
    EXPECT_TRUE(gErrors.empty());

    // An entry whose panel the library lacks: the frame hears of it, nothing shows.
    EXPECT_EQ(HelpFor(frame_, 404), 0);
    EXPECT_EQ(gErrors, (std::vector<std::pair<HWND, ULONG>>{{frame_, PMHERR_PANEL_NOT_FOUND}}));
}

TEST_F(HelpTest, ActiveWindowChoosesTheTableEntry)
{
    StartHelp();
    const HWND other = Load(kOtherDialog);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(WinAssociateHelpInstance(instance_, other));
    WinSendMsg(instance_, HM_SET_ACTIVE_WINDOW, MPFROMHWND(other), MPFROMHWND(other));
    EXPECT_EQ(HelpFor(other, 401), 111);
    // The help of frame 400 asked for while the other window is active.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(other, 401));
    WinSendMsg(frame_, WM_HELP, MPFROMSHORT(401), nullptr);
    EXPECT_EQ(Displayed(), 111);
    EXPECT_EQ(WinSendMsg(instance_, HM_EXT_HELP, nullptr, nullptr), nullptr);
    EXPECT_EQ(Displayed(), 110);

    WinSendMsg(instance_, HM_SET_ACTIVE_WINDOW, nullptr, nullptr);
    EXPECT_EQ(HelpFor(frame_, 401), 101); // the frame's own entry again
    ASSERT_TRUE(WinAssociateHelpInstance(instance_, 0));
    ASSERT_TRUE(WinAssociateHelpInstance(instance_, frame_));
    EXPECT_EQ(WinSendMsg(instance_, HM_EXT_HELP, nullptr, nullptr), nullptr);
    EXPECT_EQ(Displayed(), 100); // the extended panel of the associated frame
}

TEST_F(HelpTest, MessageBoxIdInHelpOpensThePanelOfThatId)
{
    StartHelp();
    // A box in front of the frame, as a message box of message 7 is: its id
    // is the message number, its buttons are 6 (Yes) and 9 (one without help).
    ULONG flags = FCF_TITLEBAR;
    const HWND box = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Question", WS_VISIBLE, 0, 0, 100, 50,
                                     frame_, HWND_TOP, kBoxId, &flags, nullptr);
    ASSERT_NE(box, 0u);
    frames_.push_back(box);
    for (USHORT id : {6, 9})
    {
        ASSERT_NE(WinCreateWindow(box, "HelpField", "", WS_VISIBLE, 0, 0, 10, 10, box, HWND_TOP, id,
                                  nullptr, nullptr),
                  0u);
    }
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(box, 6));
    WinPostMsg(frame_, WM_HELP, MPFROMSHORT(kBoxId), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Displayed(), 103);

    // A focus in the box without a panel, and an entry without extended help.
    WinSendMsg(instance_, HM_DISMISS_WINDOW, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(box, 9));
    WinPostMsg(frame_, WM_HELP, MPFROMSHORT(kBoxId), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Displayed(), 0);
    EXPECT_EQ(gErrors, (std::vector<std::pair<HWND, ULONG>>{{frame_, PMHERR_PANEL_NOT_FOUND}}));

    // An id without an entry of its own is a control of the frame's entry.
    WinPostMsg(frame_, WM_HELP, MPFROMSHORT(402), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Displayed(), 102);
}

// ---- libraries and tables ------------------------------------------------------

TEST_F(HelpTest, LibraryNameSwitchesTheLibrary)
{
    StartHelp();
    const std::string second = dir_ + "/Second.hlp";
    WriteFile(second, LibraryBytes("Second", {{101, "Switched", "The second library."}}));
    std::string dosSecond;
    ASSERT_EQ(dosfs::ToDos(second, dosSecond), NO_ERROR);

    EXPECT_EQ(LONGFROMMR(
                  WinSendMsg(instance_, HM_SET_HELP_LIBRARY_NAME, MPFROMP("Missing.hlp"), nullptr)),
              PMHERR_HELP_LIBRARY_NOT_FOUND);
    EXPECT_EQ(HelpFor(frame_, 402), 102); // the first library still serves

    EXPECT_EQ(WinSendMsg(instance_, HM_SET_HELP_LIBRARY_NAME, MPFROMP(dosSecond.c_str()), nullptr),
              nullptr);
    EXPECT_EQ(HelpFor(frame_, 401), 101);
    EXPECT_EQ(testkit::NativeTitle(HelpWindow()), "Test Help - Switched");
    EXPECT_EQ(HelpFor(frame_, 402), 0); // the second library has no panel 102
    EXPECT_EQ(gErrors.size(), 1u);
}

TEST_F(HelpTest, LoadHelpTableReplacesTheTable)
{
    StartHelp();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_LOAD_HELP_TABLE,
                                    MPFROMLONG(LONG(MAKEULONG(999, 0xFFFF))), nullptr)),
              PMHERR_INVALID_HELP_TABLE);
    EXPECT_EQ(HelpFor(frame_, 401), 101); // the old table stays

    EXPECT_EQ(WinSendMsg(instance_, HM_LOAD_HELP_TABLE,
                         MPFROMLONG(LONG(MAKEULONG(kSecondTable, 0xFFFF))), MPFROMLONG(0)),
              nullptr);
    EXPECT_EQ(HelpFor(frame_, 401), 121);
    EXPECT_EQ(HelpFor(frame_, 402), 120);
}

// ---- instances, frames and owners ----------------------------------------------

TEST_F(HelpTest, InstanceIsFoundThroughParentsAndOwnersUntilDestroyed)
{
    StartHelp();
    ULONG flags = FCF_TITLEBAR;
    const HWND owned = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "Owned", 0, 0, 0, 50, 50, frame_,
                                       HWND_TOP, 77, &flags, nullptr);
    ASSERT_NE(owned, 0u);
    frames_.push_back(owned);
    const HWND inOwned = WinCreateWindow(owned, "HelpField", "", WS_VISIBLE, 0, 0, 10, 10, owned,
                                         HWND_TOP, 1, nullptr, nullptr);
    const HWND stranger = Load(kOtherDialog);

    EXPECT_EQ(WinQueryHelpInstance(frame_), instance_);
    EXPECT_EQ(WinQueryHelpInstance(WinWindowFromID(frame_, 401)), instance_);
    EXPECT_EQ(WinQueryHelpInstance(owned), instance_);
    EXPECT_EQ(WinQueryHelpInstance(inOwned), instance_);
    EXPECT_EQ(WinQueryHelpInstance(stranger), 0u);
    EXPECT_EQ(WinQueryHelpInstance(0), 0u);
    EXPECT_FALSE(WinAssociateHelpInstance(frame_, frame_)); // not an instance
    EXPECT_FALSE(WinAssociateHelpInstance(instance_, 0x12345678));

    ASSERT_TRUE(WinAssociateHelpInstance(instance_, 0));
    EXPECT_EQ(WinQueryHelpInstance(inOwned), 0u);
    ASSERT_TRUE(WinAssociateHelpInstance(instance_, frame_));

    EXPECT_EQ(HelpFor(frame_, 401), 101);
    const HWND window = HelpWindow();
    ASSERT_NE(window, 0u);
    const HWND instance = std::exchange(instance_, 0);
    EXPECT_TRUE(WinDestroyHelpInstance(instance));
    EXPECT_FALSE(WinIsWindow(hab_, instance));
    EXPECT_FALSE(WinIsWindow(hab_, window));
    EXPECT_EQ(WinQueryHelpInstance(frame_), 0u);
    EXPECT_FALSE(WinDestroyHelpInstance(instance));
    // WM_HELP without an instance does nothing.
    WinSendMsg(frame_, WM_HELP, MPFROMSHORT(401), nullptr);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(HelpTest, InstanceOfAnotherThreadServesWmHelp)
{
    StartHelp();
    std::atomic<HWND> remote{0};
    std::atomic<USHORT> shown{0};
    pmtest::WindowThread thread(
        [&](HAB hab, HWND)
        {
            HELPINIT init = Init(kLibraryName, TableResource(kTable));
            remote = WinCreateHelpInstance(hab, &init);
            return true;
        });
    while (remote.load() == 0)
    {
        std::this_thread::yield();
    }
    ASSERT_TRUE(WinAssociateHelpInstance(remote, frame_));
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(frame_, 402));
    WinSendMsg(frame_, WM_HELP, MPFROMSHORT(402), nullptr);
    shown = SHORT1FROMMR(WinSendMsg(remote, HM_QUERY_DISPLAYED_PANEL, nullptr, nullptr));
    EXPECT_EQ(shown.load(), 102);
    EXPECT_TRUE(WinDestroyHelpInstance(remote));
}

// ---- the help window -----------------------------------------------------------

class HelpWindowTest : public HelpTest
{
protected:
    // A checksum of what the window's client shows.
    static std::size_t Picture(HWND hwnd)
    {
        RECTL rect{};
        WinQueryWindowRect(hwnd, &rect);
        std::size_t sum = 0;
        for (LONG y = 0; y < rect.yTop; y += 2)
        {
            for (LONG x = 0; x < rect.xRight; x += 2)
            {
                sum = sum * 31 + pm::BackingPixel(hwnd, x, y).value_or(0);
            }
        }
        return sum;
    }
};

TEST_F(HelpWindowTest, ShowsThePanelBesideTheWindowScrollsAndHides)
{
    StartHelp();
    WinSendMsg(instance_, HM_SET_ACTIVE_WINDOW, MPFROMHWND(frame_), MPFROMHWND(frame_));
    EXPECT_EQ(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMSHORT(130), nullptr), nullptr);
    ASSERT_TRUE(testkit::WaitIdle());
    const HWND window = HelpWindow();
    ASSERT_NE(window, 0u);
    const HWND client = WinWindowFromID(window, FID_CLIENT);
    EXPECT_EQ(testkit::NativeTitle(window), "Test Help - Searching for files");
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);

    SWP own{}, beside{};
    WinQueryWindowPos(window, &own);
    WinQueryWindowPos(frame_, &beside);
    EXPECT_EQ(own.cx, 480);
    EXPECT_EQ(own.cy, 360);
    EXPECT_GE(own.x, beside.x + beside.cx);
    EXPECT_EQ(own.y, std::max<LONG>(0, beside.y + beside.cy - own.cy)); // tops in line
    ASSERT_TRUE(testkit::SavePicture(window, testrun::PictureFolder() + "tandrel-help-window.png"));

    // The text is longer than the window: keys and the wheel scroll it.
    const std::size_t top = Picture(window);
    testkit::Key(VK_PAGEDOWN);
    ASSERT_TRUE(testkit::WaitIdle());
    const std::size_t paged = Picture(window);
    EXPECT_NE(paged, top);
    testkit::Key(VK_END);
    ASSERT_TRUE(testkit::WaitIdle());
    const std::size_t end = Picture(window);
    ASSERT_TRUE(
        testkit::SavePicture(window, testrun::PictureFolder() + "tandrel-help-window-end.png"));
    testkit::Key(VK_DOWN); // already at the end
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Picture(window), end);
    testkit::Key(VK_HOME);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Picture(window), top);
    ASSERT_TRUE(testkit::Wheel(client, 100, 100, -2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_NE(Picture(window), top);
    ASSERT_TRUE(testkit::Wheel(client, 100, 100, 10));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Picture(window), top);

    // Esc hides it; so does closing it.
    testkit::Key(VK_ESC);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_FALSE(WinIsWindowVisible(window));
    EXPECT_EQ(Displayed(), 0);
    WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMSHORT(101), nullptr);
    EXPECT_TRUE(WinIsWindowVisible(window));
    EXPECT_EQ(Displayed(), 101);
    WinSendMsg(window, WM_CLOSE, nullptr, nullptr);
    EXPECT_FALSE(WinIsWindowVisible(window));
    EXPECT_EQ(Displayed(), 0);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(instance_, HM_DISPLAY_HELP, MPFROMSHORT(4242), nullptr)),
              PMHERR_PANEL_NOT_FOUND);
    EXPECT_EQ(gErrors, (std::vector<std::pair<HWND, ULONG>>{{frame_, PMHERR_PANEL_NOT_FOUND}}));
}

} // namespace
