#include "common/HandleTable.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

using platform::HandleKind;
using platform::HandleTable;

TEST(HandleTable, HandlesFindTheirObjectsAndNothingElse)
{
    HandleTable<int> windows(HandleKind::Window);
    HandleTable<int> bitmaps(HandleKind::Bitmap);
    ULONG a = windows.Add(std::make_shared<int>(1));
    ULONG b = windows.Add(std::make_shared<int>(2));
    ULONG c = bitmaps.Add(std::make_shared<int>(3));
    ASSERT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(*windows.Find(a), 1);
    EXPECT_EQ(*windows.Find(b), 2);
    EXPECT_EQ(windows.Find(c), nullptr) << "a handle of another kind";
    EXPECT_EQ(bitmaps.Find(a), nullptr);
    for (ULONG junk : {0u, 1u, 2u, 0xFFFFFFFFu, a + 1000})
    {
        EXPECT_EQ(windows.Find(junk), nullptr) << junk;
    }
}

TEST(HandleTable, AStaleHandleStaysInvalidWhenItsSlotIsReused)
{
    HandleTable<int> table(HandleKind::Window);
    ULONG old = table.Add(std::make_shared<int>(1));
    auto taken = table.Remove(old);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(table.Remove(old), nullptr) << "removed twice";
    ULONG fresh = table.Add(std::make_shared<int>(2));
    EXPECT_NE(fresh, old);
    EXPECT_EQ(table.Find(old), nullptr);
    EXPECT_EQ(*table.Find(fresh), 2);
}

TEST(HandleTable, HandlesAreUniqueAmongLiveObjects)
{
    HandleTable<int> table(HandleKind::Other);
    std::set<ULONG> handles;
    for (int i = 0; i < 5000; ++i)
    {
        handles.insert(table.Add(std::make_shared<int>(i)));
    }
    EXPECT_EQ(handles.size(), 5000u);
    EXPECT_EQ(table.Snapshot().size(), 5000u);
}

} // namespace
