// Texts of the executable's string table (StringsTest.rc).
#include "shell/Application.h"
#include "shell/Status.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

class StringsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hab_ = WinInitialize(0);
        ASSERT_NE(hab_, 0u);
        GetApplication()->AnchorBlock = hab_;
    }
    void TearDown() override { WinTerminate(hab_); }

    HAB hab_ = 0;
};

std::string Alphabet(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
    {
        text.push_back(char('a' + i % 26));
    }
    return text;
}

struct StringCase
{
    ULONG id;
    std::string text;
};

// The resource compiler keeps an entry at 254 bytes, which the 258-byte
// buffer holds whole.
TEST_F(StringsTest, EntriesArriveWhole)
{
    const StringCase cases[] = {
        {1, "Tandrel 1.3"},
        {2, Alphabet(254)},
        {3, "caf\xC3\xA9 \xE2\x9C\x93"},
    };
    for (const StringCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        String out("old");
        LoadResString(out, c.id, 0);
        ASSERT_NE(out.Text(), nullptr);
        EXPECT_EQ(out.Text(), c.text);
    }
}

TEST_F(StringsTest, MissingEntryGivesTheEmptyText)
{
    String out("old");
    LoadResString(out, 999, 0);
    ASSERT_NE(out.Text(), nullptr);
    EXPECT_STREQ(out.Text(), "");
}

} // namespace
