#include "dos/CommandLine.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Arguments = std::vector<std::string>;

struct SplitCase
{
    const char* text;
    Arguments expected;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << '[';
    for (const char* p = c.text; *p != '\0'; ++p)
    {
        *os << (*p == '\n' ? "\\n" : std::string(1, *p));
    }
    *os << ']';
}

class SplitArgumentsTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitArgumentsTest, GivesTheRuntimesArguments)
{
    EXPECT_EQ(dosexec::SplitArguments(GetParam().text), GetParam().expected)
        << "text: " << GetParam().text;
}

// The documented examples of the C runtime, row by row.
INSTANTIATE_TEST_SUITE_P(DocumentedTable, SplitArgumentsTest,
                         ::testing::Values(SplitCase{R"("abc" d e)", {"abc", "d", "e"}},
                                           SplitCase{R"(a\\b d"e f"g h)",
                                                     {R"(a\\b)", "de fg", "h"}},
                                           SplitCase{R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
                                           SplitCase{R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
                                           SplitCase{R"(a"b"" c d)", {R"(ab" c d)"}}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SplitArgumentsTest,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   \t  ", {}},
                      SplitCase{" a  \tb ", {"a", "b"}}, SplitCase{R"(a\)", {R"(a\)"}},
                      SplitCase{R"(a\\ b\\\)", {R"(a\\)", R"(b\\\)"}},
                      SplitCase{R"("a\\")", {R"(a\)"}}, SplitCase{R"("a\\\\" b)", {R"(a\\)", "b"}},
                      SplitCase{R"(C:\DIR\A.TXT)", {R"(C:\DIR\A.TXT)"}},
                      SplitCase{R"("C:\dir with blanks\a.txt" -x)",
                                {R"(C:\dir with blanks\a.txt)", "-x"}},
                      SplitCase{R"(a "" b)", {"a", "", "b"}}, SplitCase{R"("")", {""}},
                      SplitCase{R"("""")", {R"(")"}}, SplitCase{R"(\"a\")", {R"("a")"}},
                      SplitCase{R"("unclosed text)", {"unclosed text"}},
                      SplitCase{R"("unclosed\)", {R"(unclosed\)"}},
                      SplitCase{R"(a"b c"d)", {"ab cd"}}, SplitCase{"new\nline", {"new\nline"}}));

TEST(JoinArgumentsTest, SplittingTheJoinedTextGivesTheArgumentsBack)
{
    const std::vector<Arguments> cases = {
        {},
        {"plain", "words"},
        {""},
        {"with blank", "tab\there"},
        {R"(quote"inside)", R"(\"already escaped)"},
        {R"(trailing\)", R"(trailing\\)", R"(C:\dir with blanks\)"},
        {R"(back\\"slash)", R"(\)", R"(\\)", R"(")"},
    };
    for (const Arguments& arguments : cases)
    {
        const std::string text = dosexec::JoinArguments(arguments);
        EXPECT_EQ(dosexec::SplitArguments(text), arguments) << "joined: " << text;
    }
}

TEST(JoinArgumentsTest, LeavesPlainArgumentsUnquoted)
{
    EXPECT_EQ(dosexec::JoinArguments({"/r", R"(C:\A.TXT)", "-x"}), R"(/r C:\A.TXT -x)");
}

} // namespace
