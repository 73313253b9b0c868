// The container (WC_CONTAINER) in its details view: records and columns,
// pointers it does not hold, selection by mouse and keyboard, scrolling,
// in-place editing, drag initiation, column widths, sort, filter, geometry
// queries, the title, and pictures of a results list.
#include "ControlFixture.h"
#include "platform/controls.h"
#include "pm/InputInternal.h"
#include "testing/TestKit.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The fixture gets this name together with OwnerProc, and PictureOfAResultsList creates its own
// top window of the same class, so messages of that window reach OwnerProc too.
constexpr PCSZ kOwnerClass = "CnrTestOwner";
// Window id of the containers the tests create. OwnerProc does not check it, so a WM_CONTROL from
// any control of the owner ends up in the notes.
constexpr USHORT kCnrId = 40;

// Columns of the tests: Name, Size, Date, Time, Path; each slot 8 bytes.
constexpr ULONG kColumns = 5;
// Offset of a column's value from the start of its record: the values follow the MINIRECORDCORE
// directly, one slot after another. With 8-byte slots column 4 lies 32 bytes behind the header.
// Alloc asks for room for kColumns slots, so SlotOf(kColumns) is the first byte past such a
// record.
constexpr ULONG SlotOf(ULONG column)
{
    return sizeof(MINIRECORDCORE) + CNR_SLOTSIZE * column;
}

// One WM_CONTROL notification, flattened from the different structures that mp2 can point to.
// Which members are filled depends on the code; the others keep their zero defaults, so a test
// must look at the code before it reads them.
struct Note
{
    USHORT code = 0;
    // Kept for comparing addresses. A test may free the record later, so the note must not be used
    // to reach into it.
    PRECORDCORE record = nullptr;
    // Holds the changed emphasis bits for CN_EMPHASIS, the fKey flag for CN_ENTER, and the text
    // length cbText for the three edit notifications.
    ULONG mask = 0;
    ULONG id = 0;
    // A copy, because the owner reallocates or frees the edited text while later notifications are
    // still to come.
    std::string text;
    LONG scroll = 0;
};

using Fixture = pmtest::ControlFixture<Note>;

// False makes OwnerProc refuse the room asked for by CN_REALLOCPSZ. SetUp sets it back to true, so
// a test that changes it does not affect the next one.
bool gReallocAnswer = true;
// Null lets the typed text stand. OwnerProc duplicates the string before storing it, so a literal
// can be assigned here and is not freed with the cell texts.
const char* gPutBack = nullptr;      // the text the owner puts back at the end of an edit
std::vector<CNRDRAWITEMINFO> gDrawn; // the owner's cells, in the order asked

// Plays the application that owns the container. It turns each WM_CONTROL into a Note in
// Fixture::notes_, answers the edit notifications as gReallocAnswer and gPutBack direct, and fills
// owner-drawn cells with one colour. Other messages go to pmtest::DefOwnerProc.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg)
    {
    case WM_CONTROL:
    {
        Note note;
        // The notification code is in the high half of mp1. It decides which structure mp2 points
        // to, so it has to be known before mp2 is cast.
        note.code = SHORT2FROMMP(mp1);
        switch (note.code)
        {
        case CN_EMPHASIS:
        {
            const auto* e = static_cast<const NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2));
            note.record = e->pRecord;
            note.mask = e->fEmphasisMask;
            break;
        }
        case CN_ENTER:
        {
            const auto* e = static_cast<const NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
            note.record = e->pRecord;
            note.mask = e->fKey;
            break;
        }
        case CN_INITDRAG:
            note.record = static_cast<const CNRDRAGINIT*>(PVOIDFROMMP(mp2))->pRecord;
            break;
        case CN_SCROLL:
            note.scroll = static_cast<const NOTIFYSCROLL*>(PVOIDFROMMP(mp2))->lScrollInc;
            break;
        case CN_CONTEXTMENU:
            // Here mp2 is the record itself and not a structure that contains it.
            note.record = static_cast<PRECORDCORE>(PVOIDFROMMP(mp2));
            break;
        case CN_BEGINEDIT:
        case CN_ENDEDIT:
        case CN_REALLOCPSZ:
        {
            auto* data = static_cast<CNREDITDATA*>(PVOIDFROMMP(mp2));
            note.record = data->pRecord;
            note.id = data->id;
            note.mask = data->cbText;
            // ppszText points to the text pointer, and that pointer can be null for a cell without
            // text; the note then keeps its empty string. For CN_ENDEDIT after a completed edit
            // this is already the typed text.
            if (*data->ppszText != nullptr)
            {
                note.text = *data->ppszText;
            }
            if (note.code == CN_REALLOCPSZ)
            {
                // Recorded here because both answers below return before the common push at the
                // end of the case.
                Fixture::notes_.push_back(note);
                // A refusal leaves the text pointer as it was, so the cell keeps its old text.
                // Otherwise the block is resized to cbText + 1 bytes: the 16 characters of
                // "Renamed file.txt" need 17 with the terminator.
                if (!gReallocAnswer)
                {
                    return MRFROMLONG(FALSE);
                }
                *data->ppszText = static_cast<PSZ>(std::realloc(*data->ppszText, data->cbText + 1));
                return MRFROMLONG(TRUE);
            }
            // The note has already copied the typed text, so notes_ shows what was typed even when
            // the cell goes back to gPutBack.
            if (note.code == CN_ENDEDIT && gPutBack != nullptr)
            {
                // As a message box shown first would, the list is drawn with
                // the typed text before the old one comes back.
                WinUpdateWindow(hwnd);
                // Cell texts come from strdup or realloc, so free matches them. The replacement is
                // made by strdup for the same reason: FreeTexts later frees whatever pointer the
                // slot holds.
                std::free(*data->ppszText);
                *data->ppszText = strdup(gPutBack);
            }
            break;
        }
        default:
            break;
        }
        Fixture::notes_.push_back(note);
        return nullptr;
    }
    case WM_DRAWITEM:
    {
        const auto* item = static_cast<const CNROWNERITEM*>(PVOIDFROMMP(mp2));
        // Copied by value, so a test can still examine the record and column after painting has
        // ended.
        gDrawn.push_back(item->info);
        // The colour is what OwnerDrawsItsCellsOfTheRowsInView looks for in the painted pixels;
        // change both together.
        WinFillRect(item->item.hps, &item->item.rclItem, 0xC00000);
        // TRUE says that the owner has drawn the cell, so the container does not draw it itself.
        return MRFROMLONG(TRUE);
    }
    default:
        return pmtest::DefOwnerProc(hwnd, msg, mp1, mp2);
    }
}

// Holds the one container under test along with its columns and the records whose texts the test
// owns. The container allocates the records, while the strings in slots 0 and 4 belong to the test
// and are released by FreeTexts. A test that replaces its container has to free the texts, destroy
// the window and clear columns_ first.
class ContainerTest : public Fixture
{
protected:
    ContainerTest() : Fixture({kOwnerClass, OwnerProc, 50, 50, 520, 320}) {}

    // The globals outlive a single test, so they are reset here; otherwise a refusal or a put-back
    // text set by one test would change the edits of the next.
    void SetUp() override
    {
        Fixture::SetUp();
        gDrawn.clear();
        gReallocAnswer = true;
        gPutBack = nullptr;
    }
    // Skips the container when cnr_ is 0, which tests set after destroying their window
    // themselves.
    void TearDown() override
    {
        if (cnr_ != 0)
        {
            // Must come before the window is destroyed: the text pointers are read out of the
            // records, which have to exist still.
            FreeTexts();
            WinDestroyWindow(cnr_);
        }
        Fixture::TearDown();
    }

    // A container of mini records with the five columns; attributes as given.
    HWND MakeContainer(ULONG style = CCS_EXTENDSEL, LONG cx = 500, LONG cy = 300,
                       ULONG attributes = CV_DETAIL | CA_DETAILSVIEWTITLES)
    {
        // CCS_MINIRECORDCORE is added whatever style the caller passes, since SlotOf computes
        // offsets behind a MINIRECORDCORE. With full records the values would be written into the
        // wrong place.
        cnr_ = WinCreateWindow(owner_, WC_CONTAINER, "", style | CCS_MINIRECORDCORE | WS_VISIBLE,
                               10, 10, cx, cy, owner_, HWND_TOP, kCnrId, nullptr, nullptr);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns a window handle.
        EXPECT_NE(cnr_, 0u);
        // One message allocates all five columns and returns the first; the rest are reached
        // through pNextFieldInfo, which the loop below follows.
        auto* first = static_cast<FIELDINFO*>(
            PVOIDFROMMR(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(kColumns), nullptr)));
        EXPECT_NE(first, nullptr);
        static const char* const titles[] = {"Name", "Size", "Date", "Time", "Full Path"};
        // The types must agree with what Fill stores in the same slots: text, ULONG, CDATE, CTIME,
        // text. The last column is read-only, which EscCancelsAndReadOnlyCellsDoNotEdit relies on.
        const ULONG types[] = {CFA_STRING, CFA_ULONG | CFA_RIGHT, CFA_DATE | CFA_RIGHT,
                               CFA_TIME | CFA_RIGHT, CFA_STRING | CFA_FIREADONLY};
        FIELDINFO* field = first;
        // The null check ends the loop if fewer columns than asked for were allocated, so the test
        // fails through the expectations instead of crashing here.
        for (ULONG i = 0; i < kColumns && field != nullptr; ++i, field = field->pNextFieldInfo)
        {
            field->flData = types[i] | CFA_VCENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR;
            field->flTitle = CFA_CENTER | CFA_VCENTER;
            // The column gets the pointer to a string literal, which lives as long as the program
            // and so outlasts this call. The cast is needed because pTitleData is not const.
            field->pTitleData = const_cast<char*>(titles[i]);
            field->offStruct = SlotOf(i);
            // Kept in display order, so tests can change a column's cxWidth or name it in a
            // message by its index.
            columns_.push_back(field);
        }
        // Inserts the whole chain at the end in one go; the message answers with the number of
        // columns now in the container, here 5.
        FIELDINFOINSERT insert{sizeof(FIELDINFOINSERT), CnrPosition<FIELDINFO>(CMA_END), TRUE,
                               kColumns};
        EXPECT_EQ(LONGFROMMR(
                      WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&insert))),
                  kColumns);
        // Only the attributes are taken from this structure, as CMA_FLWINDOWATTR names no other
        // member, so the zeros elsewhere have no effect.
        CNRINFO info{};
        info.cb = sizeof(info);
        info.flWindowAttr = attributes;
        WinSendMsg(cnr_, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
        return cnr_;
    }

    // Stores a heap copy and writes its address into the slot. An earlier text in the slot is not
    // freed, so this suits a fresh record; use ReplaceText for a cell that has one. The record
    // must also be in records_ for FreeTexts to release the copy.
    static void SetText(PRECORDCORE record, ULONG column, const std::string& text)
    {
        PSZ copy = strdup(text.c_str());
        std::memcpy(reinterpret_cast<char*>(record) + SlotOf(column), &copy, sizeof(copy));
    }
    // Frees the cell's old text.
    static void ReplaceText(PRECORDCORE record, ULONG column, const std::string& text)
    {
        // The old pointer has to be fetched and freed before SetText overwrites the slot. The
        // container is not told, so the caller sends CM_INVALIDATERECORD afterwards for it to
        // measure and draw the new text.
        std::free(const_cast<char*>(TextPointer(record, column)));
        SetText(record, column, text);
    }
    // Returns the stored pointer itself, not a copy. It is stale as soon as the cell is replaced
    // or edited.
    static PCSZ TextPointer(PRECORDCORE record, ULONG column)
    {
        PSZ text = nullptr;
        std::memcpy(&text, reinterpret_cast<char*>(record) + SlotOf(column), sizeof(text));
        return text;
    }
    // Returns a copy that stays valid after the cell changes; a null slot reads as an empty
    // string.
    static std::string Text(PRECORDCORE record, ULONG column)
    {
        PSZ text = nullptr;
        std::memcpy(&text, reinterpret_cast<char*>(record) + SlotOf(column), sizeof(text));
        return text != nullptr ? text : "";
    }
    // Copies the raw bytes of a value into its slot. T has to be the type the column reads and
    // must fit into CNR_SLOTSIZE, or the next column is overwritten. Calls with plain numbers
    // therefore spell out the type, as in SetValue<ULONG>.
    template <typename T>
    static void SetValue(PRECORDCORE record, ULONG column, T value)
    {
        std::memcpy(reinterpret_cast<char*>(record) + SlotOf(column), &value, sizeof(value));
    }

    // Allocates records with room for five slots behind the header. Several come as a chain linked
    // by preccNextRecord. They are not in the container until Insert is called, and one that stays
    // out can be given back with CM_FREERECORD.
    PRECORDCORE Alloc(ULONG count = 1)
    {
        return static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
            cnr_, CM_ALLOCRECORD, MPFROMLONG(CNR_SLOTSIZE * kColumns), MPFROMLONG(count))));
    }

    // Returns the number of records in the container after the insertion, or 0 when the container
    // refuses. Without invalidate the rows are not measured and drawn at once, so a caller adding
    // many sends one CM_INVALIDATERECORD at the end.
    LONG Insert(PRECORDCORE first, ULONG count = 1, ULONG order = CMA_END, BOOL invalidate = TRUE)
    {
        // CnrPosition turns a constant such as CMA_END into the pointer this member expects; a
        // real record there means "after this one". The null that follows is the parent: these
        // records are all at the top level.
        RECORDINSERT insert{sizeof(RECORDINSERT),
                            CnrPosition<RECORDCORE>(order),
                            nullptr,
                            invalidate,
                            CMA_TOP,
                            count};
        return LONGFROMMR(WinSendMsg(cnr_, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&insert)));
    }

    // Rows "File 0" ... with sizes and dates.
    std::vector<PRECORDCORE> Fill(int count)
    {
        // Each row is allocated and inserted singly, without drawing, followed by one invalidation
        // for all. The values derive from the index: row 30 would get the size 1030, day 1 + 30 %
        // 28 = 3 and hour 30 % 24 = 6.
        std::vector<PRECORDCORE> made;
        for (int i = 0; i < count; ++i)
        {
            PRECORDCORE record = Alloc();
            SetText(record, 0, "File " + std::to_string(i));
            // SortIsStableAndFilterHidesRecords depends on these sizes: it groups them by tens and
            // filters by whether they are even.
            SetValue<ULONG>(record, 1, ULONG(1000 + i));
            SetValue(record, 2, CDATE{UCHAR(1 + i % 28), 5, 2024});
            SetValue(record, 3, CTIME{UCHAR(i % 24), 30, 0, 0});
            SetText(record, 4, "C:\\DATA\\File " + std::to_string(i));
            made.push_back(record);
            // The count has to be i + 1 after each insertion, so Fill expects an empty container.
            EXPECT_EQ(Insert(record, 1, CMA_END, FALSE), i + 1);
        }
        // A null array with a count of 0 stands for all records.
        WinSendMsg(cnr_, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
        // Remembers the rows for FreeTexts; without this their names and paths would leak.
        records_.insert(records_.end(), made.begin(), made.end());
        return made;
    }

    // Frees the strings of the two text columns. It reads the pointers from the slots, so the
    // records must still be allocated. The slots are not cleared, hence the records should not be
    // shown or edited afterwards. As records_ is emptied, a second call does nothing.
    void FreeTexts()
    {
        for (PRECORDCORE record : records_)
        {
            for (ULONG column : {0u, 4u})
            {
                PSZ text = nullptr;
                std::memcpy(&text, reinterpret_cast<char*>(record) + SlotOf(column), sizeof(text));
                // free accepts null, which covers records that were given a name but no path.
                std::free(text);
            }
        }
        records_.clear();
    }

    // The rectangle of a row in window coordinates, where y grows upward and yTop is the larger
    // value. The flag chooses the right pane of a split view. If the container refuses, the test
    // is marked as failed and an empty rectangle is returned.
    RECTL RowRect(PRECORDCORE record, BOOL right = FALSE)
    {
        QUERYRECORDRECT query{sizeof(query), record, right, CMA_TEXT};
        RECTL rect{};
        EXPECT_TRUE(
            LONGFROMMR(WinSendMsg(cnr_, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&query))));
        return rect;
    }

    // Clicks at half the height of the row, x pixels from its left edge; a row from y 200 to 216
    // is hit at 208. Tests that click one row twice vary x so that the two clicks do not count as
    // a double click.
    bool ClickRecord(PRECORDCORE record, USHORT kc = 0, LONG x = 30)
    {
        const RECTL rect = RowRect(record);
        return testkit::Click(cnr_, rect.xLeft + x, (rect.yBottom + rect.yTop) / 2, 1, kc);
    }

    // Walks the selected records in the container's order: each answer becomes the starting point
    // of the next query, until null ends the walk. The guard stops the loop after 1000 steps,
    // should the answers go round in a circle.
    std::vector<PRECORDCORE> Selected()
    {
        std::vector<PRECORDCORE> selected;
        MPARAM after = MPFROMLONG(CMA_FIRST);
        for (int guard = 0; guard < 1000; ++guard)
        {
            auto* next = static_cast<PRECORDCORE>(PVOIDFROMMR(
                WinSendMsg(cnr_, CM_QUERYRECORDEMPHASIS, after, MPFROMSHORT(CRA_SELECTED))));
            if (next == nullptr)
            {
                break;
            }
            selected.push_back(next);
            after = MPFROMP(next);
        }
        return selected;
    }

    // Null when no record has the cursor, as in an emptied container.
    PRECORDCORE Cursored()
    {
        return static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
            cnr_, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_CURSORED))));
    }

    // The first record whose row lies in view.
    PRECORDCORE TopRecord()
    {
        // Asks for the record touching a strip two pixels high at the top of the viewport.
        // CMA_PARTIAL is needed because a row is higher than the strip and never lies completely
        // inside it.
        RECTL view{};
        WinSendMsg(cnr_, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WINDOW, FALSE));
        QUERYRECFROMRECT query{
            sizeof(query), RECTL{view.xLeft, view.yTop - 2, view.xRight, view.yTop}, CMA_PARTIAL};
        return static_cast<PRECORDCORE>(PVOIDFROMMR(
            WinSendMsg(cnr_, CM_QUERYRECORDFROMRECT, MPFROMLONG(CMA_FIRST), MPFROMP(&query))));
    }

    // The codes of the noted notifications in order of arrival. With the flag set, emphasis and
    // focus changes are left out, so tests of editing and dragging can compare the rest exactly.
    std::vector<USHORT> Codes(bool withoutEmphasis = false)
    {
        // Input is handled asynchronously; reading notes_ before the queue is idle could miss the
        // last notifications.
        EXPECT_TRUE(testkit::WaitIdle());
        std::vector<USHORT> codes;
        for (const Note& note : notes_)
        {
            if (!withoutEmphasis ||
                (note.code != CN_EMPHASIS && note.code != CN_SETFOCUS && note.code != CN_KILLFOCUS))
            {
                codes.push_back(note.code);
            }
        }
        return codes;
    }

    // Returns 0 when there is no such child, which the tests use to show that no editor is open.
    HWND ChildWithId(USHORT id) { return WinWindowFromID(cnr_, id); }

    // A click that edits opens the editor once it can no longer be the first
    // of a double click: past the double-click time.
    HWND EditorAfterClick()
    {
        // Without the wait a missing editor would prove nothing, since it might still open later.
        PastDoubleClickTime();
        return ChildWithId(CID_MLE);
    }

    // The first wait makes sure the click has been handled before the time starts to count, and
    // the last one lets whatever became due during the sleep take effect. The extra 100
    // milliseconds keep the test off the exact limit.
    static void PastDoubleClickTime()
    {
        EXPECT_TRUE(testkit::WaitIdle());
        std::this_thread::sleep_for(pm::kDoubleClickTime + std::chrono::milliseconds(100));
        EXPECT_TRUE(testkit::WaitIdle());
    }

    // 0 means there is nothing for TearDown to free or destroy.
    HWND cnr_ = 0;
    // Points to columns the container allocated. MakeContainer appends to it, so it must be
    // cleared between containers, or columns_[0] would still name a column of the destroyed one.
    std::vector<FIELDINFO*> columns_;
    // The records whose texts FreeTexts releases. Fill adds its own; a test that calls Alloc and
    // SetText itself has to add them.
    std::vector<PRECORDCORE> records_;
};

// ---- records and the pointers the container holds -----------------------------------

TEST_F(ContainerTest, RecordsOfSeveralAtOnceAreChainedAndInsertedTogether)
{
    MakeContainer();
    // The three records are linked but not yet inserted. Their addresses are collected from the
    // chain now, to be compared with the order the container reports later.
    PRECORDCORE first = Alloc(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cb, sizeof(MINIRECORDCORE));
    PRECORDCORE second = first->preccNextRecord;
    ASSERT_NE(second, nullptr);
    PRECORDCORE third = second->preccNextRecord;
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Insert(first, 3), 3);
    PRECORDCORE front = Alloc();
    EXPECT_EQ(Insert(front, 1, CMA_FIRST), 4);
    PRECORDCORE middle = Alloc();
    // Names a record instead of CMA_FIRST or CMA_END: the new one goes directly after second.
    // Together with front at the head this gives front, first, second, middle, third.
    RECORDINSERT after{sizeof(RECORDINSERT), second, nullptr, TRUE, CMA_TOP, 1};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_INSERTRECORD, MPFROMP(middle), MPFROMP(&after))), 5);

    std::vector<PRECORDCORE> order;
    auto* record = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(cnr_, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    // The size limit ends the walk if the container's links should form a ring; five records are
    // expected.
    while (record != nullptr && order.size() < 10)
    {
        order.push_back(record);
        record = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
            cnr_, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
    }
    EXPECT_EQ(order, (std::vector<PRECORDCORE>{front, first, second, middle, third}));
    EXPECT_EQ(PVOIDFROMMR(
                  WinSendMsg(cnr_, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER))),
              third);

    CNRINFO info{};
    // The answer is the number of bytes copied, so a structure filled only partly would show here.
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(cnr_, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof(info)))),
        LONG(sizeof(info)));
    EXPECT_EQ(info.cRecords, 5u);
    EXPECT_EQ(info.cFields, kColumns);

    // Removing with CMA_FREE frees; the others can be freed after removal.
    PRECORDCORE gone[] = {middle};
    // The answer is the number of records left: 5 - 1 = 4.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, MPFROMP(gone),
                                    MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE))),
              4);
    // No array and a count of 0 remove all records. CMA_FREE is missing, so their memory stays
    // allocated and the next message can free them.
    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_INVALIDATE))), 0);
    // middle is not listed, because CMA_FREE already released it with its removal.
    PRECORDCORE rest[] = {front, first, second, third};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(rest), MPFROMLONG(4))));
}

TEST_F(ContainerTest, PointersTheContainerDoesNotHoldAreRefused)
{
    // CCS_VERIFYPOINTERS asks the container to check the records it is handed.
    MakeContainer(CCS_EXTENDSEL | CCS_VERIFYPOINTERS);
    const std::vector<PRECORDCORE> rows = Fill(2);
    // Looks like a proper record, with the right size in cb, but did not come from CM_ALLOCRECORD.
    // Only its address can give it away.
    MINIRECORDCORE stranger{};
    stranger.cb = sizeof(stranger);
    auto* bad = reinterpret_cast<PRECORDCORE>(&stranger);
    // Reading the error also resets it, so the checks below see the error of the call just before
    // them and not one left by the setup.
    WinGetLastError(hab_);

    EXPECT_FALSE(LONGFROMMR(
        WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(bad), MPFROM2SHORT(TRUE, CRA_SELECTED))));
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_RECORD);
    // The failure answer is -1, as null already means that there is no further record.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_QUERYRECORD, MPFROMP(bad),
                                    MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))),
              -1);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_RECORD);
    EXPECT_EQ(Insert(bad), 0);
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_RECORD);
    // An inserted record is inserted once, and freed only after removal.
    EXPECT_EQ(Insert(rows[0]), 0);
    PRECORDCORE inserted[] = {rows[0]};
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(inserted), MPFROMLONG(1))));
    PRECORDCORE strangers[] = {bad};
    // Failure is -1 here too: 0 would mean that no records are left after the removal.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, MPFROMP(strangers), MPFROM2SHORT(1, 0))),
              -1);
    EXPECT_FALSE(
        LONGFROMMR(WinSendMsg(cnr_, CM_INVALIDATERECORD, MPFROMP(strangers), MPFROM2SHORT(1, 0))));
    QUERYRECORDRECT query{sizeof(query), bad, FALSE, CMA_TEXT};
    RECTL rect{};
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&query))));
    EXPECT_EQ(WinGetLastError(hab_), PMERR_INVALID_RECORD);
    // Nothing changed.
    CNRINFO info{};
    WinSendMsg(cnr_, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof(info)));
    EXPECT_EQ(info.cRecords, 2u);
}

TEST_F(ContainerTest, RemovingEveryRecordAtOnceLetsThemBeInsertedAgain)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(5);
    // The width of the row with short names, compared twice below: once with the wide name present
    // and once after it has gone.
    const LONG width = RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft;
    // Gives two records emphasis, so that the removal has a selection and a cursor to clear. The
    // checks below cover both the container's answers and the flag in the record itself.
    WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[3]), MPFROM2SHORT(TRUE, CRA_SELECTED));
    WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[2]), MPFROM2SHORT(TRUE, CRA_CURSORED));

    EXPECT_EQ(
        LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_INVALIDATE))), 0);
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr_, CM_QUERYRECORD, nullptr,
                                     MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))),
              nullptr);
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Cursored(), nullptr);
    EXPECT_EQ(rows[2]->flRecordAttr & CRA_CURSORED, 0u);
    // A removed record is no longer a valid starting point, although its memory is still
    // allocated.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_QUERYRECORD, MPFROMP(rows[0]),
                                    MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))),
              -1);

    // Back in, in their old order; a wide name that left takes its width along.
    ReplaceText(rows[4], 0, "A much, much longer file name than the others.txt");
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(Insert(rows[i], 1, CMA_END, FALSE), LONG(i + 1));
    }
    WinSendMsg(cnr_, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
    EXPECT_GT(RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft, width + 100);
    EXPECT_EQ(PVOIDFROMMR(
                  WinSendMsg(cnr_, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER))),
              rows[4]);
    WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_INVALIDATE));
    // Only a short name is back in, so the width returns to its first value, and the first record
    // inserted into an empty container gets the cursor again.
    EXPECT_EQ(Insert(rows[0]), 1);
    EXPECT_EQ(RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft, width);
    EXPECT_EQ(Cursored(), rows[0]);

    // With CMA_FREE they are gone for good; without it each can be freed once.
    WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, 0));
    // The texts have to go before CM_FREERECORD below, since FreeTexts reads their addresses out
    // of the records.
    FreeTexts();
    for (PRECORDCORE record : rows)
    {
        PRECORDCORE one[] = {record};
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(one), MPFROMLONG(1))));
        // The second attempt with the same address has to fail, because the first one made the
        // container forget the record.
        EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(one), MPFROMLONG(1))));
    }
    PRECORDCORE again = Alloc(3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Insert(again, 3), 3);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE))), 0);
    PRECORDCORE freed[] = {again};
    // CMA_FREE has already released these records. The container is expected to refuse the old
    // address both for freeing and for inserting.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(freed), MPFROMLONG(1))));
    EXPECT_EQ(Insert(again), 0);
}

// Many records, some freed in one order and some in another: the rest are
// still told apart from the freed ones.
TEST_F(ContainerTest, ManyRecordsStayKnownWhileOthersAreFreed)
{
    MakeContainer();
    std::vector<PRECORDCORE> all;
    for (int i = 0; i < 3000; ++i)
    {
        all.push_back(Alloc());
        ASSERT_NE(all.back(), nullptr);
    }
    std::set<PRECORDCORE> freed;
    // Frees one record and notes its address. The caller makes sure that a record is not passed
    // twice, as the second CM_FREERECORD would be refused and fail the test.
    const auto freeOne = [&](PRECORDCORE record)
    {
        PRECORDCORE one[] = {record};
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(one), MPFROMLONG(1))));
        freed.insert(record);
    };
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        // The first round goes in order of allocation and takes indexes 0, 1, 4, 7, 10, 13, 14 and
        // so on.
        if (i % 3 == 1 || i % 7 == 0)
        {
            freeOne(all[i]);
        }
    }
    for (std::size_t i = 0; i < all.size(); i += 2)
    {
        // The second round jumps about: i = 2 gives 15838 % 3000 = 838. As 7919 shares no factor
        // with 3000, the 1500 even values of i reach each even index once. What remains are the
        // odd indexes spared by the first round, 858 of them.
        PRECORDCORE record = all[(i * 7919) % all.size()];
        if (freed.count(record) == 0)
        {
            freeOne(record);
        }
    }
    LONG inserted = 0;
    for (PRECORDCORE record : all)
    {
        if (freed.count(record) == 0)
        {
            // Shows that each remaining record is still known, and that the count grows by exactly
            // one.
            EXPECT_EQ(Insert(record, 1, CMA_END, FALSE), ++inserted);
        }
    }
    EXPECT_GT(inserted, 500);
    for (PRECORDCORE record : freed)
    {
        // Checked after the insertions, so the freed addresses must be refused while other records
        // are in use.
        PRECORDCORE one[] = {record};
        EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_FREERECORD, MPFROMP(one), MPFROMLONG(1))));
    }
}

// ---- selection ----------------------------------------------------------------------------

struct Gesture
{
    // Tells which member counts: row for a click, key for a key press. kc, the shift and control
    // state, applies to both.
    enum Kind
    {
        ClickOn,
        KeyPress,
    } kind;
    int row;    // ClickOn: the row clicked
    USHORT key; // KeyPress: the virtual key
    USHORT kc;
};

// One sequence of input and the state it must lead to. Rows are given as indexes into the ten rows
// of Fill, so the cases do not depend on record addresses.
struct SelectionCase
{
    const char* name;
    ULONG style;
    std::vector<Gesture> gestures;
    std::set<int> selected;
    // Kept apart from selected because the two can differ: after Ctrl+click takes row 1 out of the
    // selection, the cursor is still on row 1.
    int cursor;
};

// Runs each case in a new container, so that neither selection nor anchor nor cursor carries over
// from the case before.
TEST_F(ContainerTest, SelectionGesturesByMode)
{
    // For example, the Ctrl+arrow case clicks row 1, moves the cursor to 2 and 3 without
    // selecting, and then adds row 3 with Ctrl+Space; {1, 3} remains and row 2 is not in it.
    const SelectionCase cases[] = {
        {"click selects one",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 2, 0, 0}, {Gesture::ClickOn, 4, 0, 0}},
         {4},
         4},
        {"ctrl+click adds",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 1, 0, 0}, {Gesture::ClickOn, 3, 0, KC_CTRL}},
         {1, 3},
         3},
        {"ctrl+click removes",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 1, 0, 0},
          {Gesture::ClickOn, 3, 0, KC_CTRL},
          {Gesture::ClickOn, 1, 0, KC_CTRL}},
         {3},
         1},
        {"shift+click selects the range",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 1, 0, 0}, {Gesture::ClickOn, 4, 0, KC_SHIFT}},
         {1, 2, 3, 4},
         4},
        {"shift+arrows extend from the anchor",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 2, 0, 0},
          {Gesture::KeyPress, 0, VK_DOWN, KC_SHIFT},
          {Gesture::KeyPress, 0, VK_DOWN, KC_SHIFT}},
         {2, 3, 4},
         4},
        {"arrow moves the one",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 2, 0, 0}, {Gesture::KeyPress, 0, VK_DOWN, 0}},
         {3},
         3},
        {"ctrl+arrow moves only the cursor, ctrl+space adds",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 1, 0, 0},
          {Gesture::KeyPress, 0, VK_DOWN, KC_CTRL},
          {Gesture::KeyPress, 0, VK_DOWN, KC_CTRL},
          {Gesture::KeyPress, 0, VK_SPACE, KC_CTRL}},
         {1, 3},
         3},
        {"space selects the cursored one alone",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 1, 0, 0},
          {Gesture::ClickOn, 2, 0, KC_CTRL},
          {Gesture::KeyPress, 0, VK_SPACE, 0}},
         {2},
         2},
        {"end and home",
         CCS_EXTENDSEL,
         {{Gesture::ClickOn, 1, 0, 0}, {Gesture::KeyPress, 0, VK_END, 0}},
         {9},
         9},
        {"single keeps one",
         CCS_SINGLESEL,
         {{Gesture::ClickOn, 1, 0, 0}, {Gesture::ClickOn, 3, 0, KC_CTRL}},
         {3},
         3},
        {"multiple toggles by click",
         CCS_MULTIPLESEL,
         {{Gesture::ClickOn, 1, 0, 0}, {Gesture::ClickOn, 3, 0, 0}, {Gesture::ClickOn, 1, 0, 0}},
         {3},
         1},
        {"multiple: arrows move, space toggles",
         CCS_MULTIPLESEL,
         {{Gesture::KeyPress, 0, VK_DOWN, 0}, {Gesture::KeyPress, 0, VK_SPACE, 0}},
         {1},
         1},
    };
    for (const SelectionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeContainer(c.style);
        const std::vector<PRECORDCORE> rows = Fill(10);
        // Needed for the key presses. The last case has no click at all: it starts from the cursor
        // on row 0, so Down leads to row 1 and Space selects that.
        WinSetFocus(HWND_DESKTOP, cnr_);
        for (const Gesture& g : c.gestures)
        {
            if (g.kind == Gesture::ClickOn)
            {
                ASSERT_TRUE(ClickRecord(rows[std::size_t(g.row)], g.kc));
            }
            else
            {
                testkit::Key(g.key, g.kc);
            }
            // Each gesture must have taken effect before the next is sent, as Shift and Ctrl act
            // on the selection and anchor left by the previous one.
            ASSERT_TRUE(testkit::WaitIdle());
        }
        std::set<int> selected;
        for (PRECORDCORE record : Selected())
        {
            // Turns the record into its row index. A record that is not among the rows would give
            // 10, which no case expects.
            selected.insert(int(std::find(rows.begin(), rows.end(), record) - rows.begin()));
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(Cursored(), rows[std::size_t(c.cursor)]);
        // Repeats the work of TearDown for this case, in the same order: texts, window, then the
        // members that describe them.
        FreeTexts();
        WinDestroyWindow(cnr_);
        cnr_ = 0;
        columns_.clear();
    }
}

// Covers the two routes to CN_ENTER as well as the emphasis notes of a single click. The keyboard
// focus is not set here; the click gives it to the container, which is why Enter arrives there
// afterwards.
TEST_F(ContainerTest, ClickTellsTheOwnerWhatChangedAndEnterAndDoubleClickEnter)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(5);
    ASSERT_TRUE(ClickRecord(rows[2]));
    ASSERT_TRUE(testkit::WaitIdle());
    std::vector<std::pair<PRECORDCORE, ULONG>> emphasis;
    for (const Note& note : notes_)
    {
        if (note.code == CN_EMPHASIS)
        {
            // The mask tells which bits changed and not their new state: row 0 is reported with
            // CRA_CURSORED because it lost the cursor.
            emphasis.emplace_back(note.record, note.mask);
        }
    }
    // The first row had the cursor from the start.
    // One note per record, with every bit that changed; the first row had the cursor.
    EXPECT_EQ(emphasis, (std::vector<std::pair<PRECORDCORE, ULONG>>{
                            {rows[2], CRA_SELECTED | CRA_CURSORED}, {rows[0], CRA_CURSORED}}));
    notes_.clear();
    testkit::Key(VK_ENTER);
    const RECTL rect = RowRect(rows[3]);
    ASSERT_TRUE(testkit::DoubleClick(cnr_, rect.xLeft + 30, (rect.yBottom + rect.yTop) / 2));
    EXPECT_TRUE(testkit::WaitIdle());
    std::vector<std::pair<PRECORDCORE, ULONG>> enters;
    for (const Note& note : notes_)
    {
        if (note.code == CN_ENTER)
        {
            enters.emplace_back(note.record, note.mask);
        }
    }
    // The mask holds fKey: TRUE for the Enter key on the cursored row 2, FALSE for the double
    // click on row 3.
    EXPECT_EQ(enters,
              (std::vector<std::pair<PRECORDCORE, ULONG>>{{rows[2], TRUE}, {rows[3], FALSE}}));
}

// Emphasis set by messages adds up: selecting row 4 does not deselect row 1, unlike a plain click.
// The cursor is different, as only one record has it; moving it to row 5 takes it from row 0.
TEST_F(ContainerTest, ProgramEmphasisAndQueries)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(6);
    for (int i : {1, 4})
    {
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[std::size_t(i)]),
                                          MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_INUSE))));
    }
    WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[5]), MPFROM2SHORT(TRUE, CRA_CURSORED));
    EXPECT_EQ(Selected(), (std::vector<PRECORDCORE>{rows[1], rows[4]}));
    EXPECT_EQ(Cursored(), rows[5]);
    EXPECT_EQ(rows[0]->flRecordAttr & CRA_CURSORED, 0u);
    EXPECT_EQ(rows[4]->flRecordAttr & (CRA_SELECTED | CRA_INUSE), CRA_SELECTED | CRA_INUSE);
    // The search begins after the record given, so row 1 is not found again although it is marked
    // as in use itself.
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr_, CM_QUERYRECORDEMPHASIS, MPFROMP(rows[1]),
                                     MPFROMSHORT(CRA_INUSE))),
              rows[4]);
    WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[1]), MPFROM2SHORT(FALSE, CRA_SELECTED));
    EXPECT_EQ(Selected(), (std::vector<PRECORDCORE>{rows[4]}));
}

// ---- scrolling ------------------------------------------------------------------------------

TEST_F(ContainerTest, ScrollingByBarWheelAndKeys)
{
    // The container is low enough that its 100 rows do not fit, which gives the vertical bar
    // something to scroll.
    MakeContainer(CCS_EXTENDSEL, 500, 200);
    const std::vector<PRECORDCORE> rows = Fill(100);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopRecord(), rows[0]);
    const HWND bar = ChildWithId(CID_VSCROLL);
    ASSERT_NE(bar, 0u);
    RECTL barRect{};
    WinQueryWindowRect(bar, &barRect);
    // The arrow at the bottom end of the bar.
    ASSERT_TRUE(testkit::Click(bar, barRect.xRight / 2, 4));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopRecord(), rows[1]);

    // A notch of the wheel moves three rows: two notches down lead from row 1 to row 7, and one
    // notch up leads back to row 4.
    ASSERT_TRUE(testkit::Wheel(cnr_, 100, 100, -2));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopRecord(), rows[7]);
    ASSERT_TRUE(testkit::Wheel(cnr_, 100, 100, 1));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopRecord(), rows[4]);

    WinSetFocus(HWND_DESKTOP, cnr_);
    testkit::Key(VK_END);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Cursored(), rows[99]);
    const RECTL last = RowRect(rows[99]);
    RECTL view{};
    WinSendMsg(cnr_, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WINDOW, FALSE));
    // The last row is completely in view: its lower edge does not lie below that of the viewport.
    EXPECT_GE(last.yBottom, view.yBottom);
    testkit::Key(VK_HOME);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(TopRecord(), rows[0]);

    notes_.clear();
    // The distance is given in pixels. As y grows upward, the top of row 0 minus the top of row 3
    // is positive and equals three row heights, and a positive value moves the list toward its
    // end.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr_, CM_SCROLLWINDOW, MPFROMLONG(CMA_VERTICAL),
                                      MPFROMLONG(RowRect(rows[0]).yTop - RowRect(rows[3]).yTop))));
    EXPECT_EQ(TopRecord(), rows[3]);
    // Nothing is filtered out here, so the scrolling must not have changed any emphasis or focus.
    // ASSERT guards the access to notes_[0] that follows.
    ASSERT_EQ(Codes(), (std::vector<USHORT>{CN_SCROLL}));
    EXPECT_GT(notes_[0].scroll, 0);

    // Horizontally the pane scrolls when its columns are wider than it.
    columns_[4]->cxWidth = 600;
    WinSendMsg(cnr_, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    const LONG before = RowRect(rows[0]).xLeft;
    const HWND hbar = ChildWithId(CID_HSCROLL);
    ASSERT_NE(hbar, 0u);
    WinSendMsg(cnr_, CM_SCROLLWINDOW, MPFROMLONG(CMA_HORIZONTAL), MPFROMLONG(30));
    // Scrolling right by 30 moves the row's left edge 30 to the left, beyond the edge of the pane.
    EXPECT_EQ(RowRect(rows[0]).xLeft, before - 30);
}

// ---- editing in place ---------------------------------------------------------------------------

TEST_F(ContainerTest, EditingTheNameTellsBeginReallocEnd)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(4);
    // This first click merely chooses the row. Its notifications are cleared, so that the list
    // compared below starts with the edit.
    ASSERT_TRUE(ClickRecord(rows[1]));
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();
    // A click on the cell of the cursored row opens the editor over it (a
    // little apart from the first click, so that the two make no double click).
    ASSERT_TRUE(ClickRecord(rows[1], 0, 10));
    const HWND edit = EditorAfterClick();
    ASSERT_NE(edit, 0u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), edit);
    // The typed text takes the place of the whole old name, as the comparison with the cell
    // further down shows; nothing of "File 1" remains.
    ASSERT_TRUE(testkit::Type("Renamed file.txt"));
    testkit::Key(VK_NEWLINE);
    ASSERT_TRUE(testkit::WaitIdle());
    // The owner must provide the room before the text is stored, hence CN_REALLOCPSZ between the
    // beginning and the end.
    EXPECT_EQ(Codes(true), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    std::vector<Note> edits;
    for (const Note& note : notes_)
    {
        if (note.code == CN_BEGINEDIT || note.code == CN_REALLOCPSZ || note.code == CN_ENDEDIT)
        {
            edits.push_back(note);
        }
    }
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].text, "File 1");
    // The length is passed without the terminator, 16 here, which is why OwnerProc adds one byte.
    EXPECT_EQ(edits[1].mask, std::strlen("Renamed file.txt"));
    EXPECT_EQ(edits[2].text, "Renamed file.txt");
    for (const Note& note : edits)
    {
        EXPECT_EQ(note.record, rows[1]);
        // A view that is not split counts as the left pane.
        EXPECT_EQ(note.id, CID_LEFTDVWND);
    }
    EXPECT_EQ(Text(rows[1], 0), "Renamed file.txt");
    EXPECT_EQ(ChildWithId(CID_MLE), 0u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cnr_);
}

// Only a click on the row the user went to before, still the selected and
// cursored one, in a container that had the focus, edits; never the first
// click of a double click.
TEST_F(ContainerTest, OnlyASecondSingleClickOnTheChosenRowEdits)
{
    // before puts row 0 into some state, doubleClick chooses the gesture that follows, and edits
    // says whether an editor must open.
    struct Case
    {
        const char* what;
        std::function<void(const std::vector<PRECORDCORE>&)> before;
        bool doubleClick;
        bool edits;
    };
    // Clicks at x = 40 while the final gesture uses x = 10, and waits until the two can no longer
    // form a double click. An ASSERT in here ends the lambda and marks the test as failed, but
    // does not stop the test itself.
    const auto choose = [this](const std::vector<PRECORDCORE>& rows)
    {
        ASSERT_TRUE(ClickRecord(rows[0], 0, 40));
        PastDoubleClickTime();
    };
    const Case cases[] = {
        {"the cursored row of a fresh list", [](const std::vector<PRECORDCORE>&) {}, false, false},
        {"a row made cursored and selected by its owner",
         [this](const std::vector<PRECORDCORE>& rows)
         {
             WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[0]),
                        MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
         },
         false, false},
        {"a chosen row clicked again", choose, false, true},
        {"a chosen row clicked again while the focus was elsewhere",
         [&](const std::vector<PRECORDCORE>& rows)
         {
             choose(rows);
             WinSetFocus(HWND_DESKTOP, owner_);
         },
         false, false},
        {"a chosen row no longer selected",
         [&](const std::vector<PRECORDCORE>& rows)
         {
             choose(rows);
             WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[0]),
                        MPFROM2SHORT(FALSE, CRA_SELECTED));
         },
         false, false},
        {"a chosen row double-clicked", choose, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The previous case's container is removed at the start of a round and not at its end, so
        // the last one is left for TearDown.
        if (cnr_ != 0)
        {
            FreeTexts();
            WinDestroyWindow(cnr_);
            columns_.clear();
        }
        MakeContainer();
        const std::vector<PRECORDCORE> rows = Fill(3);
        WinSetFocus(HWND_DESKTOP, cnr_);
        ASSERT_TRUE(testkit::WaitIdle());
        c.before(rows);
        ASSERT_TRUE(testkit::WaitIdle());
        // Drops what the preparation caused, so a CN_BEGINEDIT found below belongs to the final
        // gesture.
        notes_.clear();
        const RECTL rect = RowRect(rows[0]);
        const LONG x = rect.xLeft + 10;
        const LONG y = (rect.yBottom + rect.yTop) / 2;
        ASSERT_TRUE(c.doubleClick ? testkit::DoubleClick(cnr_, x, y) : testkit::Click(cnr_, x, y));
        // The wait matters most where no editor is expected, since one could open only after the
        // double-click time.
        EXPECT_EQ(EditorAfterClick() != 0, c.edits);
        bool began = false;
        for (const Note& note : notes_)
        {
            began = began || note.code == CN_BEGINEDIT;
        }
        EXPECT_EQ(began, c.edits);
        // Closes the editor where one has opened, so the container is not destroyed in the middle
        // of an edit.
        testkit::Key(VK_ESC);
        ASSERT_TRUE(testkit::WaitIdle());
    }
}

// An owner that puts the old text back after the edit leaves the columns as
// wide as they were.
TEST_F(ContainerTest, AnEditTheOwnerUndoesLeavesTheWidths)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(3);
    WinSetFocus(HWND_DESKTOP, cnr_);
    ASSERT_TRUE(testkit::WaitIdle());
    // Measures each row anew at every call, in row order, so that two results can be compared as a
    // whole.
    const auto widths = [&]()
    {
        std::vector<LONG> spans;
        for (PRECORDCORE row : rows)
        {
            spans.push_back(RowRect(row).xRight - RowRect(row).xLeft);
        }
        return spans;
    };
    const std::vector<LONG> before = widths();
    // Compared pixel by pixel after the put-back edit, to notice remains of the long name that
    // equal widths alone would not reveal.
    const std::vector<LONG> picture = Pixels(cnr_);
    // Long enough to widen the column well beyond "File 0" if it is kept.
    const std::string longName(300, 'n');
    // The order counts: the first round must leave the widths as they were, and the second then
    // keeps the long name and changes them.
    for (const char* putBack : {"File 0", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(putBack != nullptr ? "put back" : "kept");
        gPutBack = putBack;
        // F2 edits the name of the cursored row, which is row 0 in a freshly filled container.
        testkit::Key(VK_F2);
        ASSERT_TRUE(testkit::WaitIdle());
        ASSERT_NE(ChildWithId(CID_MLE), 0u);
        ASSERT_TRUE(testkit::Type(longName.c_str()));
        testkit::Key(VK_NEWLINE);
        ASSERT_TRUE(testkit::WaitIdle());
        if (putBack != nullptr)
        {
            EXPECT_EQ(Text(rows[0], 0), "File 0");
            EXPECT_EQ(widths(), before);
            EXPECT_EQ(Pixels(cnr_), picture) << "the whole list drawn again as it was";
        }
        else
        {
            EXPECT_EQ(Text(rows[0], 0), longName);
            EXPECT_GT(widths()[0], before[0]);
        }
    }
}

// Three ways in which a cell keeps its text: the user gives up, the column is read-only, or the
// owner refuses the room.
TEST_F(ContainerTest, EscCancelsAndReadOnlyCellsDoNotEdit)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(3);
    WinSetFocus(HWND_DESKTOP, cnr_);
    ASSERT_TRUE(testkit::WaitIdle());
    notes_.clear();
    testkit::Key(VK_F2);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_NE(ChildWithId(CID_MLE), 0u);
    ASSERT_TRUE(testkit::Type("xyz"));
    testkit::Key(VK_ESC);
    // Esc ends the edit without CN_REALLOCPSZ, as no new text is to be stored; the owner still
    // hears the end.
    EXPECT_EQ(Codes(true), (std::vector<USHORT>{CN_BEGINEDIT, CN_ENDEDIT}));
    EXPECT_EQ(Text(rows[0], 0), "File 0");
    EXPECT_EQ(ChildWithId(CID_MLE), 0u);

    // The path column is read-only: a click on its cell of the cursored row edits nothing.
    notes_.clear();
    LONG pathX = 0;
    {
        RECTL row = RowRect(rows[0]);
        // ClickRecord counts x from the row's left edge, hence the subtraction. For a row from 0
        // to 400 the result is 380, which is 20 pixels inside the last column.
        pathX = row.xRight - 20 - row.xLeft;
    }
    ASSERT_TRUE(ClickRecord(rows[0], 0, pathX));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(ChildWithId(CID_MLE), 0u);
    EXPECT_EQ(Codes(true), std::vector<USHORT>{});

    // An owner that cannot make room keeps the old text.
    gReallocAnswer = false;
    testkit::Key(VK_F2);
    ASSERT_TRUE(testkit::Type("longer name"));
    testkit::Key(VK_ENTER);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Text(rows[0], 0), "File 0");
}

// ---- dragging
// --------------------------------------------------------------------------------------

TEST_F(ContainerTest, PressAndMoveStartsADragWithEitherButton)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(5);
    for (int button : {1, 2})
    {
        SCOPED_TRACE(button);
        notes_.clear();
        const RECTL rect = RowRect(rows[3]);
        const LONG y = (rect.yBottom + rect.yTop) / 2;
        ASSERT_TRUE(testkit::PressButton(cnr_, 40, y, button));
        // The move of 4 across and 12 down is far enough to count as a drag. It may end on the
        // next row, yet the notification below must name the row that was pressed.
        ASSERT_TRUE(testkit::MoveMouse(cnr_, 44, y - 12));
        ASSERT_TRUE(testkit::ReleaseButton(cnr_, 44, y - 12, button));
        ASSERT_TRUE(testkit::WaitIdle());
        // The exact list also shows that releasing button 2 after a drag does not ask for the
        // context menu.
        EXPECT_EQ(Codes(true), (std::vector<USHORT>{CN_INITDRAG}));
        EXPECT_EQ(notes_.back().record, rows[3]);
    }
    // Button 2 without moving asks for the context menu.
    notes_.clear();
    const RECTL rect = RowRect(rows[1]);
    ASSERT_TRUE(testkit::Click(cnr_, 40, (rect.yBottom + rect.yTop) / 2, 2));
    EXPECT_EQ(Codes(true), (std::vector<USHORT>{CN_CONTEXTMENU}));
    EXPECT_EQ(notes_.back().record, rows[1]);
}

// Pressing a selected row cannot reduce the selection at once, because the press might begin a
// drag of all selected rows. The decision falls at the release, and both outcomes are tested here.
TEST_F(ContainerTest, PressingASelectedRowKeepsTheSelectionForTheDrag)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(5);
    ASSERT_TRUE(ClickRecord(rows[1]));
    // Extends from row 1 to row 3, so row 2 lies inside the selection when it is pressed.
    ASSERT_TRUE(ClickRecord(rows[3], KC_SHIFT));
    const RECTL rect = RowRect(rows[2]);
    const LONG y = (rect.yBottom + rect.yTop) / 2;
    ASSERT_TRUE(testkit::PressButton(cnr_, 40, y));
    ASSERT_TRUE(testkit::MoveMouse(cnr_, 40, y - 20));
    ASSERT_TRUE(testkit::ReleaseButton(cnr_, 40, y - 20));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Selected(), (std::vector<PRECORDCORE>{rows[1], rows[2], rows[3]}));
    // Without a drag the release selects the row alone.
    ASSERT_TRUE(ClickRecord(rows[2]));
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Selected(), (std::vector<PRECORDCORE>{rows[2]}));
}

// ---- columns
// ----------------------------------------------------------------------------------------

TEST_F(ContainerTest, WidthZeroColumnsFollowTheWidestValue)
{
    MakeContainer();
    std::vector<PRECORDCORE> rows = Fill(3);
    const LONG narrow = RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft;
    PRECORDCORE wide = Alloc();
    SetText(wide, 0, "A much, much longer file name than the others.txt");
    // The record was not made by Fill, so it is added by hand for its text to be freed.
    records_.push_back(wide);
    EXPECT_EQ(Insert(wide), 4);
    const LONG widened = RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft;
    EXPECT_GT(widened, narrow + 100);
    // Removing the widest value narrows the column again.
    PRECORDCORE gone[] = {wide};
    // Removed without CMA_FREE: the record stays allocated, and TearDown can still reach its text.
    WinSendMsg(cnr_, CM_REMOVERECORD, MPFROMP(gone), MPFROM2SHORT(1, CMA_INVALIDATE));
    EXPECT_EQ(RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft, narrow);
    // A fixed width stays.
    columns_[0]->cxWidth = 20;
    WinSendMsg(cnr_, CM_INVALIDATEDETAILFIELDINFO, nullptr, nullptr);
    EXPECT_LT(RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft, narrow);
}

// The owner changes texts in place and tells of all of them at once, the
// container in view or out of it.
TEST_F(ContainerTest, AnInvalidationOfAllMeasuresTextsChangedInPlace)
{
    // One entry for each round, the shown container first, to be compared after the loop.
    std::vector<SHORT> scrollEnds;
    for (const bool shown : {true, false})
    {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // Narrower than usual, so that the wide name makes the columns wider than the window and
        // the horizontal bar gets a range.
        MakeContainer(CCS_EXTENDSEL, 300);
        const std::vector<PRECORDCORE> rows = Fill(3);
        const auto rowWidth = [&] { return RowRect(rows[0]).xRight - RowRect(rows[0]).xLeft; };
        const LONG narrow = rowWidth();
        // In the second round the container is hidden from here on, so the measurements that
        // follow happen while nothing is drawn.
        WinShowWindow(cnr_, shown);
        const auto invalidateAll = [&]
        { WinSendMsg(cnr_, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0)); };

        // The text changes behind the container's back; the row width can follow only after the
        // invalidation.
        ReplaceText(rows[1], 0, "A much, much longer file name than the others.txt");
        invalidateAll();
        const LONG ascii = rowWidth();
        EXPECT_GT(ascii, narrow + 100);
        // A name of as many characters, some of them beyond ASCII.
        ReplaceText(rows[1], 0, "Ä much, müch longer file näme than the öthers.txt");
        invalidateAll();
        const LONG accented = rowWidth();
        EXPECT_GT(accented, narrow + 100);
        ReplaceText(rows[1], 0, "File 1");
        invalidateAll();
        EXPECT_EQ(rowWidth(), narrow);
        // Numbers measure as their digits.
        SetValue<ULONG>(rows[2], 1, 4000000000U);
        invalidateAll();
        const LONG longNumber = rowWidth();
        EXPECT_GT(longNumber, narrow);
        // The value Fill gave to row 2, 1000 + 2, so the width has to return to what it was.
        SetValue<ULONG>(rows[2], 1, 1002);
        invalidateAll();
        EXPECT_EQ(rowWidth(), narrow);
        // The widest name again, then shown: the same widths as measured in view.
        ReplaceText(rows[1], 0, "Ä much, müch longer file näme than the öthers.txt");
        invalidateAll();
        EXPECT_EQ(rowWidth(), accented);
        WinShowWindow(cnr_, TRUE);
        EXPECT_TRUE(testkit::WaitIdle());
        EXPECT_EQ(rowWidth(), accented);
        // The high half of the answer is the last scroll position, which depends on the total
        // width of the columns.
        scrollEnds.push_back(
            SHORT2FROMMR(WinSendMsg(ChildWithId(CID_HSCROLL), SBM_QUERYRANGE, nullptr, nullptr)));

        FreeTexts();
        WinDestroyWindow(cnr_);
        cnr_ = 0;
        columns_.clear();
    }
    // The horizontal scroll bar follows the widths measured out of view.
    EXPECT_GT(scrollEnds[0], 0);
    EXPECT_EQ(scrollEnds[0], scrollEnds[1]);
}

// Columns are walked like records, from CMA_FIRST by CMA_NEXT until null. One is then taken out,
// which closes the gap in the chain and makes it free to be released; a column still inserted must
// be refused.
TEST_F(ContainerTest, ColumnsAreQueriedInOrderAndRemoved)
{
    MakeContainer();
    std::vector<FIELDINFO*> order;
    auto* column = static_cast<FIELDINFO*>(
        PVOIDFROMMR(WinSendMsg(cnr_, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST))));
    while (column != nullptr && order.size() < 10)
    {
        order.push_back(column);
        column = static_cast<FIELDINFO*>(PVOIDFROMMR(
            WinSendMsg(cnr_, CM_QUERYDETAILFIELDINFO, MPFROMP(column), MPFROMSHORT(CMA_NEXT))));
    }
    EXPECT_EQ(order, columns_);
    EXPECT_EQ(
        PVOIDFROMMR(WinSendMsg(cnr_, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_LAST))),
        columns_.back());
    FIELDINFO* removed[] = {columns_[1]};
    // The answer is the number of columns left, 5 - 1 = 4.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_REMOVEDETAILFIELDINFO, MPFROMP(removed),
                                    MPFROM2SHORT(1, CMA_INVALIDATE))),
              LONG(kColumns - 1));
    EXPECT_EQ(columns_[0]->pNextFieldInfo, columns_[2]);
    EXPECT_TRUE(
        LONGFROMMR(WinSendMsg(cnr_, CM_FREEDETAILFIELDINFO, MPFROMP(removed), MPFROMLONG(1))));
    FIELDINFO* inserted[] = {columns_[0]};
    EXPECT_FALSE(
        LONGFROMMR(WinSendMsg(cnr_, CM_FREEDETAILFIELDINFO, MPFROMP(inserted), MPFROMLONG(1))));
}

// ---- sort, filter, search
// ------------------------------------------------------------------------

SHORT BySizeDescendingInTens(PRECORDCORE a, PRECORDCORE b, PVOID)
{
    // Compares sizes by their tens, larger ones first, so many records count as equal and the sort
    // has to keep their order. For sizes 1003 and 1017 the result is 101 - 100 = 1, which puts the
    // first after the second. The differences in this test are at most 2 and fit a SHORT.
    ULONG sa = 0;
    ULONG sb = 0;
    std::memcpy(&sa, reinterpret_cast<char*>(a) + SlotOf(1), sizeof(sa));
    std::memcpy(&sb, reinterpret_cast<char*>(b) + SlotOf(1), sizeof(sb));
    return SHORT(LONG(sb / 10) - LONG(sa / 10));
}

// TRUE keeps a record in view and FALSE hides it. The check of storage shows that the second
// parameter of CM_FILTER arrives here unchanged.
BOOL EvenSizes(PRECORDCORE record, PVOID storage)
{
    ULONG size = 0;
    std::memcpy(&size, reinterpret_cast<char*>(record) + SlotOf(1), sizeof(size));
    EXPECT_EQ(storage, reinterpret_cast<PVOID>(0x1234));
    return size % 2 == 0;
}

// Sorts first and filters afterwards, so the filter works on the sorted order, and the keyboard
// has to follow that order while it skips hidden rows.
TEST_F(ContainerTest, SortIsStableAndFilterHidesRecords)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(25); // sizes 1000 ... 1024
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(
        cnr_, CM_SORTRECORD, MPFROMP(reinterpret_cast<void*>(&BySizeDescendingInTens)), nullptr)));
    std::vector<PRECORDCORE> order;
    for (auto* r = static_cast<PRECORDCORE>(PVOIDFROMMR(
             WinSendMsg(cnr_, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
         r != nullptr && order.size() < 30;
         r = static_cast<PRECORDCORE>(PVOIDFROMMR(
             WinSendMsg(cnr_, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))))
    {
        order.push_back(r);
    }
    std::vector<PRECORDCORE> expected;
    // Builds the stable result: rows 20 to 24, then 10 to 19, then 0 to 9, ascending within each
    // group. The last group is short, hence the limit of 25.
    for (int group : {2, 1, 0})
    {
        for (int i = group * 10; i < std::min(25, group * 10 + 10); ++i)
        {
            expected.push_back(rows[std::size_t(i)]);
        }
    }
    EXPECT_EQ(order, expected);

    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr_, CM_FILTER, MPFROMP(reinterpret_cast<void*>(&EvenSizes)),
                                      MPFROMP(reinterpret_cast<void*>(0x1234)))));
    // Row 1 has the odd size 1001 and is hidden; row 2 with 1002 stays.
    EXPECT_NE(rows[1]->flRecordAttr & CRA_FILTERED, 0u);
    EXPECT_EQ(rows[2]->flRecordAttr & CRA_FILTERED, 0u);
    QUERYRECORDRECT query{sizeof(query), rows[1], FALSE, CMA_TEXT};
    RECTL rect{};
    // A hidden record has no place on the screen, so the query for its rectangle fails.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&query))));
    EXPECT_EQ(TopRecord(), rows[20]);
    // The keyboard walks the shown rows only.
    WinSendMsg(cnr_, CM_SETRECORDEMPHASIS, MPFROMP(rows[20]), MPFROM2SHORT(TRUE, CRA_CURSORED));
    WinSetFocus(HWND_DESKTOP, cnr_);
    testkit::Key(VK_DOWN);
    ASSERT_TRUE(testkit::WaitIdle());
    // Row 21 has the size 1021 and is hidden, so Down goes from row 20 straight to row 22.
    EXPECT_EQ(Cursored(), rows[22]);
    // A null function removes the filter and shows all records again.
    WinSendMsg(cnr_, CM_FILTER, nullptr, nullptr);
    EXPECT_EQ(rows[1]->flRecordAttr & CRA_FILTERED, 0u);
}

// Covers the place of the match, the case of letters and the starting point of the search.
TEST_F(ContainerTest, SearchStringFindsTextsOfTheColumns)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(15);
    struct Case
    {
        const char* text;
        ULONG prefix;
        ULONG exact;
        // Either CMA_FIRST or a record; the search goes on behind that record, which is how
        // further matches are found.
        MPARAM after;
        PRECORDCORE found;
    };
    // Without exact, "file 1" matches "File 1" and, after it, "File 10". With exact the small f
    // matches nothing. When prefix is off, the text may stand anywhere in a cell; the last case
    // finds it in the path column.
    const Case cases[] = {
        {"file 1", TRUE, FALSE, MPFROMLONG(CMA_FIRST), rows[1]},
        {"file 1", TRUE, FALSE, MPFROMP(rows[1]), rows[10]},
        {"file 1", TRUE, TRUE, MPFROMLONG(CMA_FIRST), nullptr},
        {"e 12", FALSE, FALSE, MPFROMLONG(CMA_FIRST), rows[12]},
        {"DATA\\File 7", FALSE, TRUE, MPFROMLONG(CMA_FIRST), rows[7]},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SEARCHSTRING search{sizeof(search), const_cast<PSZ>(c.text), c.prefix, c.exact, CV_DETAIL};
        EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr_, CM_SEARCHSTRING, MPFROMP(&search), c.after)),
                  c.found);
    }
}

// ---- geometry
// ------------------------------------------------------------------------------------

TEST_F(ContainerTest, RecordRectsAndRecordsFromRects)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(20);
    const RECTL first = RowRect(rows[0]);
    const RECTL second = RowRect(rows[1]);
    // Rows lie directly below one another without a gap, and y grows upward, so the bottom of row
    // 0 is the top of row 1.
    EXPECT_EQ(first.yBottom, second.yTop);
    EXPECT_EQ(first.yTop - first.yBottom, second.yTop - second.yBottom);
    RECTL view{};
    WinSendMsg(cnr_, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WINDOW, FALSE));
    EXPECT_EQ(first.yTop, view.yTop);
    EXPECT_EQ(first.xLeft, view.xLeft);

    struct Case
    {
        RECTL rect;
        ULONG search;
        MPARAM after;
        PRECORDCORE found;
    };
    const LONG h = first.yTop - first.yBottom;
    // The rectangle used three times covers row 0 completely and row 1 except for its lowest two
    // pixels. CMA_PARTIAL therefore finds both, one after the other, and CMA_COMPLETE only row 0.
    // The one measured in row heights spans rows 3 and 4 exactly, and row 3 comes first. The last
    // lies to the right of the viewport.
    const Case cases[] = {
        {RECTL{first.xLeft + 5, second.yBottom + 2, first.xLeft + 50, second.yTop - 2}, CMA_PARTIAL,
         MPFROMLONG(CMA_FIRST), rows[1]},
        {RECTL{first.xLeft + 5, second.yBottom + 2, first.xLeft + 50, first.yTop}, CMA_PARTIAL,
         MPFROMLONG(CMA_FIRST), rows[0]},
        {RECTL{first.xLeft + 5, second.yBottom + 2, first.xLeft + 50, first.yTop}, CMA_PARTIAL,
         MPFROMP(rows[0]), rows[1]},
        {RECTL{first.xLeft + 5, second.yBottom + 2, first.xLeft + 50, first.yTop}, CMA_COMPLETE,
         MPFROMLONG(CMA_FIRST), rows[0]},
        {RECTL{first.xLeft + 5, second.yBottom - 3 * h, first.xLeft + 50, second.yBottom - h},
         CMA_COMPLETE, MPFROMLONG(CMA_FIRST), rows[3]},
        {RECTL{view.xRight + 10, first.yBottom, view.xRight + 20, first.yTop}, CMA_PARTIAL,
         MPFROMLONG(CMA_FIRST), nullptr},
    };
    for (const Case& c : cases)
    {
        QUERYRECFROMRECT query{sizeof(query), c.rect, c.search | CMA_ITEMORDER};
        EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr_, CM_QUERYRECORDFROMRECT, c.after, MPFROMP(&query))),
                  c.found);
    }
}

// The name column goes to the left pane and the others to the right. The wide path column gives
// the right pane something to scroll, while the left one has to stay where it is.
TEST_F(ContainerTest, SplitViewHasTwoPanesEachWithItsOwnBar)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(5);
    CNRINFO info{};
    info.cb = sizeof(info);
    // The last column of the left pane; columns after it appear to the right of the split bar at x
    // = 150.
    info.pFieldInfoLast = columns_[0];
    info.xVertSplitbar = 150;
    columns_[4]->cxWidth = 600;
    WinSendMsg(cnr_, CM_SETCNRINFO, MPFROMP(&info),
               MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
    ASSERT_TRUE(testkit::WaitIdle());
    const RECTL left = RowRect(rows[0], FALSE);
    const RECTL right = RowRect(rows[0], TRUE);
    // The right pane begins near the split bar; 140 leaves some room for where exactly its first
    // cell starts.
    EXPECT_GT(right.xLeft, left.xLeft + 140);
    ASSERT_NE(ChildWithId(CID_RIGHTHSCROLL), 0u);
    EXPECT_TRUE(WinIsWindowVisible(ChildWithId(CID_RIGHTHSCROLL)));
    // Moves the right pane alone: its row shifts left by 25, and the rectangle in the left pane is
    // unchanged.
    WinSendMsg(cnr_, CM_HORZSCROLLSPLITWINDOW, MPFROMLONG(CMA_RIGHT), MPFROMLONG(25));
    EXPECT_EQ(RowRect(rows[0], TRUE).xLeft, right.xLeft - 25);
    EXPECT_EQ(RowRect(rows[0], FALSE).xLeft, left.xLeft);
    // Editing the name happens in the left pane.
    WinSetFocus(HWND_DESKTOP, cnr_);
    notes_.clear();
    testkit::Key(VK_F2);
    testkit::Key(VK_ESC);
    ASSERT_TRUE(testkit::WaitIdle());
    ASSERT_FALSE(notes_.empty());
    for (const Note& note : notes_)
    {
        if (note.code == CN_BEGINEDIT)
        {
            EXPECT_EQ(note.id, CID_LEFTDVWND);
        }
    }
}

// The caller's string is changed after it was set, which would show in the queried title if the
// container had kept the pointer.
TEST_F(ContainerTest, TitleIsKeptAsACopyAndShown)
{
    MakeContainer(CCS_EXTENDSEL, 500, 300,
                  CV_DETAIL | CA_DETAILSVIEWTITLES | CA_CONTAINERTITLE | CA_TITLESEPARATOR);
    std::string title = "17  files matching search pattern";
    CNRINFO info{};
    info.cb = sizeof(info);
    info.pszCnrTitle = title.data();
    EXPECT_TRUE(
        LONGFROMMR(WinSendMsg(cnr_, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_CNRTITLE))));
    // Overwrites the characters at the address just given to the container.
    title = "changed";
    CNRINFO back{};
    WinSendMsg(cnr_, CM_QUERYCNRINFO, MPFROMP(&back), MPFROMLONG(sizeof(back)));
    ASSERT_NE(back.pszCnrTitle, nullptr);
    EXPECT_STREQ(back.pszCnrTitle, "17  files matching search pattern");
    EXPECT_EQ(back.flWindowAttr & CA_CONTAINERTITLE, CA_CONTAINERTITLE);
    // The rows start below the title and the column titles.
    RECTL view{};
    WinSendMsg(cnr_, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WINDOW, FALSE));
    // The container is 300 high and y grows upward, so the two title areas together take more than
    // 30 pixels from the top.
    EXPECT_LT(view.yTop, 300 - 30);
    // A null title with CMA_CNRTITLE removes the text, and the query then returns null and not an
    // empty string.
    info.pszCnrTitle = nullptr;
    WinSendMsg(cnr_, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_CNRTITLE));
    WinSendMsg(cnr_, CM_QUERYCNRINFO, MPFROMP(&back), MPFROMLONG(sizeof(back)));
    EXPECT_EQ(back.pszCnrTitle, nullptr);
}

MRESULT PaintsBackgroundProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The container's own procedure, as WinSubclassWindow returned it. PaintsBackgroundProc passes on
// to it whatever it does not handle itself.
PFNWP gContainerProc = nullptr;
int gBackgrounds = 0;

// Stands in front of the container's procedure and fills the background in one colour. TRUE
// reports that the painting is done; otherwise the container would paint its own background.
MRESULT PaintsBackgroundProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == CM_PAINTBACKGROUND)
    {
        const auto* background = static_cast<const OWNERBACKGROUND*>(PVOIDFROMMP(mp1));
        ++gBackgrounds;
        WinFillRect(background->hps, &background->rclBackground, 0x00FF00);
        return MRFROMLONG(TRUE);
    }
    return gContainerProc(hwnd, msg, mp1, mp2);
}

TEST_F(ContainerTest, BackgroundCanBePaintedByASubclass)
{
    MakeContainer();
    Fill(2);
    gBackgrounds = 0;
    gContainerProc = WinSubclassWindow(cnr_, PaintsBackgroundProc);
    // Nothing would be painted without this, as the subclass alone does not make the window draw
    // itself again.
    WinInvalidateRect(cnr_, nullptr, FALSE);
    ASSERT_TRUE(WinUpdateWindow(owner_));
    EXPECT_GE(gBackgrounds, 1);
    RECTL view{};
    WinSendMsg(cnr_, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WINDOW, FALSE));
    // Near the lower left corner of the viewport, far below the two rows, where only the
    // background can be seen.
    POINTL below{view.xLeft + 5, view.yBottom + 5};
    // The pixel is looked up by the owner's coordinates, so the point has to be converted from
    // those of the container.
    WinMapWindowPoints(cnr_, owner_, &below, 1);
    const auto pixel = pm::BackingPixel(owner_, below.x, below.y);
    ASSERT_TRUE(pixel.has_value());
    // The mask leaves just the three colour bytes for the comparison.
    EXPECT_EQ(*pixel & 0xFFFFFF, 0x00FF00u);
}

// ---- pictures
// ----------------------------------------------------------------------------------------

// The main window's notebook with the Results page on top: a container as
// its page window, sized to the page.
HWND MakeResultsNotebook(HWND top)
{
    const HWND book = WinCreateWindow(
        top, WC_NOTEBOOK, "", BKS_MAJORTABBOTTOM | BKS_BACKPAGESBR | BKS_SPIRALBIND | WS_VISIBLE, 4,
        4, 692, 432, top, HWND_TOP, 1, nullptr, nullptr);
    WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(120, 32), MPFROMSHORT(BKA_MAJORTAB));
    WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(25, 20), MPFROMSHORT(BKA_PAGEBUTTON));
    // Created under the desktop with top as its owner. It gets its place when
    // BKM_SETPAGEWINDOWHWND gives it to the Results page, whose BKA_AUTOPAGESIZE fits it to the
    // page.
    const HWND cnr = WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, "",
                                     CCS_EXTENDSEL | CCS_MINIRECORDCORE | WS_VISIBLE, 0, 0, 600,
                                     300, top, HWND_TOP, kCnrId, nullptr, nullptr);
    // The page inserted last, or 0 before the first one. It selects BKA_FIRST for the first tab
    // and makes each later tab follow the one before.
    ULONG after = 0;
    ULONG results = 0;
    for (PCSZ tab : {"~Search", "~Results", "~Preferences"})
    {
        const ULONG page =
            LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPFROMLONG(LONG(after)),
                                  MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE,
                                               after == 0 ? BKA_FIRST : BKA_NEXT)));
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(LONG(page)), MPFROMP(tab));
        if (std::string(tab) == "~Results")
        {
            results = page;
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(LONG(page)), MPFROMHWND(cnr));
            WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(LONG(page)),
                       MPFROMP("Search done. 300 files found."));
        }
        after = page;
    }
    // Brings the Results page to the top, since the container would otherwise be hidden behind
    // another page and missing from the picture.
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(LONG(results)), nullptr);
    return cnr;
}

// The callback puts a given name into both text columns, so the name and the path cell are checked
// for the same characters. The invalidation has to follow, because the container does not notice a
// text changed in place.
TEST_F(ContainerTest, CellsShowNamesAsTheyRead)
{
    MakeContainer();
    const PRECORDCORE row = Fill(2)[1];
    ExpectNamesDrawnAsTheyRead(cnr_,
                               [&](const std::string& name)
                               {
                                   ReplaceText(row, 0, name);
                                   ReplaceText(row, 4, "C:\\DATA\\" + name);
                                   WinSendMsg(cnr_, CM_INVALIDATERECORD, nullptr,
                                              MPFROM2SHORT(0, 0));
                               });
}

// Names a Linux disk may hold, as the container draws them, at scale 1 and 2.
TEST_F(ContainerTest, PictureOfNamesAsTheyRead)
{
    // The names contain line breaks, tabs, an escape character, Hebrew letters, a direction
    // override and characters from the private use area, which could disturb the layout if drawn
    // as they are.
    static const char* const names[] = {
        "meeting 10\uF03A30.txt", "new\nline.txt",    "tab\there.txt",
        "report\u202Efdp.exe",    "\u05D0\u05D1.txt", "what\uF03F \uF03Cdraft\uF03E.doc",
        "esc\x1B[0m.log"};
    AtScales1And2(
        [&](int scale)
        {
            // A new container for each scale, low and narrow since it holds just seven rows.
            MakeContainer(CCS_EXTENDSEL, 360, 170);
            for (const char* name : names)
            {
                PRECORDCORE record = Alloc();
                SetText(record, 0, name);
                SetText(record, 4, std::string("D:\\DATA\\") + name);
                records_.push_back(record);
                Insert(record);
            }
            const std::string path = PicturePath("container-names", scale);
            EXPECT_TRUE(testkit::SavePicture(cnr_, path));
            FreeTexts();
            WinDestroyWindow(cnr_);
            cnr_ = 0;
            columns_.clear();
        });
}

// Builds a complete window with a notebook and 300 records and saves a picture at both scales. The
// container is kept in a local variable and cnr_ stays 0, so the helpers of the fixture are not
// used and TearDown does not touch this window.
TEST_F(ContainerTest, PictureOfAResultsList)
{
    static const char* const names[] = {
        "README.TXT",     "config.sys", "Makefile",  "report-2024.pdf", "setup.exe", "notes.md",
        "photo_0042.jpg", "index.html", "build.log", "Tandrel13.hlp",   "main.cpp",  "draft.doc"};
    static const char* const dirs[] = {"C:\\",       "C:\\OS2\\",      "D:\\SRC\\TANDREL\\",
                                       "D:\\DOCS\\", "C:\\PROGRAMS\\", "E:\\PHOTOS\\2024\\"};
    static const char* const attributes[] = {"___A", "R__A", "_S_A", "__H_", "____"};
    AtScales1And2(
        [&](int scale)
        {
            const HWND top = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 700,
                                             440, 0, HWND_TOP, 0, nullptr, nullptr);
            const HWND cnr = MakeResultsNotebook(top);
            ASSERT_NE(cnr, 0u);
            // Six columns here instead of kColumns. The records below are allocated with this
            // count, so that SlotOf(5) still lies inside them.
            constexpr ULONG kCount = 6;
            auto* first = static_cast<FIELDINFO*>(
                PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(kCount), nullptr)));
            const char* const titles[] = {"Name",       "Date", "Time",
                                          "Attributes", "Size", "Full Path"};
            const ULONG types[] = {CFA_STRING | CFA_LEFT, CFA_DATE | CFA_RIGHT,
                                   CFA_TIME | CFA_RIGHT,  CFA_STRING | CFA_CENTER,
                                   CFA_ULONG | CFA_RIGHT, CFA_STRING | CFA_LEFT};
            FIELDINFO* field = first;
            for (ULONG i = 0; i < kCount; ++i, field = field->pNextFieldInfo)
            {
                // The last column gets no separator, as nothing follows it.
                field->flData = types[i] | CFA_VCENTER | CFA_HORZSEPARATOR |
                                (i + 1 < kCount ? CFA_SEPARATOR : 0);
                field->flTitle = CFA_CENTER | CFA_VCENTER;
                field->pTitleData = const_cast<char*>(titles[i]);
                field->offStruct = SlotOf(i);
            }
            FIELDINFOINSERT fi{sizeof(fi), CnrPosition<FIELDINFO>(CMA_END), TRUE, kCount};
            WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&fi));
            std::string title = "300  files matching search pattern";
            CNRINFO info{};
            info.cb = sizeof(info);
            info.flWindowAttr = CV_DETAIL | CV_MINI | CA_CONTAINERTITLE | CA_TITLESEPARATOR |
                                CA_TITLECENTER | CA_DETAILSVIEWTITLES | CA_TITLEREADONLY;
            info.pszCnrTitle = title.data();
            WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info),
                       MPFROMLONG(CMA_FLWINDOWATTR | CMA_CNRTITLE));
            std::vector<std::string> texts;
            // Required, not just faster: the records hold pointers into these strings, and a short
            // string keeps its characters inside the string object. If the vector grew and moved
            // its elements, those pointers would become invalid. 300 rows with 3 texts each make
            // 900.
            texts.reserve(900);
            std::vector<PRECORDCORE> made;
            for (int i = 0; i < 300; ++i)
            {
                auto* record = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(
                    cnr, CM_ALLOCRECORD, MPFROMLONG(CNR_SLOTSIZE * kCount), MPFROMLONG(1))));
                texts.push_back(names[i % 12]);
                texts.push_back(attributes[i % 5]);
                texts.push_back(std::string(dirs[i % 6]) + names[i % 12]);
                // The three strings just added, counted from the end: name, attributes and path.
                // Their addresses go into slots 0, 3 and 5.
                PSZ slots[3] = {texts[texts.size() - 3].data(), texts[texts.size() - 2].data(),
                                texts[texts.size() - 1].data()};
                std::memcpy(reinterpret_cast<char*>(record) + SlotOf(0), &slots[0], sizeof(PSZ));
                // Spreads the values without chance, so each run draws the same picture. For i =
                // 10 the date is day 15, month 11 of 2023 and the time 2:10:50.
                const CDATE date{UCHAR(1 + (i * 7) % 28), UCHAR(1 + i % 12), USHORT(2019 + i % 6)};
                const CTIME time{UCHAR((i * 5) % 24), UCHAR((i * 13) % 60), UCHAR((i * 29) % 60),
                                 0};
                const ULONG size = ULONG((i * 7919) % 250000 + 12);
                std::memcpy(reinterpret_cast<char*>(record) + SlotOf(1), &date, sizeof(date));
                std::memcpy(reinterpret_cast<char*>(record) + SlotOf(2), &time, sizeof(time));
                std::memcpy(reinterpret_cast<char*>(record) + SlotOf(3), &slots[1], sizeof(PSZ));
                std::memcpy(reinterpret_cast<char*>(record) + SlotOf(4), &size, sizeof(size));
                std::memcpy(reinterpret_cast<char*>(record) + SlotOf(5), &slots[2], sizeof(PSZ));
                RECORDINSERT ri{
                    sizeof(ri), CnrPosition<RECORDCORE>(CMA_END), nullptr, FALSE, CMA_TOP, 1};
                WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(record), MPFROMP(&ri));
                made.push_back(record);
            }
            WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
            // Selects three neighbouring rows and a single one, with the cursor on an unselected
            // row, so the picture shows these states side by side.
            for (int i : {2, 3, 4, 7})
            {
                WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(made[std::size_t(i)]),
                           MPFROM2SHORT(TRUE, CRA_SELECTED));
            }
            WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(made[9]),
                       MPFROM2SHORT(TRUE, CRA_CURSORED));
            WinSetFocus(HWND_DESKTOP, cnr);
            ASSERT_TRUE(testkit::WaitIdle());
            const std::string path = PicturePath("containers", scale);
            EXPECT_TRUE(testkit::SavePicture(top, path));
            // The window goes while texts still exists, so the container does not outlive the
            // strings its records point to.
            WinDestroyWindow(top);
        });
}

} // namespace

namespace
{

std::vector<ULONG> gDialogHeard; // WM_COMMAND ids, and CN_ codes as 0x10000 + code

// Notes what reaches the dialog from the container and from its buttons. The codes start at
// 0x10000, above any 16-bit command id, so the two cannot be confused. WM_COMMAND is not passed
// on, because WinDefDlgProc would dismiss the dialog.
MRESULT ResultsDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == 722 && SHORT2FROMMP(mp1) == CN_ENTER)
    {
        gDialogHeard.push_back(0x10000 + CN_ENTER);
        return nullptr;
    }
    if (msg == WM_COMMAND)
    {
        gDialogHeard.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// In a dialog the container keeps the cursor keys and Enter to itself; Tab
// moves on.
TEST_F(ContainerTest, InADialog)
{
    gDialogHeard.clear();
    const HWND dialog = WinLoadDlg(HWND_DESKTOP, owner_, ResultsDialogProc, 0, 720, nullptr);
    ASSERT_NE(dialog, 0u);
    // The container comes from the dialog template. Storing it in cnr_ lets Alloc, Insert and
    // Cursored work with it.
    cnr_ = WinWindowFromID(dialog, 722);
    ASSERT_NE(cnr_, 0u);
    auto* field = static_cast<FIELDINFO*>(
        PVOIDFROMMR(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), nullptr)));
    // One text column is enough. Alloc still makes room for five slots, of which just the first is
    // used.
    field->flData = CFA_STRING;
    field->offStruct = SlotOf(0);
    FIELDINFOINSERT fi{sizeof(fi), CnrPosition<FIELDINFO>(CMA_END), TRUE, 1};
    WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, MPFROMP(field), MPFROMP(&fi));
    std::vector<PRECORDCORE> rows;
    for (int i = 0; i < 3; ++i)
    {
        rows.push_back(Alloc());
        SetText(rows.back(), 0, "Row " + std::to_string(i));
        Insert(rows.back());
    }
    records_ = rows;
    // Starts on the control before the container, so that the first Tab has to lead into it.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, 721)));
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cnr_);
    testkit::Key(VK_DOWN);
    testkit::Key(VK_ENTER);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(Cursored(), rows[1]);
    // Had Enter gone to the dialog, a command id would be in this list too or in place of the
    // notification.
    EXPECT_EQ(gDialogHeard, (std::vector<ULONG>{0x10000 + CN_ENTER}));
    testkit::Key(VK_TAB);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dialog, 723));
    FreeTexts();
    WinDestroyWindow(dialog);
    // Destroying the dialog has already destroyed the container, so TearDown must not do it again.
    cnr_ = 0;
}

} // namespace

namespace
{

// Invalidating one record leaves every other row as drawn.
TEST_F(ContainerTest, InvalidatingARecordRepaintsOnlyItsRow)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(10);
    // Paints everything that is still due, so that the update area found below comes from the
    // single invalidation alone.
    ASSERT_TRUE(WinUpdateWindow(owner_));
    ASSERT_TRUE(testkit::WaitIdle());
    PRECORDCORE one[] = {rows[2]};
    EXPECT_TRUE(
        LONGFROMMR(WinSendMsg(cnr_, CM_INVALIDATERECORD, MPFROMP(one), MPFROM2SHORT(1, 0))));
    RECTL update{};
    ASSERT_TRUE(WinQueryUpdateRect(cnr_, &update));
    const RECTL row = RowRect(rows[2]);
    // The area has exactly the height of the row, so its neighbours are not drawn again.
    EXPECT_EQ(update.yBottom, row.yBottom);
    EXPECT_EQ(update.yTop, row.yTop);
    ASSERT_TRUE(WinUpdateWindow(owner_));
}

// A column inserted after a record was allocated may lie beyond the record:
// its cells stay empty, nothing is read past the record.
TEST_F(ContainerTest, ColumnsBeyondARecordShowNothing)
{
    MakeContainer();
    const std::vector<PRECORDCORE> rows = Fill(2);
    auto* late = static_cast<FIELDINFO*>(
        PVOIDFROMMR(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), nullptr)));
    late->flData = CFA_STRING;
    // With five slots in each record, this offset is exactly the end of the record; a cell there
    // would read memory behind it.
    late->offStruct = SlotOf(kColumns);
    late->pTitleData = const_cast<char*>("Late");
    // Inserted as the first column, so it is in view and its cells take part in the painting that
    // follows.
    FIELDINFOINSERT fi{sizeof(fi), CnrPosition<FIELDINFO>(CMA_FIRST), TRUE, 1};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, MPFROMP(late), MPFROMP(&fi))),
              LONG(kColumns + 1));
    ASSERT_TRUE(WinUpdateWindow(owner_));
    // The search also has to get past the cells of the late column before it finds the name of row
    // 1.
    SEARCHSTRING search{sizeof(search), const_cast<PSZ>("File 1"), TRUE, FALSE, CV_DETAIL};
    EXPECT_EQ(
        PVOIDFROMMR(WinSendMsg(cnr_, CM_SEARCHSTRING, MPFROMP(&search), MPFROMLONG(CMA_FIRST))),
        rows[1]);
    // Nor can it be edited.
    CNREDITDATA edit{sizeof(edit), cnr_, rows[0], late, nullptr, 0, CID_LEFTDVWND};
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_OPENEDIT, MPFROMP(&edit), nullptr)));
}

} // namespace

namespace
{

// The owner draws CFA_OWNER cells, and only those of the rows in view.
TEST_F(ContainerTest, OwnerDrawsItsCellsOfTheRowsInView)
{
    MakeContainer(CCS_EXTENDSEL, 500, 200);
    auto* owned = static_cast<FIELDINFO*>(
        PVOIDFROMMR(WinSendMsg(cnr_, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), nullptr)));
    owned->flData = CFA_OWNER;
    owned->offStruct = SlotOf(1);
    // A fixed width, as the container has no text here that it could measure.
    owned->cxWidth = 24;
    FIELDINFOINSERT fi{sizeof(fi), CnrPosition<FIELDINFO>(CMA_FIRST), TRUE, 1};
    WinSendMsg(cnr_, CM_INSERTDETAILFIELDINFO, MPFROMP(owned), MPFROMP(&fi));
    const std::vector<PRECORDCORE> rows = Fill(500);
    // Discards cells drawn while the rows were being set up, so the list holds those of one
    // painting.
    gDrawn.clear();
    ASSERT_TRUE(WinUpdateWindow(owner_));
    ASSERT_FALSE(gDrawn.empty());
    // Far fewer than the 500 rows: a container 200 high has room for under 20.
    EXPECT_LT(gDrawn.size(), 20u);
    for (std::size_t i = 0; i < gDrawn.size(); ++i)
    {
        // The cells are asked for from the top row downward, one for each row, without gaps.
        EXPECT_EQ(gDrawn[i].pRecord, rows[i]);
        EXPECT_EQ(gDrawn[i].pFieldInfo, owned);
    }
    const RECTL row = RowRect(rows[0]);
    // 10 pixels from the left lies inside the owner's column, which comes first and is 24 wide.
    POINTL at{row.xLeft + 10, (row.yBottom + row.yTop) / 2};
    WinMapWindowPoints(cnr_, owner_, &at, 1);
    const auto pixel = pm::BackingPixel(owner_, at.x, at.y);
    ASSERT_TRUE(pixel.has_value());
    EXPECT_EQ(*pixel & 0xFFFFFF, 0xC00000u);
}

} // namespace

namespace
{

// CCS_READONLY overrides the columns: the name column, editable in the other tests, opens no
// editor by key or by CM_OPENEDIT, and the owner hears of no attempt.
TEST_F(ContainerTest, ReadOnlyContainerEditsNothing)
{
    MakeContainer(CCS_EXTENDSEL | CCS_READONLY);
    const std::vector<PRECORDCORE> rows = Fill(2);
    WinSetFocus(HWND_DESKTOP, cnr_);
    testkit::Key(VK_F2);
    ASSERT_TRUE(testkit::WaitIdle());
    EXPECT_EQ(ChildWithId(CID_MLE), 0u);
    CNREDITDATA edit{sizeof(edit), cnr_, rows[0], columns_[0], nullptr, 0, CID_LEFTDVWND};
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr_, CM_OPENEDIT, MPFROMP(&edit), nullptr)));
    EXPECT_EQ(Codes(true), std::vector<USHORT>{});
}

} // namespace
