// The runtime-error box, the program's messages from the message file and the
// boxes that show them, the message file and help library in force, and help
// activation.
#include "shell/Status.h"

#include "ShellFixture.h"
#include "framework/WindowDesc.h"
#include "platform/hm.h"
#include "testing/MessageTrace.h"
#include "tools/msgc/Msgc.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace
{

using shelltest::BoxAnswers;
using shelltest::SeenBox;
using shelltest::ShellFixture;
using tools::msgc::Message;

// SetUp registers this name and MakeOwner creates windows from it, so both must use the same
// constant.
constexpr PCSZ kOwnerClass = "ShellTestOwner";

// Leaving each message to the default procedure is enough here, since the tests need a window only
// as an owner or a help target. The default answer to WM_CREATE lets the creation go on.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class StatusTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The class is registered on the anchor block that the base SetUp obtains, so the base
        // call has to come first.
        ASSERT_TRUE(WinRegisterClass(hab_, kOwnerClass, OwnerProc, 0, 0));
    }

    // A descriptor of a top-level window of the test's own.
    void MakeOwner(WindowDesc& desc)
    {
        // Style 0 leaves out WS_VISIBLE, so the owner is created hidden.
        desc.hwnd = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "Owner", 0, 0, 0, 100, 100, 0,
                                    HWND_TOP, 7, nullptr, nullptr);
        // With no frame around it the window serves as its own client. The caption test compares
        // the box's owner with this field, not with hwnd.
        desc.client = desc.hwnd;
        // A fatal assertion leaves only this helper, not the test that called it, and it compiles
        // only because the helper returns void.
        ASSERT_NE(desc.hwnd, 0u);
    }

    // Takes a path relative to drive T: with forward slashes: MSG/TEST.MSG written here is
    // T:\MSG\TEST.MSG to the program.
    void WriteMessages(const std::string& relative, const std::vector<Message>& messages)
    {
        const std::vector<std::byte> bytes = tools::msgc::WriteMessageFile(messages);
        // Binary mode keeps the bytes as the writer laid them out. The stream is a temporary, so
        // the file is flushed and closed at the end of the statement, before a test reads it.
        std::ofstream(Make(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// ---- the runtime-error box -------------------------------------------------

struct RuntimeErrorCase
{
    LONG code;
    LONG subCode;
    // Null and the empty string both mean no detail; the parentheses are then left out.
    const char* detail;
    const char* text;
};

TEST_F(StatusTest, RuntimeErrorBoxShowsCodeSubCodeDetailAndCause)
{
    // Both numbers print as eight hex digits of the 32-bit value, so -1 gives FFFFFFFF.
    // MAKELONG(3001, 2) puts 2 in the high word and 3001, which is 0BB9, in the low one: 00020BB9.
    // Without a detail the blank after the subcode stays. Codes 0 to 7 have a cause of their own;
    // 8, -1 and the lowest LONG share the unknown one.
    const RuntimeErrorCase cases[] = {
        {4, 0, nullptr, "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created."},
        {4, 0, "", "ErrCode: 00000004\nSubCode: 00000000 \nCause: Window not created."},
        {3, 0x1010, "abc",
         "ErrCode: 00000003\nSubCode: 00001010 (abc)\nCause: Window load failed."},
        {5, MAKELONG(3001, 2), nullptr,
         "ErrCode: 00000005\nSubCode: 00020BB9 \nCause: Recursive event loop."},
        {0, 0, nullptr, "ErrCode: 00000000\nSubCode: 00000000 \nCause: No Error."},
        {1, 0, nullptr, "ErrCode: 00000001\nSubCode: 00000000 \nCause: Out of memory."},
        {2, 0, nullptr, "ErrCode: 00000002\nSubCode: 00000000 \nCause: Divide by zero."},
        {6, 0, nullptr, "ErrCode: 00000006\nSubCode: 00000000 \nCause: Thread already started."},
        {7, 0, nullptr, "ErrCode: 00000007\nSubCode: 00000000 \nCause: Thread not started."},
        {8, 0, nullptr, "ErrCode: 00000008\nSubCode: 00000000 \nCause: Unknown error."},
        {-1, -1, nullptr, "ErrCode: FFFFFFFF\nSubCode: FFFFFFFF \nCause: Unknown error."},
        {LONG(0x80000000), 0x7FFFFFFF, "x y",
         "ErrCode: 80000000\nSubCode: 7FFFFFFF (x y)\nCause: Unknown error."},
    };
    BoxAnswers answers;
    for (const RuntimeErrorCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The result is 0 although the box is answered with MBID_OK, so a caller cannot learn the
        // button from it.
        EXPECT_EQ(ShowRuntimeError(c.code, c.subCode, c.detail), 0);
        // Take also forgets the boxes, so the count of one holds for each case by itself.
        const std::vector<SeenBox> boxes = answers.Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Runtime Error");
        EXPECT_EQ(boxes[0].style, 0x4040u);
        EXPECT_EQ(boxes[0].id, 0u);
        EXPECT_EQ(boxes[0].owner, 0u) << "the desktop as owner: a box owned by no window";
    }
}

// The text is cut to the 256 characters its buffer holds, however long the
// detail is.
TEST_F(StatusTest, RuntimeErrorWithALongDetailIsCutToItsBuffer)
{
    BoxAnswers answers;
    // The text before the detail has 37 characters, 18 for the first line with its line end and 19
    // up to the parenthesis. That leaves room for 219 of the 400; the closing parenthesis and the
    // cause are lost.
    const std::string detail(400, 'd');
    EXPECT_EQ(ShowRuntimeError(3, 0, detail.c_str()), 0);
    const std::vector<SeenBox> boxes = answers.Take();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string start = "ErrCode: 00000003\nSubCode: 00000000 (";
    EXPECT_EQ(boxes[0].text.size(), 256u);
    EXPECT_EQ(boxes[0].text.substr(0, start.size()), start);
    // Finding nothing but the detail's letter after the start shows that the cut falls inside the
    // detail and that no stray characters follow it.
    EXPECT_EQ(boxes[0].text.find_first_not_of('d', start.size()), std::string::npos);
}

// Threads that report at the same time each show their own text.
TEST_F(StatusTest, RuntimeErrorsOfTwoThreadsAtOnceKeepTheirTexts)
{
    BoxAnswers answers(MBID_OK, BoxAnswers::How::Post);
    constexpr int kRounds = 20;
    // Both start together; once they are window threads, nothing but their
    // boxes holds them up, so each always serves what the other sends it.
    std::latch start(2);
    // Code, subcode, detail and cause all differ between the two threads, so a text mixed from
    // both would match neither expected string.
    auto reporter = [&](LONG code)
    {
        start.arrive_and_wait();
        // Anchor block and queue belong to the thread that creates them, so each reporter makes
        // its own and takes them down in reverse order.
        const HAB hab = WinInitialize(0);
        const HMQ hmq = WinCreateMsgQueue(hab, 32);
        for (int i = 0; i < kRounds; ++i)
        {
            ShowRuntimeError(code, code, code == 6 ? "six" : "seven");
        }
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    };
    std::thread six(reporter, 6);
    std::thread seven(reporter, 7);
    // Both threads must have ended before the boxes are taken, or some of the 40 could still be
    // missing.
    six.join();
    seven.join();
    const std::vector<SeenBox> boxes = answers.Take();
    ASSERT_EQ(boxes.size(), 2u * kRounds);
    int sixes = 0;
    for (const SeenBox& box : boxes)
    {
        if (box.text ==
            "ErrCode: 00000006\nSubCode: 00000006 (six)\nCause: Thread already started.")
        {
            ++sixes;
        }
        else
        {
            EXPECT_EQ(box.text,
                      "ErrCode: 00000007\nSubCode: 00000007 (seven)\nCause: Thread not started.");
        }
    }
    // Each box had one of the two texts, so 20 sixes among 40 boxes leave exactly 20 sevens.
    EXPECT_EQ(sixes, kRounds);
}

// ---- message texts ---------------------------------------------------------

struct MessageTextCase
{
    ULONG number;
    // The text as it goes into the message file, line ends included.
    const char* stored;
    const char* shown;
};

TEST_F(StatusTest, MessageTextsLoseTheirTrailingLineEnds)
{
    // Carriage returns and line feeds are stripped from the end in any order and number, until
    // another character stops it. A trailing blank is such a character and stays, as do line ends
    // inside the text. A message of line ends alone becomes the empty string, not the null string
    // that stands for an unreadable message.
    const MessageTextCase cases[] = {
        {1, "One line\r\n", "One line"},
        {2, "Two pairs\r\n\r\n", "Two pairs"},
        {3, "\r\n\r\n", ""},
        {4, "Mixed\n\r\r\n\n", "Mixed"},
        {5, "Inner\r\nlines\nstay\r\n", "Inner\r\nlines\nstay"},
        {6, "No end", "No end"},
        {7, "\r", ""},
        {8, "Blank at the end \r\n", "Blank at the end "},
    };
    std::vector<Message> messages;
    for (const MessageTextCase& c : cases)
    {
        messages.push_back({std::uint16_t(c.number), c.stored});
    }
    WriteMessages("MSG/TEST.MSG", messages);
    SetMessageFile("T:\\MSG\\TEST.MSG");
    for (const MessageTextCase& c : cases)
    {
        SCOPED_TRACE(c.number);
        MessageRef reference;
        MakeMessageRef(reference, c.number, 0x4040);
        const String text = GetMessageText(reference);
        ASSERT_NE(text.Text(), nullptr);
        EXPECT_STREQ(text.Text(), c.shown);
    }
}

// The longest message the file holds arrives whole; the terminating zero
// after it has room of its own.
TEST_F(StatusTest, MessageOfTheLongestStoredLengthArrivesWhole)
{
    // 1021 characters and the line end make 1023 stored characters, 1024 with the terminating
    // zero.
    const std::string body(1021, 'm');
    WriteMessages("MSG/LONG.MSG", {{1, body + "\r\n"}});
    SetMessageFile("T:\\MSG\\LONG.MSG");
    MessageRef reference;
    MakeMessageRef(reference, 1, 0x4040);
    const String text = GetMessageText(reference);
    ASSERT_NE(text.Text(), nullptr);
    EXPECT_EQ(text.Text(), body);
}

TEST_F(StatusTest, UnreadableMessagesGiveTheNullString)
{
    WriteMessages("MSG/TEST.MSG", {{1, "One\r\n"}});
    MessageRef missingNumber;
    MakeMessageRef(missingNumber, 2, 0x4040);
    SetMessageFile("T:\\MSG\\TEST.MSG");
    // The file can be read but holds only number 1.
    EXPECT_EQ(GetMessageText(missingNumber).Text(), nullptr);
    SetMessageFile("T:\\MSG\\NONE.MSG");
    MessageRef present;
    // Number 1 does exist in TEST.MSG, so the null string below comes from the absent file and not
    // from the number.
    MakeMessageRef(present, 1, 0x4040);
    EXPECT_EQ(GetMessageText(present).Text(), nullptr);
}

TEST_F(StatusTest, MessageRefHoldsNumberAndStyle)
{
    // Starting from other values shows that both fields are overwritten.
    MessageRef reference{1, 2};
    MakeMessageRef(reference, 14, 0x4114);
    EXPECT_EQ(reference.number, 14u);
    EXPECT_EQ(reference.style, 0x4114u);
}

// ---- message boxes ---------------------------------------------------------

struct CaptionCase
{
    ULONG style;
    const char* caption;
};

TEST_F(StatusTest, EmptyCaptionsComeFromTheStylesIcon)
{
    // The icon digit is compared as a whole: 4 gives Error, 2 gives Warning, anything else the
    // program's title. 0x4030 shows why, as testing its 0x20 bit alone would call it a warning.
    // The button digit and the high bits play no part, as in 0x2021.
    const CaptionCase cases[] = {
        {0x4014, "Tandrel"}, {0x6014, "Tandrel"}, {0x4114, "Tandrel"},
        {0x4040, "Error"},   {0x0040, "Error"},   {0x4020, "Warning"},
        {0x2021, "Warning"}, {0x4030, "Tandrel"}, {0x4000, "Tandrel"},
    };
    WindowDesc owner;
    MakeOwner(owner);
    BoxAnswers answers(MBID_OK);
    for (const CaptionCase& c : cases)
    {
        SCOPED_TRACE(c.style);
        MessageRef reference;
        MakeMessageRef(reference, 11, c.style);
        // A fresh null string is needed in each round. The call fills it in, and a caption kept
        // from the last round would count as given.
        String caption;
        const String text("Open the files?");
        ShowMessageBox(owner, reference, caption, text);
        EXPECT_STREQ(caption.Text(), c.caption) << "the caption is replaced in place";
        const std::vector<SeenBox> boxes = answers.Take();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].text, "Open the files?");
        EXPECT_EQ(boxes[0].style, c.style);
        EXPECT_EQ(boxes[0].id, 11u);
        EXPECT_EQ(boxes[0].owner, owner.client);
    }
    // The window goes before TearDown destroys the message queue it belongs to.
    WinDestroyWindow(owner.hwnd);
}

TEST_F(StatusTest, GivenCaptionStaysAndTheEmptyTextCountsAsEmpty)
{
    WindowDesc owner;
    MakeOwner(owner);
    BoxAnswers answers(MBID_OK);
    MessageRef reference;
    MakeMessageRef(reference, 3, 0x4040);
    String caption("Search");
    ShowMessageBox(owner, reference, caption, String(""));
    String nullCaption;
    // A null text is shown as an empty one, while a null caption is replaced according to the
    // style.
    ShowMessageBox(owner, reference, nullCaption, String());
    const std::vector<SeenBox> boxes = answers.Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_STREQ(caption.Text(), "Search");
    EXPECT_EQ(boxes[0].caption, "Search");
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].text, "");
    WinDestroyWindow(owner.hwnd);
}

TEST_F(StatusTest, PressedButtonComesBackAsItsId)
{
    WindowDesc owner;
    MakeOwner(owner);
    MessageRef reference;
    MakeMessageRef(reference, 14, 0x4114);
    String caption;
    {
        // The braces end this object before the next one is made. Its destructor clears the
        // answers, and run later it would wipe out those of its successor.
        BoxAnswers answers(MBID_NO);
        EXPECT_EQ(ShowMessageBox(owner, reference, caption, String("Delete?")), SHORT(MBID_NO));
    }
    {
        BoxAnswers answers(MBID_YES);
        EXPECT_EQ(ShowMessageBox(owner, reference, caption, String("Delete?")), SHORT(MBID_YES));
    }
    WinDestroyWindow(owner.hwnd);
}

TEST_F(StatusTest, ShowMessageShowsTheMessageOfTheCurrentFile)
{
    WriteMessages("MSG/TEST.MSG", {{5, "Open the selected files?\r\n\r\n"}});
    SetMessageFile("T:\\MSG\\TEST.MSG");
    WindowDesc owner;
    MakeOwner(owner);
    BoxAnswers answers(MBID_YES);
    MessageRef reference;
    MakeMessageRef(reference, 5, 0x4014);
    EXPECT_EQ(ShowMessage(owner, reference), SHORT(MBID_YES));
    // A message that cannot be read still shows its box, with an empty text.
    MessageRef missing;
    // The file holds only number 5, so the text of number 8 is the null string.
    MakeMessageRef(missing, 8, 0x4040);
    ShowMessage(owner, missing);
    const std::vector<SeenBox> boxes = answers.Take();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Open the selected files?");
    EXPECT_EQ(boxes[0].caption, "Tandrel");
    EXPECT_EQ(boxes[0].id, 5u);
    EXPECT_EQ(boxes[1].text, "");
    EXPECT_EQ(boxes[1].caption, "Error");
    WinDestroyWindow(owner.hwnd);
}

// ---- the message file and the help library in force ------------------------

TEST_F(StatusTest, MessageFileIsTheGivenOneOrTheDefault)
{
    // A reference to the one Application, so the checks below see what each call changes.
    const Application& application = *GetApplication();
    EXPECT_STREQ(application.CurrentMessageFile, "T:\\PROG\\Tandrel13.msg");
    SetMessageFile("T:\\MSG\\OTHER.MSG");
    EXPECT_STREQ(application.CurrentMessageFile, "T:\\MSG\\OTHER.MSG");
    // Null brings back the default path, which the fixture derived from T:\PROG\TANDREL.
    SetMessageFile(nullptr);
    EXPECT_STREQ(application.CurrentMessageFile, "T:\\PROG\\Tandrel13.msg");
}

// A name that does not fit its field would name another file: it is refused.
TEST_F(StatusTest, OverlongNamesAreRefused)
{
    const Application& application = *GetApplication();
    // The three characters of the drive and root plus 252 make 255, which fits a field of 256 with
    // its zero; one more does not.
    const std::string fitting = "T:\\" + std::string(252, 'f');
    const std::string overlong = "T:\\" + std::string(253, 'o');
    SetMessageFile(fitting.c_str());
    EXPECT_EQ(application.CurrentMessageFile, fitting);
    SetMessageFile(overlong.c_str());
    EXPECT_EQ(application.CurrentMessageFile, fitting);

    SetHelpLibrary(fitting.c_str(), 5);
    EXPECT_EQ(application.RequestedHelpLibrary, fitting);
    SetHelpLibrary(overlong.c_str(), 6);
    EXPECT_EQ(application.RequestedHelpLibrary, fitting);
    // Name and module are refused together. Had module 6 been taken, it would be paired with the
    // library of module 5.
    EXPECT_EQ(application.RequestedHelpModule, 5u);
}

TEST_F(StatusTest, HelpLibraryIsRequestedWithoutTellingTheHelpManager)
{
    const Application& application = *GetApplication();
    // Only the requested fields change here; the current library follows when ActivateHelp runs.
    SetHelpLibrary("OTHER.HLP", 3);
    EXPECT_STREQ(application.RequestedHelpLibrary, "OTHER.HLP");
    EXPECT_EQ(application.RequestedHelpModule, 3u);
    EXPECT_STREQ(application.CurrentHelpLibrary, "Tandrel13.hlp");
    // With a null name the given module is ignored and becomes 0, since the default library goes
    // with no module.
    SetHelpLibrary(nullptr, 3);
    EXPECT_STREQ(application.RequestedHelpLibrary, "Tandrel13.hlp");
    EXPECT_EQ(application.RequestedHelpModule, 0u);
}

// ---- help activation -------------------------------------------------------

class HelpActivationTest : public StatusTest
{
protected:
    // Builds on the base SetUp, which supplies the anchor block and fills in the title and library
    // name used here. Help instance and help window are both recorded in the Application, where
    // ActivateHelp finds them.
    void SetUp() override
    {
        StatusTest::SetUp();
        Application& application = *GetApplication();
        HELPINIT init{};
        init.cb = sizeof init;
        // No pointer to a table: a high word of 0xFFFF tells the Help Manager that the low word is
        // the resource id of the help table, here 4000.
        init.phtHelpTable =
            reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(MAKEULONG(4000, 0xFFFF)));
        init.pszHelpWindowTitle = application.Title;
        init.pszHelpLibraryName = application.DefaultHelpLibrary;
        application.HelpInstance = WinCreateHelpInstance(hab_, &init);
        ASSERT_NE(application.HelpInstance, 0u) << "help library: " << TANDREL_HELP_DIR;
        ASSERT_EQ(init.ulReturnCode, 0u);
        MakeOwner(frame_);
        application.HelpWindow = frame_.hwnd;
    }
    void TearDown() override
    {
        Application& application = *GetApplication();
        // Instance and window are destroyed while the queue and anchor block still exist; the base
        // TearDown ends those.
        WinDestroyHelpInstance(application.HelpInstance);
        WinDestroyWindow(frame_.hwnd);
        // The Application outlives the test, so handles left in it would point later tests at
        // destroyed windows.
        application.HelpInstance = 0;
        application.HelpWindow = 0;
        StatusTest::TearDown();
    }

    // Reduces the recording to the two messages that change the library, so other traffic to the
    // help instance does not disturb the comparisons.
    std::vector<tracetest::Step> HelpTraffic(tracetest::Recording& recording)
    {
        return tracetest::Only(recording.Take(), {HM_SET_HELP_LIBRARY_NAME, HM_LOAD_HELP_TABLE});
    }

    // The base fixture's member removes HELP first and this one then sets it, both before SetUp
    // runs. Destruction goes the other way round, so the value from before the test comes back
    // last.
    shelltest::ScopedEnv helpPath_{"HELP", TANDREL_HELP_DIR};
    WindowDesc frame_;
};

TEST_F(HelpActivationTest, NothingIsSentWhenTheLibraryIsAlreadyCurrent)
{
    const Application& application = *GetApplication();
    // Recording starts after SetUp, so messages from creating the instance are not counted.
    tracetest::Recording recording(application.HelpInstance);
    SetHelpLibrary(nullptr, 0);
    ActivateHelp();
    EXPECT_TRUE(tracetest::Matches(HelpTraffic(recording), {}));
    // The window is tied to the help instance even when no library has to be changed.
    EXPECT_EQ(WinQueryHelpInstance(frame_.hwnd), application.HelpInstance);

    // A library requested and reset to the same name before the next
    // activation costs nothing either.
    SetHelpLibrary("OTHER.HLP", 0);
    // Requests are compared with the current library only on activation, so the name in between
    // leaves no trace.
    SetHelpLibrary(nullptr, 0);
    ActivateHelp();
    EXPECT_TRUE(tracetest::Matches(HelpTraffic(recording), {}));
}

TEST_F(HelpActivationTest, ChangedLibraryIsSetAndItsHelpTableLoadedOnce)
{
    const Application& application = *GetApplication();
    tracetest::Recording recording(application.HelpInstance);
    SetHelpLibrary("OTHER.HLP", 0);
    ActivateHelp();
    const std::vector<tracetest::Step> sent = HelpTraffic(recording);
    const HWND help = application.HelpInstance;
    // The order matters: the table is loaded from the library in force, so the new name has to
    // arrive first.
    EXPECT_TRUE(tracetest::Matches(sent, {{pmtrace::Kind::Sent, help, HM_SET_HELP_LIBRARY_NAME},
                                          {pmtrace::Kind::Sent, help, HM_LOAD_HELP_TABLE}}));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_STREQ(static_cast<const char*>(*sent[0].mp1), "OTHER.HLP");
    // The same table id and marker as in SetUp. The second parameter is the module, 0 because that
    // was requested.
    EXPECT_EQ(*sent[1].mp1, MPFROM2SHORT(4000, 0xFFFF));
    EXPECT_EQ(*sent[1].mp2, MPVOID);
    EXPECT_STREQ(application.CurrentHelpLibrary, "OTHER.HLP");
    EXPECT_EQ(WinQueryHelpInstance(frame_.hwnd), help);

    // The first activation made the requested library the current one, so nothing is left to send.
    ActivateHelp();
    EXPECT_TRUE(tracetest::Matches(HelpTraffic(recording), {}));

    // Back to the default: one more change.
    SetHelpLibrary(nullptr, 0);
    ActivateHelp();
    EXPECT_EQ(HelpTraffic(recording).size(), 2u);
    EXPECT_STREQ(application.CurrentHelpLibrary, "Tandrel13.hlp");
}

TEST_F(StatusTest, HelpActivationWithoutHelpInstanceIsSilent)
{
    Application& application = *GetApplication();
    application.HelpInstance = 0;
    BoxAnswers answers;
    SetHelpLibrary("OTHER.HLP", 0);
    ActivateHelp();
    // The request becomes current even with no instance to tell, and no error box appears.
    EXPECT_STREQ(application.CurrentHelpLibrary, "OTHER.HLP");
    EXPECT_TRUE(answers.Take().empty());
}

} // namespace
