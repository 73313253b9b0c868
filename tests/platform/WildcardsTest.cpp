// DOS wildcard patterns against names.
#include "dos/Wildcards.h"

#include <gtest/gtest.h>

namespace
{

struct MatchCase
{
    const char* pattern;
    const char* name;
    bool matches;
};

class Wildcards : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(Wildcards, MatchAsDosDoes)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(dosfs::Matches(dosfs::MakePattern(c.pattern), c.name), c.matches)
        << c.pattern << " against " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Wildcards,
    ::testing::Values(
        MatchCase{"*", "README", true}, MatchCase{"*", ".profile", true},
        MatchCase{"*.*", "README", true}, MatchCase{"*.*", "a.b.c", true},
        MatchCase{"*.TXT", "notes.txt", true}, MatchCase{"*.txt", "NOTES.TXT", true},
        MatchCase{"*.TXT", "notes.txt.bak", false}, MatchCase{"*.TXT", "notestxt", false},
        MatchCase{"N*S.*", "notes.txt", true}, MatchCase{"?", "a", true},
        MatchCase{"?", "ab", false}, MatchCase{"?", "", false},
        MatchCase{"??",
                  "\xC3\xBC"
                  "x",
                  true},
        MatchCase{"?mlaut", "\xC3\xBCmlaut", true}, MatchCase{"???????", "\xC3\xBCmlaut", false},
        MatchCase{"\xC3\x9C*", "\xC3\xBCmlaut", true},
        MatchCase{"*\xEF\x80\xBA*",
                  "a\xEF\x80\xBA"
                  "b",
                  true},
        MatchCase{"a?b",
                  "a\xEF\x80\xBA"
                  "b",
                  true},
        MatchCase{"README.*", "readme", true}, MatchCase{"README.*", "README.md", true},
        MatchCase{"README.*", "READMEs", false}, MatchCase{"*.", "README", true},
        MatchCase{"*.", "README.TXT", false}, MatchCase{"ABC.", "abc", true},
        MatchCase{"Report.TXT", "REPORT.txt", true}, MatchCase{"Report.TXT", "Report.TXT2", false},
        MatchCase{"Report.TXT", "Report", false}, MatchCase{"*a*a*", "banana", true},
        MatchCase{"*a*x", "banana", false}, MatchCase{".", ".", true}, MatchCase{".", "..", false},
        MatchCase{"..", "..", true},
        MatchCase{"\xFF*",
                  "\xFF"
                  "abc",
                  true},
        MatchCase{"?abc",
                  "\xFF"
                  "abc",
                  true}));

} // namespace
