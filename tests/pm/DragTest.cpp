// The drag manager: files dragged onto the program's windows from the
// desktop, string handles and DRAGINFOs, and files dragged out with
// DrgDragFiles.
#include "PmThread.h"
#include "dos/Namespace.h"
#include "platform/drg.h"
#include "testing/TestKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace pmtest;
using platform::driver::DragOp;
using platform::driver::kDragCopy;
using platform::driver::kDragMove;

namespace
{

// The top, left and right windows of the fixture share this class and its procedure, so a test
// tells their notes apart by the window handle.
constexpr PCSZ kTargetClass = "PmTestDragTarget";
constexpr PCSZ kPlainClass = "PmTestDragPlain";
// Stands for ordinary queued traffic: a test posts it before a drag and checks that the drag's own
// message loop passes it on.
constexpr ULONG WM_MARK = WM_USER + 50;

// A copy of a DRAGITEM with its string handles resolved to text, because neither the DRAGINFO nor
// its items can be reached once the drag has ended.
struct Item
{
    std::string container;
    std::string source;
    USHORT supportedOps = 0;
    HWND hwndItem = 0;
};

// What a window heard.
struct Heard
{
    // Fields that a message does not carry keep their zero or empty defaults: a DM_DRAGLEAVE, for
    // instance, sets just the window and the message.
    HWND hwnd = 0;
    ULONG msg = 0;
    USHORT operation = 0;
    HWND source = 0;
    std::vector<Item> items;
    std::string name; // DM_DRAGFILECOMPLETE
    USHORT flags = 0; // DM_DRAGFILECOMPLETE
};

// The window procedures are free functions without access to the fixture, so what they record and
// how they answer lives in globals. These outlast a test, which is why SetUp empties them.
std::vector<Heard> gHeard;
std::map<HWND, MRESULT> gAnswers; // to DM_DRAGOVER; none: DOR_DROP, DO_MOVE
// Kept after the drag is over, when it may point to a DRAGINFO that no longer exists. Pass it to
// the Drg functions but don't dereference it.
PDRAGINFO gLastDraginfo = nullptr;
std::string gMoveOnDrop; // a native file that the window moves away when dropped on
std::vector<std::pair<ULONG, ULONG>> gFiltered; // message, msgf

Heard Of(HWND hwnd, ULONG msg)
{
    Heard heard;
    heard.hwnd = hwnd;
    heard.msg = msg;
    return heard;
}

// The size given includes the terminating zero, so up to 259 characters come back and a longer
// name is cut.
std::string Name(HSTR hstr)
{
    char buffer[260];
    DrgQueryStrName(hstr, sizeof buffer, buffer);
    return buffer;
}

// Turns a drag message into a note by copying everything out between gaining access to the
// DRAGINFO and freeing it. The pointer is remembered before the access, so it is there for the
// tests even when access is refused.
Heard Read(HWND hwnd, ULONG msg, PDRAGINFO pdinfo)
{
    Heard heard = Of(hwnd, msg);
    gLastDraginfo = pdinfo;
    if (DrgAccessDraginfo(pdinfo) == FALSE)
    {
        // Without access there is nothing to free. The note is still returned, with no items, so
        // the message shows up in the order of events and the checks on the items fail.
        return heard;
    }
    heard.operation = pdinfo->usOperation;
    heard.source = pdinfo->hwndSource;
    for (ULONG i = 0; i < DrgQueryDragitemCount(pdinfo); ++i)
    {
        const PDRAGITEM item = DrgQueryDragitemPtr(pdinfo, i);
        heard.items.push_back({Name(item->hstrContainerName), Name(item->hstrSourceName),
                               item->fsSupportedOps, item->hwndItem});
    }
    // Pairs with the successful access above. A missing free would keep the DRAGINFO alive after
    // its drag, and the test of ended drags expects it to be gone.
    DrgFreeDraginfo(pdinfo);
    return heard;
}

// Notes are appended in order of arrival, whichever window they are for; the tests compare that
// order as well as the contents.
MRESULT TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case DM_DRAGOVER:
    {
        gHeard.push_back(Read(hwnd, msg, static_cast<PDRAGINFO>(mp1)));
        auto it = gAnswers.find(hwnd);
        // The reply holds the drop indicator in its low half and the operation in its high half. A
        // window without an entry in gAnswers accepts with a move, which is why most tests expect
        // DragOp::Move without setting anything.
        return it != gAnswers.end() ? it->second : MRFROM2SHORT(DOR_DROP, DO_MOVE);
    }
    case DM_DROP:
        gHeard.push_back(Read(hwnd, msg, static_cast<PDRAGINFO>(mp1)));
        // The rename happens before DM_DROP returns, so the file is already gone from its old
        // place when the side that started the drag goes on to report how its files fared.
        if (!gMoveOnDrop.empty())
        {
            std::filesystem::rename(gMoveOnDrop, gMoveOnDrop + ".moved");
        }
        return nullptr;
    case DM_DRAGLEAVE:
        gHeard.push_back(Of(hwnd, msg));
        return nullptr;
    case DM_DRAGFILECOMPLETE:
    {
        Heard heard = Of(hwnd, msg);
        // Here mp1 is a string handle and not a DRAGINFO, and the DF_ flags are in the low half of
        // mp2. Reading it as the other drag messages are read would misinterpret the value.
        heard.name = Name(static_cast<HSTR>(LONGFROMMP(mp1)));
        heard.flags = SHORT1FROMMP(mp2);
        gHeard.push_back(heard);
        return nullptr;
    }
    case WM_MARK:
        gHeard.push_back(Of(hwnd, msg));
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Drag messages go to the default procedure like the rest, and that is what makes this window take
// no part and leaves the drop to its parent.
MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Notes what passes through a message filter and returns FALSE so that the message is still
// dispatched; TRUE would swallow it.
BOOL FilterHook(HAB /*hab*/, PQMSG pqmsg, ULONG msgf)
{
    gFiltered.emplace_back(pqmsg->msg, msgf);
    return FALSE;
}

// Reduces gHeard to its message numbers for comparison with an expected sequence. The windows are
// not told apart, so tests that care check hwnd separately.
std::vector<ULONG> Messages()
{
    std::vector<ULONG> msgs;
    for (const Heard& heard : gHeard)
    {
        msgs.push_back(heard.msg);
    }
    return msgs;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// conversion the test is marked as failed but carries on.
std::string DosOf(const std::string& native)
{
    std::string dos;
    EXPECT_EQ(dosfs::ToDos(native, dos), NO_ERROR) << native;
    return dos;
}

// A window with two targets side by side and, above them, a control that
// leaves drags to its parent:
//
//   top (target, 300 x 200)
//     left  (target)  10..110 x 10..90
//     right (target) 150..250 x 10..90
//     plain (no part in drags) 10..110 x 110..160
class DragTest : public PmFixture
{
protected:
    // The base class goes first, since registering classes needs its hab_. The children need top_,
    // and the files need dir_, so those steps keep their order too.
    void SetUp() override
    {
        PmFixture::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab_, kTargetClass, TargetProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, kPlainClass, PlainProc, 0, 0));
        top_ = WinCreateWindow(HWND_DESKTOP, kTargetClass, "", WS_VISIBLE, 100, 100, 300, 200, 0,
                               HWND_TOP, 1, nullptr, nullptr);
        left_ = Child(kTargetClass, 10, 10, 2);
        right_ = Child(kTargetClass, 150, 10, 3);
        plain_ = WinCreateWindow(top_, kPlainClass, "", WS_VISIBLE, 10, 110, 100, 50, top_,
                                 HWND_TOP, 4, nullptr, nullptr);
        ASSERT_NE(plain_, 0u);

        // mkdtemp replaces the six X's in place, so it needs a writable string, and afterwards the
        // pattern is the real folder name.
        std::string pattern = std::filesystem::temp_directory_path() / "tandrel-drag-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        a_ = MakeFile("A.TXT");
        b_ = MakeFile("b.txt");
        gHeard.clear();
        gAnswers.clear();
        gLastDraginfo = nullptr;
        gMoveOnDrop.clear();
        gFiltered.clear();
        // Lets the messages from creating the windows settle before the test body starts its first
        // drag.
        ASSERT_TRUE(testkit::WaitIdle());
    }

    void TearDown() override
    {
        // Ends a drag that a test left hovering, and the wait lets the resulting leave arrive
        // while the windows still exist. Answers prepared for a drag but not used are then dropped
        // so that the next test does not get them.
        testkit::DragFilesLeave(top_);
        testkit::WaitIdle();
        testkit::ClearAnswers();
        WinDestroyWindow(top_);
        std::filesystem::remove_all(dir_);
        PmFixture::TearDown();
    }

    // The size is fixed at 100 x 80 and the position is relative to top_, which is both parent and
    // owner.
    HWND Child(PCSZ cls, LONG x, LONG y, ULONG id)
    {
        return WinCreateWindow(top_, cls, "", WS_VISIBLE, x, y, 100, 80, top_, HWND_TOP, id,
                               nullptr, nullptr);
    }

    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // on disk when the path is returned.
    std::string MakeFile(const std::string& name)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }

    // The order matters: dragged items, native paths and completions are expected as A.TXT first
    // and b.txt second. The mixed case also shows that names keep their spelling.
    std::vector<std::string> Files() const { return {a_, b_}; }

    HWND top_ = 0;
    HWND left_ = 0;
    HWND right_ = 0;
    HWND plain_ = 0;
    std::string dir_;
    std::string a_;
    std::string b_;
};

// ---- drags from the desktop ------------------------------------------------

TEST_F(DragTest, DroppedFilesAreOfferedAndDroppedWithTheirDosNames)
{
    // Hovering and then dropping at the same point gives a single DM_DRAGOVER: the drop relies on
    // the answer already given and does not ask again.
    EXPECT_EQ(testkit::DragFilesOver(left_, 20, 20, Files()), DragOp::Move);
    EXPECT_EQ(testkit::DropFiles(left_, 20, 20, Files()), DragOp::Move);
    ASSERT_TRUE(testkit::WaitIdle());

    EXPECT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, DM_DROP}));
    // The container ends in a backslash, so container and source name joined together make the
    // full DOS path.
    const std::string folder = DosOf(dir_) + "\\";
    for (const Heard& heard : gHeard)
    {
        EXPECT_EQ(heard.hwnd, left_);
        // A drag from the desktop has no source window here, unlike one begun with DrgDragFiles.
        EXPECT_EQ(heard.source, 0u);
        ASSERT_EQ(heard.items.size(), 2u);
        EXPECT_EQ(heard.items[0].container, folder);
        EXPECT_EQ(heard.items[0].source, "A.TXT");
        EXPECT_EQ(heard.items[1].container, folder);
        EXPECT_EQ(heard.items[1].source, "b.txt");
        EXPECT_EQ(heard.items[0].supportedOps, DO_COPYABLE | DO_MOVEABLE);
    }
    // While hovering the operation is DO_DEFAULT, as the user asked for none in particular; by the
    // drop it has become the DO_MOVE that the window answered.
    EXPECT_EQ(gHeard[0].operation, DO_DEFAULT);
    EXPECT_EQ(gHeard[1].operation, DO_MOVE);
}

TEST_F(DragTest, AFolderAndTheRootAreNamedByTheirParents)
{
    const std::string sub = dir_ + "/Sub";
    std::filesystem::create_directory(sub);
    EXPECT_EQ(testkit::DropFiles(left_, 20, 20, {sub, "/"}), DragOp::Move);
    // A drop without a hover before it still asks the window first, so the drop is the second
    // note.
    ASSERT_EQ(gHeard.size(), 2u);
    const Heard& drop = gHeard[1];
    ASSERT_EQ(drop.items.size(), 2u);
    EXPECT_EQ(drop.items[0].container, DosOf(dir_) + "\\");
    EXPECT_EQ(drop.items[0].source, "Sub");
    // The root has no parent to name it, so it is its own container and its source name is empty.
    EXPECT_EQ(drop.items[1].container, "C:\\");
    EXPECT_EQ(drop.items[1].source, "");
}

// Names the desktop gives that name no file are left out of the drag; a drag
// of nothing but such names is refused before any window hears of it. A
// link counts by itself, wherever it leads.
TEST_F(DragTest, NamesOfNoFileAreLeftOut)
{
    const std::string dangling = dir_ + "/dangling";
    std::filesystem::create_symlink(dir_ + "/gone.txt", dangling);
    struct Case
    {
        const char* what;
        std::vector<std::string> dropped;
        std::vector<std::string> sources; // of the items the window hears of
    };
    // The name with a zero byte is built with an explicit length of 7: five characters, the zero
    // and the x. Without the length the string would end at the zero and be plain A.TXT.
    const Case cases[] = {
        {"a missing file", {dir_ + "/gone.txt"}, {}},
        {"a missing folder", {dir_ + "/gone/a.txt"}, {}},
        {"an empty name", {""}, {}},
        {"a name with a zero byte", {std::string("A.TXT\0x", 7)}, {}},
        {"among files", {dir_ + "/gone.txt", a_, "", b_}, {"A.TXT", "b.txt"}},
        {"a dangling link", {dangling}, {"dangling"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gHeard.clear();
        // A case without sources expects a refusal, and then the window must hear nothing at all,
        // not even a leave.
        const DragOp expected = c.sources.empty() ? DragOp::None : DragOp::Move;
        EXPECT_EQ(testkit::DragFilesOver(left_, 20, 20, c.dropped), expected);
        EXPECT_EQ(testkit::DropFiles(left_, 20, 20, c.dropped), expected);
        ASSERT_TRUE(testkit::WaitIdle());
        if (c.sources.empty())
        {
            EXPECT_TRUE(gHeard.empty());
            continue;
        }
        // Has to be an ASSERT, because gHeard[1] is read right after it.
        ASSERT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, DM_DROP}));
        std::vector<std::string> sources;
        for (const Item& item : gHeard[1].items)
        {
            EXPECT_EQ(item.container, DosOf(dir_) + "\\");
            sources.push_back(item.source);
        }
        EXPECT_EQ(sources, c.sources);
    }
}

TEST_F(DragTest, TheWindowsAnswerReachesTheDesktop)
{
    struct Case
    {
        const char* name;
        MRESULT answer;
        unsigned ops;
        DragOp suggested;
        DragOp expected;
    };
    // The result depends on three things: the window's answer, the operations the source allows
    // and the user's wish. With DO_DEFAULT and a wish to copy the result is a copy; without a wish
    // it is a move. DO_MOVE from a source that allows copying alone gives None, although the
    // window said DOR_DROP.
    const Case cases[] = {
        {"move", MRFROM2SHORT(DOR_DROP, DO_MOVE), kDragCopy | kDragMove, DragOp::None,
         DragOp::Move},
        {"copy", MRFROM2SHORT(DOR_DROP, DO_COPY), kDragCopy | kDragMove, DragOp::None,
         DragOp::Copy},
        {"default takes the user's", MRFROM2SHORT(DOR_DROP, DO_DEFAULT), kDragCopy | kDragMove,
         DragOp::Copy, DragOp::Copy},
        {"default without a wish moves", MRFROM2SHORT(DOR_DROP, DO_DEFAULT), kDragCopy | kDragMove,
         DragOp::None, DragOp::Move},
        {"a move the source does not allow", MRFROM2SHORT(DOR_DROP, DO_MOVE), kDragCopy,
         DragOp::None, DragOp::None},
        {"no drop", MRFROM2SHORT(DOR_NODROP, 0), kDragCopy | kDragMove, DragOp::None, DragOp::None},
        {"not this operation", MRFROM2SHORT(DOR_NODROPOP, 0), kDragCopy | kDragMove, DragOp::None,
         DragOp::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gAnswers[left_] = c.answer;
        EXPECT_EQ(testkit::DragFilesOver(left_, 20, 20, Files(), c.ops, c.suggested), c.expected);
        EXPECT_EQ(testkit::DropFiles(left_, 20, 20, Files(), c.ops, c.suggested), c.expected);
        ASSERT_TRUE(testkit::WaitIdle());
        // A refused drop reaches the window as DM_DRAGLEAVE in place of DM_DROP, so it can still
        // undo whatever it did while the drag hovered.
        const ULONG last = c.expected == DragOp::None ? DM_DRAGLEAVE : DM_DROP;
        EXPECT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, last}));
        gHeard.clear();
    }
}

TEST_F(DragTest, NeverDropIsNotAskedAgainInTheSameDrag)
{
    gAnswers[left_] = MRFROM2SHORT(DOR_NEVERDROP, 0);
    EXPECT_EQ(testkit::DragFilesOver(left_, 20, 20, Files()), DragOp::None);
    // The pointer has moved, which would normally bring another DM_DRAGOVER, but after
    // DOR_NEVERDROP the first refusal stands for the hover and the drop alike.
    EXPECT_EQ(testkit::DragFilesOver(left_, 30, 30, Files()), DragOp::None);
    EXPECT_EQ(testkit::DropFiles(left_, 30, 30, Files()), DragOp::None);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, DM_DRAGLEAVE}));
}

TEST_F(DragTest, AWindowThatTakesNoPartLeavesTheDropToItsParent)
{
    EXPECT_EQ(testkit::DragFilesOver(plain_, 20, 20, Files()), DragOp::Move);
    EXPECT_EQ(testkit::DropFiles(plain_, 20, 20, Files()), DragOp::Move);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, DM_DROP}));
    EXPECT_EQ(gHeard[0].hwnd, top_);
    EXPECT_EQ(gHeard[1].hwnd, top_);
}

TEST_F(DragTest, MovingToAnotherWindowLeavesTheFirstBeforeTheSecondIsAsked)
{
    testkit::DragFilesOver(left_, 20, 20, Files());
    // Moving within the same window asks it again, hence the two DM_DRAGOVER notes for left_
    // before its leave.
    testkit::DragFilesOver(left_, 40, 20, Files());
    testkit::DragFilesOver(right_, 20, 20, Files());
    testkit::DropFiles(right_, 20, 20, Files());
    ASSERT_TRUE(testkit::WaitIdle());
    const std::vector<std::pair<HWND, ULONG>> expected = {{left_, DM_DRAGOVER},
                                                          {left_, DM_DRAGOVER},
                                                          {left_, DM_DRAGLEAVE},
                                                          {right_, DM_DRAGOVER},
                                                          {right_, DM_DROP}};
    std::vector<std::pair<HWND, ULONG>> heard;
    for (const Heard& h : gHeard)
    {
        heard.emplace_back(h.hwnd, h.msg);
    }
    EXPECT_EQ(heard, expected);
}

TEST_F(DragTest, ALeaveFollowedByADropIsNoLeave)
{
    testkit::DragFilesOver(left_, 20, 20, Files());
    ASSERT_TRUE(testkit::DragFilesLeave(left_));
    // There is deliberately no wait between the leave and the drop. A leave is passed on once the
    // program has settled, as the next test shows, so waiting here would deliver it and change the
    // sequence.
    EXPECT_EQ(testkit::DropFiles(left_, 20, 20, Files()), DragOp::Move);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, DM_DROP}));
}

TEST_F(DragTest, ALeaveAloneIsALeave)
{
    testkit::DragFilesOver(left_, 20, 20, Files());
    ASSERT_TRUE(testkit::DragFilesLeave(left_));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Messages(), (std::vector<ULONG>{DM_DRAGOVER, DM_DRAGLEAVE}));
    EXPECT_EQ(gHeard[1].hwnd, left_);
}

// ---- DRAGINFOs and string handles ------------------------------------------

TEST_F(DragTest, ADraginfoOfAnEndedDragFails)
{
    testkit::DropFiles(left_, 20, 20, Files());
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_NE(gLastDraginfo, nullptr);
    // A DRAGINFO that is no longer known is refused by a plain failure value: FALSE, null or a
    // count of 0. The same goes for a structure that was never allocated through DrgAllocDraginfo,
    // and for null.
    EXPECT_FALSE(DrgAccessDraginfo(gLastDraginfo));
    EXPECT_EQ(DrgQueryDragitemPtr(gLastDraginfo, 0), nullptr);
    EXPECT_EQ(DrgQueryDragitemCount(gLastDraginfo), 0u);
    EXPECT_FALSE(DrgFreeDraginfo(gLastDraginfo));

    DRAGINFO notOne{};
    EXPECT_FALSE(DrgAccessDraginfo(&notOne));
    EXPECT_EQ(DrgQueryDragitemPtr(&notOne, 0), nullptr);
    EXPECT_FALSE(DrgAccessDraginfo(nullptr));
}

TEST_F(DragTest, AnAllocatedDraginfoLivesUntilEveryHolderFreesIt)
{
    EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
    const PDRAGINFO pdinfo = DrgAllocDraginfo(3);
    ASSERT_NE(pdinfo, nullptr);
    EXPECT_EQ(pdinfo->cditem, 3u);
    EXPECT_EQ(pdinfo->cbDragitem, sizeof(DRAGITEM));
    // The items follow the header in one block, so three items make one DRAGINFO plus three
    // DRAGITEMs. Indexes start at 0, which makes 2 the last valid one.
    EXPECT_EQ(pdinfo->cbDraginfo, sizeof(DRAGINFO) + 3 * sizeof(DRAGITEM));
    EXPECT_EQ(DrgQueryDragitemCount(pdinfo), 3u);
    EXPECT_NE(DrgQueryDragitemPtr(pdinfo, 2), nullptr);
    EXPECT_EQ(DrgQueryDragitemPtr(pdinfo, 3), nullptr);

    // Allocating counts as one hold. Access raises it to 2 and free lowers it to 1, twice over;
    // the third free brings it to 0, after which both access and free fail.
    EXPECT_TRUE(DrgAccessDraginfo(pdinfo)); // a target
    EXPECT_TRUE(DrgFreeDraginfo(pdinfo));   // the target's access
    EXPECT_TRUE(DrgAccessDraginfo(pdinfo));
    EXPECT_TRUE(DrgFreeDraginfo(pdinfo));
    EXPECT_TRUE(DrgFreeDraginfo(pdinfo)); // the one who allocated it
    EXPECT_FALSE(DrgAccessDraginfo(pdinfo));
    EXPECT_FALSE(DrgFreeDraginfo(pdinfo));
}

TEST_F(DragTest, StringHandles)
{
    const HSTR hstr = DrgAddStrHandle("C:\\DATA\\");
    ASSERT_NE(hstr, 0u);
    EXPECT_EQ(DrgQueryStrNameLen(hstr), 8u);
    char buffer[5];
    // The buffer size counts the terminating zero: 5 bytes take 4 characters of the 8, and the
    // return value is the number copied, not the full length.
    EXPECT_EQ(DrgQueryStrName(hstr, sizeof buffer, buffer), 4u);
    EXPECT_STREQ(buffer, "C:\\D");
    char whole[16];
    EXPECT_EQ(DrgQueryStrName(hstr, sizeof whole, whole), 8u);
    EXPECT_STREQ(whole, "C:\\DATA\\");
    EXPECT_EQ(DrgQueryStrName(hstr, 0, whole), 0u);

    EXPECT_TRUE(DrgDeleteStrHandle(hstr));
    // A deleted handle is unknown from then on: deleting it again fails, and its length and text
    // read as 0.
    EXPECT_FALSE(DrgDeleteStrHandle(hstr));
    EXPECT_EQ(DrgQueryStrNameLen(hstr), 0u);
    EXPECT_EQ(DrgQueryStrName(hstr, sizeof whole, whole), 0u);
    EXPECT_EQ(DrgAddStrHandle(nullptr), 0u);
}

// ---- DrgDragFiles ----------------------------------------------------------

class DragFilesTest : public DragTest
{
protected:
    // Drags the files out of left_ and returns when the drag is over, with its completions already
    // delivered, so callers check them without waiting. The list borrows the characters of
    // dosNames and ends with a null, which the count does not include.
    BOOL DragOut(const std::vector<std::string>& dosNames)
    {
        std::vector<PCSZ> list;
        for (const std::string& name : dosNames)
        {
            list.push_back(name.c_str());
        }
        list.push_back(nullptr);
        return DrgDragFiles(
            left_, list.data(), nullptr, nullptr, static_cast<ULONG>(dosNames.size()),
            WinQuerySysPointer(HWND_DESKTOP, SPTR_MULTFILE, FALSE), VK_ENDDRAG, FALSE, 0);
    }

    // Picks the completions out of the mixed notes in order of arrival, and checks that they went
    // to left_, the window that started the drag.
    std::vector<std::pair<std::string, USHORT>> Completions() const
    {
        std::vector<std::pair<std::string, USHORT>> completions;
        for (const Heard& heard : gHeard)
        {
            if (heard.msg == DM_DRAGFILECOMPLETE)
            {
                EXPECT_EQ(heard.hwnd, left_);
                completions.emplace_back(heard.name, heard.flags);
            }
        }
        return completions;
    }
};

TEST_F(DragFilesTest, EachFileCompletesAsTheTargetDidIt)
{
    struct Case
    {
        const char* name;
        DragOp op;
        std::vector<bool> succeeded;
        BOOL result;
        std::vector<USHORT> flags;
    };
    // DF_MOVE tells the operation and DF_SUCCESSFUL the outcome for that file. If the second move
    // fails, its flags are DF_MOVE alone, yet the call still returns TRUE. A cancelled drag
    // returns FALSE and completes no file. An empty succeeded list stands for success throughout.
    const Case cases[] = {
        {"move", DragOp::Move, {}, TRUE, {DF_MOVE | DF_SUCCESSFUL, DF_MOVE | DF_SUCCESSFUL}},
        {"copy", DragOp::Copy, {}, TRUE, {DF_SUCCESSFUL, DF_SUCCESSFUL}},
        {"cancel", DragOp::None, {}, FALSE, {}},
        {"a move that failed for one",
         DragOp::Move,
         {true, false},
         TRUE,
         {DF_MOVE | DF_SUCCESSFUL, DF_MOVE}},
    };
    const std::string a = DosOf(a_);
    const std::string b = DosOf(b_);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gHeard.clear();
        // Without this, drags from earlier cases would still be in the history and the count of
        // exactly one below would fail.
        platform::driver::headless::ClearHistory();
        // The answer must be in place beforehand, because DragOut runs the whole drag before it
        // returns.
        testkit::AnswerNextDragOutside(c.op, c.succeeded);
        EXPECT_EQ(DragOut({a, b}), c.result);

        std::vector<std::pair<std::string, USHORT>> expected;
        for (std::size_t i = 0; i < c.flags.size(); ++i)
        {
            expected.emplace_back(i == 0 ? a : b, c.flags[i]);
        }
        EXPECT_EQ(Completions(), expected);
        const auto drags = testkit::DragsStarted();
        ASSERT_EQ(drags.size(), 1u);
        // The drag is started for the top-level window even though its source is the child left_,
        // and the DOS names have been turned back into native paths.
        EXPECT_EQ(drags[0].top, top_);
        EXPECT_EQ(drags[0].drag.nativePaths, Files());
        EXPECT_EQ(drags[0].drag.pointer, WinQuerySysPointer(HWND_DESKTOP, SPTR_MULTFILE, FALSE));
    }
}

TEST_F(DragFilesTest, TheQueueIsServedWhileADropOnOurOwnWindowArrives)
{
    // Catches messages that the drag's loop takes from the queue; MSGF_DRAG marks them as coming
    // from that loop.
    ASSERT_TRUE(WinSetHook(hab_, HMQ_CURRENT, HK_MSGFILTER, FilterHook, 0));
    ASSERT_TRUE(testkit::AnswerNextDragWithDrop(right_, 20, 20));
    gMoveOnDrop = a_; // the window moves the first file away; the second stays
    // Posted, not sent, so it waits in the queue until the loop inside DragOut fetches it.
    WinPostMsg(left_, WM_MARK, nullptr, nullptr);

    const std::string a = DosOf(a_);
    const std::string b = DosOf(b_);
    EXPECT_TRUE(DragOut({a, b}));
    // Released before the checks, since a failing ASSERT would leave the test early with the hook
    // still in place.
    WinReleaseHook(hab_, HMQ_CURRENT, HK_MSGFILTER, FilterHook, 0);

    // The posted message went through the drag's loop; the drop's messages,
    // sent, may come before it.
    EXPECT_NE(std::find(gFiltered.begin(), gFiltered.end(), std::make_pair(WM_MARK, MSGF_DRAG)),
              gFiltered.end());
    // The mark has no fixed place among the drop's messages, so it is taken out before the
    // sequence is compared.
    std::erase_if(gHeard, [](const Heard& heard) { return heard.msg == WM_MARK; });
    EXPECT_EQ(Messages(),
              (std::vector<ULONG>{DM_DRAGOVER, DM_DROP, DM_DRAGFILECOMPLETE, DM_DRAGFILECOMPLETE}));
    ASSERT_EQ(gHeard.size(), 4u);
    EXPECT_EQ(gHeard[0].hwnd, right_);
    EXPECT_EQ(gHeard[0].source, left_);
    ASSERT_EQ(gHeard[1].items.size(), 2u);
    EXPECT_EQ(gHeard[1].items[0].source, "A.TXT");
    EXPECT_EQ(gHeard[1].items[0].hwndItem, left_);
    // The target answered with a move for both files, but the completions follow what happened on
    // disk: the first is gone and counts as moved, the second is still there and is reported
    // without DF_MOVE.
    EXPECT_EQ(Completions(), (std::vector<std::pair<std::string, USHORT>>{
                                 {a, DF_MOVE | DF_SUCCESSFUL}, {b, DF_SUCCESSFUL}}));
}

TEST_F(DragFilesTest, MissingFilesAreLeftOutAndCompleteWithoutSuccess)
{
    const std::string a = DosOf(a_);
    const std::string missing = DosOf(dir_) + "\\GONE.TXT";
    testkit::AnswerNextDragOutside(DragOp::Copy);
    EXPECT_TRUE(DragOut({missing, a}));
    // The missing file keeps its place in the list and completes with flags 0, while the native
    // drag carries just the file that exists.
    EXPECT_EQ(Completions(),
              (std::vector<std::pair<std::string, USHORT>>{{missing, 0}, {a, DF_SUCCESSFUL}}));
    const auto drags = testkit::DragsStarted();
    // The history is not cleared in this test, so the latest drag is the one to look at, and
    // back() needs at least one entry.
    ASSERT_FALSE(drags.empty());
    EXPECT_EQ(drags.back().drag.nativePaths, std::vector<std::string>{a_});
}

TEST_F(DragFilesTest, ADragThatCannotStartFails)
{
    platform::driver::headless::ClearHistory();
    const std::string missing = DosOf(dir_) + "\\GONE.TXT";
    // With its one file missing, nothing is left to drag. Unlike in the test before, that file
    // gets no completion, because the drag never begins.
    EXPECT_FALSE(DragOut({missing}));
    PCSZ none[] = {nullptr};
    // Three more ways to be refused: a list with no names, a null list with a count of 1, and a
    // source handle that is no window. No drag may reach the desktop in these cases.
    EXPECT_FALSE(DrgDragFiles(left_, none, nullptr, nullptr, 0, 0, VK_ENDDRAG, FALSE, 0));
    EXPECT_FALSE(DrgDragFiles(left_, nullptr, nullptr, nullptr, 1, 0, VK_ENDDRAG, FALSE, 0));
    const std::string a = DosOf(a_);
    PCSZ one[] = {a.c_str(), nullptr};
    EXPECT_FALSE(DrgDragFiles(0x12345, one, nullptr, nullptr, 1, 0, VK_ENDDRAG, FALSE, 0));
    EXPECT_TRUE(testkit::DragsStarted().empty());
    EXPECT_TRUE(Completions().empty());
}

} // namespace
