// The file dialog: what the chooser is asked for, the answer in the block,
// the owner disabled meanwhile, the modal loop serving the queue until an
// answer from another thread, and the refusals.
#include "platform/filedlg.h"

#include "PmThread.h"
#include "dos/Namespace.h"
#include "driver/Driver.h"
#include "driver/headless/Headless.h"
#include "driver/headless/HeadlessState.h"
#include "testing/TestKit.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using pmtest::PmFixture;

// The tests build their files with native paths, while the dialog block holds DOS paths. A failed
// conversion is reported but does not stop the test, as a function that returns a value cannot use
// the ASSERT macros.
std::string DosPath(const std::string& native)
{
    std::string dos;
    EXPECT_EQ(dosfs::ToDos(native, dos), NO_ERROR);
    return dos;
}

// Each test gets a folder with one file in it and a visible, enabled owner window. Tests queue an
// answer, call WinFileDlg with a block from Block, then look at the block and at what Asked says
// reached the chooser.
class FileDlgTest : public PmFixture
{
protected:
    void SetUp() override
    {
        PmFixture::SetUp();
        // Asked takes the newest request and the refusal test expects none at all, so requests of
        // earlier tests must be gone.
        platform::driver::headless::ClearHistory();
        testkit::ClearAnswers();
        folder_ = ::testing::TempDir() + "tandrel-filedlg";
        // Does not mind a folder left by an earlier run.
        fs::create_directories(folder_);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the dialog looks for it. Its mixed case serves the NOTE.TXT row.
        std::ofstream(folder_ + "/Note.txt") << "note";
        owner_ = WinCreateWindow(HWND_DESKTOP, pmtest::kEchoClass, "Owner", WS_VISIBLE, 0, 0, 200,
                                 100, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner_, 0u);
    }
    void TearDown() override
    {
        // An answer that a test queued but did not use would otherwise be given to the next
        // dialog, and a callback could refer to locals that no longer exist.
        testkit::ClearAnswers();
        WinDestroyWindow(owner_);
        PmFixture::TearDown();
    }

    static FILEDLG Block(ULONG fl, const std::string& fullFile)
    {
        // Zeroed first, which also ends the name: the copy below stops one byte short of the
        // buffer, and strncpy adds no zero when it cuts.
        FILEDLG dialog{};
        dialog.cbSize = sizeof(FILEDLG);
        dialog.fl = fl;
        dialog.pszTitle = const_cast<char*>("Choose");
        std::strncpy(dialog.szFullFile, fullFile.c_str(), sizeof dialog.szFullFile - 1);
        return dialog;
    }

    static platform::driver::FileChoice Asked()
    {
        const auto asked = platform::driver::headless::FileChoices();
        // With no request recorded a default one is returned, so the test fails on its comparisons
        // and does not read from an empty list.
        return asked.empty() ? platform::driver::FileChoice{} : asked.back();
    }

    std::string folder_;
    HWND owner_ = 0;
};

struct StartCase
{
    const char* name;    // under the test folder, DOS style
    const char* initial; // the native path asked for, under the test folder ("-": none)
    std::vector<std::string> patterns;
};

TEST_F(FileDlgTest, TheChooserStartsWhereTheBlockSays)
{
    // A mask is passed on as a pattern unless it matches everything: *.* and * ask for none. A
    // pattern is kept even when its folder does not exist.
    const StartCase cases[] = {
        {"\\*.EXE", "", {"*.EXE"}},           {"\\*.*", "", {}}, {"\\*", "", {}}, {"\\", "", {}},
        {"\\NOTE.TXT", "/Note.txt", {}}, // found whatever its case
        {"\\New.txt", "/New.txt", {}},   // a name to save under
        {"\\Missing\\X.txt", "-", {}},   // nowhere to start from
        {"\\Missing\\*.TXT", "-", {"*.TXT"}},
    };
    for (const StartCase& c : cases)
    {
        FILEDLG dialog = Block(FDS_OPEN_DIALOG | FDS_CENTER, DosPath(folder_) + c.name);
        // No answer is queued, so the chooser is cancelled. The result is still not 0, because it
        // says that the dialog ran, not that a file was chosen.
        ASSERT_NE(WinFileDlg(HWND_DESKTOP, owner_, &dialog), 0u) << c.name;
        const auto asked = Asked();
        const std::string want = std::string(c.initial) == "-" ? "" : folder_ + c.initial;
        EXPECT_EQ(asked.initial, want) << c.name;
        EXPECT_EQ(asked.patterns, c.patterns) << c.name;
        EXPECT_EQ(asked.title, "Choose");
        EXPECT_EQ(asked.owner, owner_);
        EXPECT_FALSE(asked.save);
    }
    FILEDLG save = Block(FDS_SAVEAS_DIALOG, "");
    WinFileDlg(HWND_DESKTOP, owner_, &save);
    EXPECT_TRUE(Asked().save);
    EXPECT_EQ(Asked().initial, "");
}

TEST_F(FileDlgTest, OkWritesTheChosenFileAsADosPath)
{
    const std::string chosen = folder_ + "/Note.txt";
    // Queued beforehand, since WinFileDlg does not return until the chooser has answered.
    testkit::AnswerFileDialog(chosen);
    FILEDLG dialog = Block(FDS_OPEN_DIALOG, "*");
    // The same result as for a cancelled dialog; lReturn is what tells the two apart.
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, &dialog), owner_);
    EXPECT_EQ(dialog.lReturn, DID_OK);
    EXPECT_EQ(dialog.lSRC, FDS_SUCCESSFUL);
    EXPECT_EQ(std::string(dialog.szFullFile), DosPath(chosen));
}

TEST_F(FileDlgTest, CancelLeavesTheNameAsItWas)
{
    testkit::AnswerFileDialog(std::nullopt);
    FILEDLG dialog = Block(FDS_OPEN_DIALOG, "C:\\*");
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, &dialog), owner_);
    EXPECT_EQ(dialog.lReturn, DID_CANCEL);
    EXPECT_STREQ(dialog.szFullFile, "C:\\*");
}

TEST_F(FileDlgTest, AChosenNameThatDoesNotFitCountsAsCancel)
{
    // 259 bytes fit with the zero byte; one more does not.
    const std::string base = DosPath(folder_) + "\\";
    // The padding is worked out from the DOS form, whose length is what must fit: a base of 30
    // bytes gets 229 letters, 259 in all.
    const std::string fits = folder_ + "/" + std::string(259 - base.size(), 'f');
    const std::string tooLong = fits + "g";
    testkit::AnswerFileDialog(fits);
    FILEDLG dialog = Block(FDS_OPEN_DIALOG, "*");
    WinFileDlg(HWND_DESKTOP, owner_, &dialog);
    EXPECT_EQ(dialog.lReturn, DID_OK);
    EXPECT_EQ(std::strlen(dialog.szFullFile), 259u);

    testkit::AnswerFileDialog(tooLong);
    // Filled anew because the first answer overwrote the name, and the last check needs to see "*"
    // untouched.
    dialog = Block(FDS_OPEN_DIALOG, "*");
    WinFileDlg(HWND_DESKTOP, owner_, &dialog);
    EXPECT_EQ(dialog.lReturn, DID_CANCEL);
    // lReturn alone would look like an ordinary cancel; lSRC carries the reason.
    EXPECT_EQ(dialog.lSRC, FDS_ERR_NAME_TOO_LONG);
    EXPECT_STREQ(dialog.szFullFile, "*");
}

TEST_F(FileDlgTest, TheOwnerIsDisabledWhileTheChooserShows)
{
    std::vector<std::pair<ULONG, BOOL>> seen;
    // The callback runs while the dialog is up, the one moment at which the owner's disabled state
    // can be seen.
    testkit::AnswerModal([&seen](HWND hwnd, ULONG msgf)
                         { seen.emplace_back(msgf, WinIsWindowEnabled(hwnd)); });
    FILEDLG dialog = Block(FDS_OPEN_DIALOG, "*");
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, &dialog), owner_);
    // Exactly one call; this also guards the reads of seen[0] below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, MSGF_FILEDIALOG);
    EXPECT_EQ(seen[0].second, FALSE);
    EXPECT_TRUE(WinIsWindowEnabled(owner_));
}

TEST_F(FileDlgTest, WithoutAnOwnerTheResultIsTheObjectWindow)
{
    FILEDLG dialog = Block(FDS_OPEN_DIALOG, "*");
    // The desktop as owner counts as no owner: the chooser is told 0, and the object window stands
    // in as a result that is not 0.
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &dialog), WinQueryObjectWindow(HWND_DESKTOP));
    EXPECT_EQ(dialog.lReturn, DID_CANCEL);
    EXPECT_EQ(Asked().owner, 0u);
}

TEST_F(FileDlgTest, BadRequestsAreRefused)
{
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, nullptr), 0u);
    FILEDLG small = Block(FDS_OPEN_DIALOG, "*");
    small.cbSize = sizeof(FILEDLG) - 4;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, &small), 0u);
    FILEDLG both = Block(FDS_OPEN_DIALOG | FDS_SAVEAS_DIALOG, "*");
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, &both), 0u);
    FILEDLG unknown = Block(FDS_OPEN_DIALOG | 0x80000000u, "*");
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, owner_, &unknown), 0u);
    // Created and destroyed to get a handle that was valid once, unlike a made-up number.
    const HWND gone = WinCreateWindow(HWND_DESKTOP, pmtest::kEchoClass, "", 0, 0, 0, 1, 1, 0,
                                      HWND_TOP, 2, nullptr, nullptr);
    WinDestroyWindow(gone);
    FILEDLG stale = Block(FDS_OPEN_DIALOG, "*");
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, gone, &stale), 0u);
    // Starts at 1 so that the 0 checked below must come from the call.
    HWND fromThreadWithoutQueue = 1;
    // A new thread has no message queue of its own, which the modal loop needs. It is joined
    // before the result is read.
    std::thread(
        [&fromThreadWithoutQueue]
        {
            FILEDLG dialog = Block(FDS_OPEN_DIALOG, "*");
            fromThreadWithoutQueue = WinFileDlg(HWND_DESKTOP, 0, &dialog);
        })
        .join();
    EXPECT_EQ(fromThreadWithoutQueue, 0u);
    // Every refusal must come before the chooser is asked, not only end in a zero result.
    EXPECT_TRUE(platform::driver::headless::FileChoices().empty());
}

// ---- a chooser that answers later, from another thread ----------------------

constexpr ULONG WM_ANSWERNOW = WM_USER + 40;

// The headless driver, except that the chooser keeps its answer until the
// test's window is told to give it.
class LateChooser : public platform::driver::Driver
{
public:
    // Shares ownership of the wrapped driver, so it lives as long as the wrapper. Every call but
    // ChooseFile is handed on to it unchanged.
    LateChooser(std::shared_ptr<Driver> inner, HWND notify)
        : inner_(std::move(inner)), notify_(notify)
    {
    }

    int Scale() const override { return inner_->Scale(); }
    void CreateNative(HWND h, const platform::driver::NativeStyle& s) override
    {
        inner_->CreateNative(h, s);
    }
    void DestroyNative(HWND h) override { inner_->DestroyNative(h); }
    void SetTitle(HWND h, const std::string& t) override { inner_->SetTitle(h, t); }
    void SetIcon(HWND h, HPOINTER p) override { inner_->SetIcon(h, p); }
    void SetStyle(HWND h, const platform::driver::NativeStyle& s) override
    {
        inner_->SetStyle(h, s);
    }
    void Place(HWND h, const RECTL& r) override { inner_->Place(h, r); }
    void Show(HWND h, bool v) override { inner_->Show(h, v); }
    void SetState(HWND h, ULONG s) override { inner_->SetState(h, s); }
    void Activate(HWND h) override { inner_->Activate(h); }
    void Present(HWND h, const RECTL& r) override { inner_->Present(h, r); }
    void SetSwitchEntry(HWND h, const std::string& t) override { inner_->SetSwitchEntry(h, t); }
    void SetPointer(HPOINTER p) override { inner_->SetPointer(p); }
    void SetCapture(HWND h) override { inner_->SetCapture(h); }
    void SetPointerPos(const POINTL& p) override { inner_->SetPointerPos(p); }
    void Beep(ULONG f, ULONG ms) override { inner_->Beep(f, ms); }
    void SetClipboardText(const std::string& t) override { inner_->SetClipboardText(t); }
    std::optional<std::string> ClipboardText() override { return inner_->ClipboardText(); }
    void ModalStarted(HWND h, ULONG msgf) override { inner_->ModalStarted(h, msgf); }
    void ChooseFile(const platform::driver::FileChoice&,
                    std::function<void(std::optional<std::string>)> done) override
    {
        // Stored before the message is posted, because the window procedure reads pending when the
        // message arrives.
        pending = std::move(done);
        // Posted, so nothing happens until someone takes messages from the queue. ChooseFile
        // returns without an answer, and the message can then be reached only through the dialog's
        // own loop.
        WinPostMsg(notify_, WM_ANSWERNOW, nullptr, nullptr);
    }

    std::function<void(std::optional<std::string>)> pending;

private:
    std::shared_ptr<Driver> inner_;
    HWND notify_;
};

// The window procedure and the hook are plain functions without captures, so what they share with
// the test lives in globals. gLate owns nothing and is valid while the test holds the driver.
LateChooser* gLate = nullptr;
std::thread gAnswerer;
std::vector<ULONG> gFilterFlags;

MRESULT AnswererProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_ANSWERNOW)
    {
        // The callback is copied on this thread, so the new one never touches gLate. The message
        // may come once per test: assigning over a thread not yet joined would end the process.
        gAnswerer = std::thread([done = gLate->pending] { done(std::string("/late/answer")); });
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

BOOL RecordFilter(HAB, PQMSG pqmsg, ULONG msgf)
{
    if (pqmsg != nullptr && pqmsg->msg == WM_ANSWERNOW)
    {
        gFilterFlags.push_back(msgf);
    }
    // FALSE lets the message go on to its window; TRUE would swallow it and the answer would never
    // come.
    return FALSE;
}

TEST_F(FileDlgTest, TheLoopServesTheQueueUntilALateAnswerComes)
{
    ASSERT_TRUE(WinRegisterClass(hab_, "FileDlgAnswerer", AnswererProc, 0, 0));
    const HWND answerer = WinCreateWindow(HWND_OBJECT, "FileDlgAnswerer", "", 0, 0, 0, 0, 0, 0,
                                          HWND_TOP, 3, nullptr, nullptr);
    ASSERT_NE(answerer, 0u);
    auto late = std::make_shared<LateChooser>(platform::driver::headless::Make(), answerer);
    gLate = late.get();
    // In place before the dialog opens, as is the hook below, so that both see the whole of the
    // modal loop.
    platform::driver::Install(late);
    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordFilter, 0));

    FILEDLG dialog = Block(FDS_OPEN_DIALOG, "*");
    const HWND result = WinFileDlg(HWND_DESKTOP, owner_, &dialog);

    WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, RecordFilter, 0);
    // Puts a plain headless driver back, or later tests would ask a chooser whose answering window
    // is gone.
    platform::driver::Install(platform::driver::headless::Make());
    // Joined before the test ends, since a global thread still joinable at exit ends the process.
    gAnswerer.join();
    gLate = nullptr;
    WinDestroyWindow(answerer);

    EXPECT_EQ(result, owner_);
    // One entry: the message went through the dialog's loop once, marked as belonging to a file
    // dialog.
    EXPECT_EQ(gFilterFlags, std::vector<ULONG>{MSGF_FILEDIALOG});
    std::string dos;
    // Whether this native path has a DOS form depends on the drive mapping; without one there is
    // no expected name to compare.
    if (dosfs::ToDos("/late/answer", dos) == NO_ERROR)
    {
        EXPECT_EQ(dialog.lReturn, DID_OK);
        EXPECT_EQ(std::string(dialog.szFullFile), dos);
    }
}

} // namespace
