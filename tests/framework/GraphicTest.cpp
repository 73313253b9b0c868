// The graphic cache: icons, pointers and bitmaps shared by counted entries,
// each kept alive by its creator's count and its references.
#include "framework/Graphic.h"

#include "FrameworkFixture.h"

// The display scale of the drawing (gpi/Surface.h, which needs cairo's
// headers).
namespace platform::gpi
{
// The scale is state outside the fixture, so a test that changes it reads DisplayScale first and
// puts that value back.
void SetDisplayScale(int scale);
int DisplayScale();
} // namespace platform::gpi

namespace
{

constexpr ULONG kPicture = 559; // a pointer resource of the tests
// An id for which the failing loads expect handle 0 with the icon, pointer and bitmap types.
constexpr ULONG kNoPicture = 558;

class GraphicTest : public fwtest::FrameworkFixture
{
};

// Reads the counter straight from the entry. Passing by const reference adds no count, so the
// number includes the caller's own reference but nothing for this call. An empty reference gives
// 0.
LONG CountOf(const GraphicRef& graphic)
{
    return graphic.Entry() != nullptr ? graphic.Entry()->count : 0;
}

// Decides which probe Alive uses: bitmaps are queried, the other types are drawn as pointers.
bool IsBitmapType(USHORT type)
{
    return type == GRAPHIC_BITMAP || type == GRAPHIC_SYSBITMAP;
}

// Whether the handle still names a pointer (it draws) or a bitmap.
bool Alive(USHORT type, LHANDLE handle)
{
    if (IsBitmapType(type))
    {
        // The first member carries the structure's size, which tells the call how many fields it
        // may fill.
        BITMAPINFOHEADER2 info{sizeof(info), 0, 0, 0, 0};
        return GpiQueryBitmapParameters(handle, &info) != FALSE;
    }
    // A pointer is tried by drawing it into a 32 by 32 bitmap of this function's own, and
    // WinDrawPointer's result is the answer.
    const HPS hps = WinGetScreenPS(HWND_DESKTOP);
    const BITMAPINFOHEADER2 header{sizeof(header), 32, 32, 1, 32};
    const HBITMAP target = GpiCreateBitmap(hps, &header, 0, nullptr, nullptr);
    GpiSetBitmap(hps, target);
    const bool drawn = WinDrawPointer(hps, 0, 0, handle, DP_NORMAL) != FALSE;
    // The bitmap has to leave the presentation space first, because GpiDeleteBitmap refuses one
    // that is still selected.
    GpiSetBitmap(hps, 0);
    GpiDeleteBitmap(target);
    WinReleasePS(hps);
    return drawn;
}

// The count goes 2 after the load, 3 with the copy, 1 when both references leave the scope, 2 with
// the reference found by handle, and 1 after the release by handle.
TEST_F(GraphicTest, TheCreatorsCountKeepsTheEntryAfterItsReferences)
{
    GraphicEntry* entry = nullptr;
    LHANDLE handle = 0;
    {
        const GraphicRef wait = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
        entry = wait.Entry();
        handle = GraphicHandle(wait);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(CountOf(wait), 2); // the creator's and the reference's
        const GraphicRef copy = wait;
        EXPECT_EQ(copy.Entry(), entry);
        EXPECT_EQ(CountOf(wait), 3);
    }
    // Only the creator's count is left.
    const GraphicRef found = GraphicFromHandle(GRAPHIC_SYSPOINTER, handle);
    EXPECT_EQ(found.Entry(), entry);
    EXPECT_EQ(CountOf(found), 2);
    // This gives back the creator's count, which no destructor does. The handle still draws
    // because found holds the last one.
    EXPECT_TRUE(ReleaseGraphicHandle(handle));
    EXPECT_EQ(CountOf(found), 1);
    EXPECT_TRUE(Alive(GRAPHIC_SYSPOINTER, handle));
}

// The creator's count goes first here, 2 to 1, so the end of the scope drops the last count and
// the handle goes with the entry. Afterwards neither by-handle call finds an entry.
TEST_F(GraphicTest, TheLastReleaseDestroysTheHandle)
{
    LHANDLE handle = 0;
    {
        const GraphicRef wait = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
        handle = GraphicHandle(wait);
        EXPECT_TRUE(ReleaseGraphicHandle(handle)); // the creator gives up its count
        EXPECT_EQ(CountOf(wait), 1);
        EXPECT_TRUE(Alive(GRAPHIC_SYSPOINTER, handle));
    }
    EXPECT_FALSE(Alive(GRAPHIC_SYSPOINTER, handle));
    EXPECT_FALSE(ReleaseGraphicHandle(handle));
    EXPECT_FALSE(AddRefGraphicHandle(handle));
}

TEST_F(GraphicTest, GraphicFromHandleFindsAnEntryOfTheSameType)
{
    // TRUE asks for a copy of the system pointer. The cache takes it over and destroys it at the
    // last release, as the end of this test expects.
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, TRUE);
    ASSERT_NE(arrow, 0u);
    {
        const GraphicRef pointer = GraphicFromHandle(GRAPHIC_POINTER, arrow);
        EXPECT_EQ(GraphicType(pointer), GRAPHIC_POINTER);
        // A handle the cache did not know starts with 2, just as a load does: one count for the
        // creator, one for this reference.
        EXPECT_EQ(CountOf(pointer), 2);
        const GraphicRef again = GraphicFromHandle(GRAPHIC_POINTER, arrow);
        EXPECT_EQ(again.Entry(), pointer.Entry());
        EXPECT_EQ(CountOf(pointer), 3);
        // From 3 to 2; the two references then take it to 0 at the end of the scope.
        EXPECT_TRUE(ReleaseGraphicHandle(arrow));
    }
    EXPECT_FALSE(Alive(GRAPHIC_POINTER, arrow));
    EXPECT_FALSE(ReleaseGraphicHandle(arrow));
}

TEST_F(GraphicTest, ByHandleTheNewestEntryOfAnyTypeIsReached)
{
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, TRUE);
    ASSERT_NE(arrow, 0u);
    {
        // Entries are told apart by type as well as handle, so the same arrow can stand in two
        // entries. The calls that take a bare handle can't name a type, and the order of creation
        // decides.
        const GraphicRef pointer = GraphicFromHandle(GRAPHIC_POINTER, arrow);
        {
            const GraphicRef icon = GraphicFromHandle(GRAPHIC_ICON, arrow);
            EXPECT_NE(icon.Entry(), pointer.Entry());
            EXPECT_EQ(GraphicType(icon), GRAPHIC_ICON);
            // The icon entry goes 2, 3, then 1 after two releases, while the pointer entry stays
            // at 2 throughout.
            EXPECT_TRUE(AddRefGraphicHandle(arrow));
            EXPECT_EQ(CountOf(icon), 3);
            EXPECT_EQ(CountOf(pointer), 2);
            EXPECT_TRUE(ReleaseGraphicHandle(arrow));
            EXPECT_TRUE(ReleaseGraphicHandle(arrow));
            EXPECT_EQ(CountOf(icon), 1);
            EXPECT_EQ(CountOf(pointer), 2);
        }
        // With the icon entry gone, the pointer entry is the first.
        EXPECT_TRUE(ReleaseGraphicHandle(arrow));
        EXPECT_EQ(CountOf(pointer), 1);
    }
    EXPECT_FALSE(ReleaseGraphicHandle(arrow));
}

// Assignment must take the new count before it gives back the old one, or recognise itself;
// otherwise a sole holder would destroy its own graphic.
TEST_F(GraphicTest, AssignmentMovesTheCountAndSelfAssignmentChangesNothing)
{
    GraphicRef first = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    const GraphicRef second = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_TEXT, 0);
    // An alias of first, so that the assignments from it are true self-assignments.
    GraphicRef& same = first;
    first = same;
    EXPECT_EQ(CountOf(first), 2);
    EXPECT_TRUE(Alive(GRAPHIC_SYSPOINTER, GraphicHandle(first)));

    GraphicRef other = first;
    EXPECT_EQ(CountOf(first), 3);
    // One count moves: first falls from 3 to 2 and second rises from 2 to 3.
    other = second;
    EXPECT_EQ(CountOf(first), 2);
    EXPECT_EQ(CountOf(second), 3);
    other = NullGraphic;
    EXPECT_EQ(CountOf(second), 2);
    EXPECT_EQ(other.Entry(), nullptr);

    // A reference that holds the last count, assigned to itself, keeps it.
    const LHANDLE handle = GraphicHandle(first);
    // With the creator's count gone, first holds the last one. Dropping it during the
    // self-assignment would bring the entry to 0 and end the handle.
    ReleaseGraphicHandle(handle);
    EXPECT_EQ(CountOf(first), 1);
    first = same;
    EXPECT_EQ(CountOf(first), 1);
    EXPECT_TRUE(Alive(GRAPHIC_SYSPOINTER, handle));
    // The creator's count of first went back above; this is the one of second, so both destructors
    // can finish their entries.
    ReleaseGraphicHandle(GraphicHandle(second));
}

struct LoadCase
{
    USHORT type;
    ULONG id;
};

// "Type3Id558": the case as the test's name shows it.
std::string CaseName(const ::testing::TestParamInfo<LoadCase>& info)
{
    // Test names may hold only letters, digits and underscores and must differ within a suite, so
    // the two numbers are joined by words.
    return "Type" + std::to_string(info.param.type) + "Id" + std::to_string(info.param.id);
}

// WithParamInterface adds GetParam to a fixture that already derives from the test class.
class GraphicLoadTest : public GraphicTest, public ::testing::WithParamInterface<LoadCase>
{
};

// The count runs 2, 3, 2, 1 and then 0 at the end of the scope, so one path is checked for the
// resource types and the system types alike.
TEST_P(GraphicLoadTest, EveryTypeIsCountedAndReleasedByItsHandle)
{
    const LoadCase c = GetParam();
    LHANDLE handle = 0;
    {
        const GraphicRef graphic = LoadGraphic(c.type, c.id, 0);
        handle = GraphicHandle(graphic);
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(GraphicType(graphic), c.type);
        EXPECT_TRUE(AddRefGraphicHandle(handle));
        EXPECT_EQ(CountOf(graphic), 3);
        EXPECT_TRUE(ReleaseGraphicHandle(handle));
        EXPECT_TRUE(ReleaseGraphicHandle(handle));
        EXPECT_EQ(CountOf(graphic), 1);
        EXPECT_TRUE(Alive(c.type, handle));
    }
    EXPECT_FALSE(Alive(c.type, handle));
    EXPECT_FALSE(ReleaseGraphicHandle(handle));
}

// The first three types load the resource of the tests; the system types take the system's own
// numbers as their id.
INSTANTIATE_TEST_SUITE_P(Types, GraphicLoadTest,
                         ::testing::Values(LoadCase{GRAPHIC_ICON, kPicture},
                                           LoadCase{GRAPHIC_POINTER, kPicture},
                                           LoadCase{GRAPHIC_BITMAP, kPicture},
                                           LoadCase{GRAPHIC_SYSICON, SPTR_ICONINFORMATION},
                                           LoadCase{GRAPHIC_SYSPOINTER, SPTR_WAIT},
                                           LoadCase{GRAPHIC_SYSBITMAP, SBMP_CHECKMARK}),
                         CaseName);

// The bitmap is loaded anew under each scale, and its reported size must stay 32 by 32 instead of
// growing to 64 at scale 2.
TEST_F(GraphicTest, ABitmapOfTheResourcesHasTheIconSizeAtEveryScale)
{
    const int displayScale = platform::gpi::DisplayScale();
    for (int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        platform::gpi::SetDisplayScale(scale);
        const GraphicRef bitmap = LoadGraphic(GRAPHIC_BITMAP, kPicture, 0);
        BITMAPINFOHEADER2 info{sizeof(info), 0, 0, 0, 0};
        ASSERT_TRUE(GpiQueryBitmapParameters(GraphicHandle(bitmap), &info));
        EXPECT_EQ(info.cx, 32u); // logical pixels, as icons are drawn
        EXPECT_EQ(info.cy, 32u);
        // Gives back the creator's count, so the reference's destructor ends the entry before the
        // next scale is set.
        ReleaseGraphicHandle(GraphicHandle(bitmap));
    }
    platform::gpi::SetDisplayScale(displayScale);
}

// A load doesn't look for an earlier entry of the same type and id; it makes a new one with its
// own handle.
TEST_F(GraphicTest, TheWaitPointerLoadedTwiceIsTwoEntriesWithTwoCopies)
{
    const GraphicRef first = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    const GraphicRef second = LoadGraphic(GRAPHIC_SYSPOINTER, SPTR_WAIT, 0);
    EXPECT_NE(first.Entry(), second.Entry());
    EXPECT_NE(GraphicHandle(first), 0u);
    EXPECT_NE(GraphicHandle(second), 0u);
    EXPECT_NE(GraphicHandle(first), GraphicHandle(second));
    // FALSE asks for the system's shared pointer. The loads must not hand that one out, because
    // the last release destroys an entry's handle.
    const HPOINTER shared = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    EXPECT_NE(GraphicHandle(first), shared);
    EXPECT_NE(GraphicHandle(second), shared);
    EXPECT_EQ(CountOf(first), 2);
    EXPECT_EQ(CountOf(second), 2);
    EXPECT_TRUE(ReleaseGraphicHandle(GraphicHandle(first)));
    EXPECT_TRUE(ReleaseGraphicHandle(GraphicHandle(second)));
}

class GraphicFailedLoadTest : public GraphicTest, public ::testing::WithParamInterface<LoadCase>
{
};

// A failed load is told by the handle, not by an empty reference: the entry exists, keeps the
// requested type and is counted like a good one.
TEST_P(GraphicFailedLoadTest, GivesAnEntryWithHandleZero)
{
    const LoadCase c = GetParam();
    const GraphicRef graphic = LoadGraphic(c.type, c.id, 0);
    ASSERT_NE(graphic.Entry(), nullptr);
    EXPECT_EQ(GraphicHandle(graphic), 0u);
    EXPECT_EQ(GraphicType(graphic), c.type);
    EXPECT_EQ(CountOf(graphic), 2);
    // Handle 0 is looked up like another handle and reaches this entry, so its creator's count can
    // be given back, 2 to 1.
    EXPECT_TRUE(ReleaseGraphicHandle(0));
    EXPECT_EQ(CountOf(graphic), 1);
}

// The last case uses type 0, the value GraphicType also gives for an empty reference.
INSTANTIATE_TEST_SUITE_P(Types, GraphicFailedLoadTest,
                         ::testing::Values(LoadCase{GRAPHIC_ICON, kNoPicture},
                                           LoadCase{GRAPHIC_POINTER, kNoPicture},
                                           LoadCase{GRAPHIC_BITMAP, kNoPicture},
                                           LoadCase{GRAPHIC_SYSICON, 999},
                                           LoadCase{GRAPHIC_SYSPOINTER, 999},
                                           LoadCase{GRAPHIC_SYSBITMAP, 99}, LoadCase{0, 1}),
                         CaseName);

TEST_F(GraphicTest, TheEmptyReferenceHasNoHandleAndNoType)
{
    EXPECT_EQ(NullGraphic.Entry(), nullptr);
    EXPECT_EQ(GraphicHandle(NullGraphic), 0u);
    EXPECT_EQ(GraphicType(NullGraphic), 0);
    const GraphicRef copy = NullGraphic;
    EXPECT_EQ(copy.Entry(), nullptr);
    // A handle that no entry holds is refused by both calls.
    EXPECT_FALSE(ReleaseGraphicHandle(0x7FFF1234));
    EXPECT_FALSE(AddRefGraphicHandle(0x7FFF1234));
}

} // namespace
