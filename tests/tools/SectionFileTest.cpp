#include "tools/common/SectionFile.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using tools::Diagnostics;
using tools::ParseSectionFile;
using tools::SectionFile;

SectionFile Parse(std::string_view source, std::vector<std::string>* errors = nullptr)
{
    Diagnostics diagnostics("src.txt");
    SectionFile file = ParseSectionFile(source, diagnostics);
    if (errors != nullptr)
    {
        for (const tools::Diagnostic& d : diagnostics.List())
        {
            errors->push_back(tools::FormatDiagnostic(d));
        }
    }
    else
    {
        EXPECT_FALSE(diagnostics.HasErrors());
    }
    return file;
}

std::vector<std::string> Texts(const tools::Section& section)
{
    std::vector<std::string> texts;
    for (const tools::TextLine& line : section.text)
    {
        texts.push_back(line.text);
    }
    return texts;
}

TEST(SectionFile, KeepsDirectivesSectionsAndTheirLineNumbers)
{
    const SectionFile file = Parse("# The library.\n"
                                   "title: Tandrel Help\n"
                                   "\n"
                                   "[5000] Name\n"
                                   "First line.\n"
                                   "Second line.\n"
                                   "[7]\n"
                                   "Only line.\n");

    ASSERT_EQ(file.directives.size(), 1u);
    EXPECT_EQ(file.directives[0].key, "title");
    EXPECT_EQ(file.directives[0].value, "Tandrel Help");
    EXPECT_EQ(file.directives[0].line, 2);

    ASSERT_EQ(file.sections.size(), 2u);
    EXPECT_EQ(file.sections[0].number, 5000);
    EXPECT_EQ(file.sections[0].title, "Name");
    EXPECT_EQ(file.sections[0].line, 4);
    ASSERT_EQ(file.sections[0].text.size(), 2u);
    EXPECT_EQ(file.sections[0].text[1].text, "Second line.");
    EXPECT_EQ(file.sections[0].text[1].line, 6);
    EXPECT_EQ(file.sections[1].number, 7);
    EXPECT_EQ(file.sections[1].title, "");
    EXPECT_EQ(file.sections[1].text[0].line, 8);
}

TEST(SectionFile, TextRunsFromFirstToLastLineThatIsNeitherBlankNorComment)
{
    const SectionFile file = Parse("[1]\n"
                                   "# about message 1\n"
                                   "\n"
                                   "One\n"
                                   "\n"
                                   "# kept: between text lines\n"
                                   "Two\n"
                                   "\n"
                                   "# ---- the next group ----\n"
                                   "\n"
                                   "[2]\n"
                                   "\\[not a header]\n"
                                   "\\# not a comment\n"
                                   "C:\\ stays as written\n");

    ASSERT_EQ(file.sections.size(), 2u);
    EXPECT_EQ(Texts(file.sections[0]),
              (std::vector<std::string>{"One", "", "# kept: between text lines", "Two"}));
    EXPECT_EQ(file.sections[0].text.front().line, 4);
    EXPECT_EQ(
        Texts(file.sections[1]),
        (std::vector<std::string>{"[not a header]", "# not a comment", "C:\\ stays as written"}));
}

TEST(SectionFile, CrLfByteOrderMarkAndTrailingBlanksDoNotChangeTheText)
{
    const SectionFile plain = Parse("key: value\n[3] Title\nText\n  indented\n");
    const SectionFile windows =
        Parse("\xEF\xBB\xBFkey: value \r\n[3] Title\t\r\nText  \r\n  indented\r\n\r\n");

    ASSERT_EQ(windows.directives.size(), 1u);
    EXPECT_EQ(windows.directives[0].value, plain.directives[0].value);
    ASSERT_EQ(windows.sections.size(), 1u);
    EXPECT_EQ(windows.sections[0].title, "Title");
    EXPECT_EQ(Texts(windows.sections[0]), Texts(plain.sections[0]));
    EXPECT_EQ(Texts(windows.sections[0])[1], "  indented");
}

TEST(SectionFile, HeaderWithoutBlankBeforeTitleAndSpacesInsideBrackets)
{
    const SectionFile file = Parse("[12]Title\nx\n[ 13 ] Other\ny\n[0]\nz\n[65535]\nw\n");

    ASSERT_EQ(file.sections.size(), 4u);
    EXPECT_EQ(file.sections[0].title, "Title");
    EXPECT_EQ(file.sections[1].number, 13);
    EXPECT_EQ(file.sections[2].number, 0);
    EXPECT_EQ(file.sections[3].number, 65535);
}

struct BadSource
{
    const char* name;
    std::string_view source;
    std::vector<std::string> errors;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadSource& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class SectionFileErrors : public testing::TestWithParam<BadSource>
{
};

TEST_P(SectionFileErrors, ReportsFileLineAndWhat)
{
    std::vector<std::string> errors;
    Parse(GetParam().source, &errors);
    EXPECT_EQ(errors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SectionFileErrors,
    testing::Values(
        BadSource{"TextBeforeFirstSection",
                  "# fine\nhello there\n[1]\nx\n",
                  {"src.txt:2: error: text outside of a section"}},
        BadSource{"IndentedHeaderIsNoHeader",
                  " [1]\nx\n",
                  {"src.txt:1: error: text outside of a section",
                   "src.txt:2: error: text outside of a section"}},
        BadSource{
            "UnterminatedHeader", "[5000 Name\nx\n", {"src.txt:1: error: unterminated header"}},
        BadSource{"MissingNumber", "[] Name\nx\n", {"src.txt:1: error: missing section number"}},
        BadSource{"InvalidNumber",
                  "[1]\nx\n[-4] Name\n",
                  {"src.txt:3: error: invalid section number '-4'"}},
        BadSource{
            "NumberWithLetters", "[12a]\nx\n", {"src.txt:1: error: invalid section number '12a'"}},
        BadSource{"NumberOutOfRange",
                  "[70000]\nx\n",
                  {"src.txt:1: error: section number 70000 is out of range (0-65535)"}},
        BadSource{"NumberBeyondAnyInteger",
                  "[99999999999999999999]\nx\n",
                  {"src.txt:1: error: section number 99999999999999999999 is out of range "
                   "(0-65535)"}},
        BadSource{"DuplicateDirective",
                  "title: A\ntitle: B\n[1]\nx\n",
                  {"src.txt:2: error: duplicate directive 'title'"}},
        BadSource{"DirectiveWithoutValue",
                  "title:\n[1]\nx\n",
                  {"src.txt:1: error: directive 'title' has no value"}},
        BadSource{"InvalidUtf8", "[1]\nok\nbad \xFF byte\n", {"src.txt:3: error: invalid UTF-8"}},
        BadSource{"OverlongUtf8", "[1]\n\xC0\xAF\n", {"src.txt:2: error: invalid UTF-8"}},
        BadSource{"Utf8Surrogate", "[1]\n\xED\xA0\x80\n", {"src.txt:2: error: invalid UTF-8"}},
        BadSource{"TruncatedUtf8", "[1]\n\xE2\x82\n", {"src.txt:2: error: invalid UTF-8"}},
        // The lines after a header that cannot be read are not reported again.
        BadSource{"NoFollowUpErrorsAfterBadHeader",
                  "[x]\nits text\nmore\n[2]\nok\n",
                  {"src.txt:1: error: invalid section number 'x'"}},
        BadSource{"EveryErrorOfTheFile",
                  "oops\n[1\nx\n[2]\ny\n[3] \xFE\n",
                  {"src.txt:1: error: text outside of a section",
                   "src.txt:2: error: unterminated header", "src.txt:6: error: invalid UTF-8"}}),
    [](const testing::TestParamInfo<BadSource>& testCase)
    { return std::string(testCase.param.name); });

TEST(SectionFile, ValidUtf8IsAccepted)
{
    const SectionFile file = Parse("[1] Größe\n€ 10, 𝄞, \xF4\x8F\xBF\xBF\n");

    ASSERT_EQ(file.sections.size(), 1u);
    EXPECT_EQ(file.sections[0].title, "Größe");
}

TEST(SectionFile, CheckDirectivesReportsUnknownKeys)
{
    Diagnostics diagnostics("src.txt");
    const SectionFile file = ParseSectionFile("title: A\nversion: 2\n[1]\nx\n", diagnostics);
    const std::string_view known[] = {"title"};

    tools::CheckDirectives(file, known, diagnostics);

    ASSERT_EQ(diagnostics.List().size(), 1u);
    EXPECT_EQ(tools::FormatDiagnostic(diagnostics.List()[0]),
              "src.txt:2: error: unknown directive 'version'");
    EXPECT_EQ(tools::DirectiveValue(file, "title"), "A");
    EXPECT_EQ(tools::DirectiveValue(file, "missing"), "");
}

} // namespace
