#include "platform/msgfmt.h"
#include "tools/msgc/Msgc.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using tools::msgc::Compile;
using tools::msgc::CompileResult;
using tools::msgc::SourceKind;

res::Bytes AsBytes(const std::vector<std::byte>& bytes)
{
    return res::Bytes(bytes);
}

std::vector<std::string> Errors(const CompileResult& result)
{
    std::vector<std::string> errors;
    for (const tools::Diagnostic& d : result.diagnostics)
    {
        errors.push_back(tools::FormatDiagnostic(d));
    }
    return errors;
}

CompileResult CompileOk(SourceKind kind, std::string_view source)
{
    CompileResult result = Compile(kind, source, "src.txt");
    EXPECT_EQ(Errors(result), std::vector<std::string>{});
    return result;
}

TEST(MessageSource, RoundTripKeepsLineBreaksAndEndsEveryTextWithCrLf)
{
    const CompileResult result = CompileOk(SourceKind::Messages, "# Questions first.\n"
                                                                 "[14]\n"
                                                                 "Delete the files?\n"
                                                                 "\n"
                                                                 "They go to the trash.   \n"
                                                                 "\n"
                                                                 "\n"
                                                                 "# Errors.\n"
                                                                 "[3]\n"
                                                                 "  Indented error.\n"
                                                                 "[65535]\n"
                                                                 "Last.\n");

    const auto file = res::ParseMessageFile(AsBytes(result.bytes));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Find(14), "Delete the files?\n\nThey go to the trash.\r\n");
    EXPECT_EQ(file->Find(3), "  Indented error.\r\n");
    EXPECT_EQ(file->Find(65535), "Last.\r\n");
    EXPECT_EQ(file->Find(4), std::nullopt);
    EXPECT_EQ(file->Find(0), std::nullopt);
    ASSERT_EQ(file->Messages().size(), 3u);
    EXPECT_EQ(file->Messages()[0].number, 3u);
    EXPECT_EQ(file->Messages()[2].number, 65535u);
}

TEST(MessageSource, EmptySourceGivesAnEmptyMessageFile)
{
    const CompileResult result = CompileOk(SourceKind::Messages, "# nothing yet\n");

    const auto file = res::ParseMessageFile(AsBytes(result.bytes));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Messages().empty());
    EXPECT_EQ(file->Find(1), std::nullopt);
}

TEST(MessageSource, LongestMessageFitsOneMessageBuffer)
{
    const std::string longest(res::kMaxMessageLength - res::kMessageEnd.size(), 'x');
    const CompileResult fits = CompileOk(SourceKind::Messages, "[1]\n" + longest + "\n");
    const auto file = res::ParseMessageFile(AsBytes(fits.bytes));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Find(1)->size(), res::kMaxMessageLength);

    const CompileResult tooLong = Compile(SourceKind::Messages, "[1]\n" + longest + "x\n", "m");
    EXPECT_EQ(Errors(tooLong), std::vector<std::string>{
                                   "m:1: error: message 1 is too long (1024 bytes, at most 1023)"});
    EXPECT_TRUE(tooLong.bytes.empty());
}

TEST(HelpSource, RoundTripJoinsParagraphLinesAndKeepsListItems)
{
    const CompileResult result = CompileOk(SourceKind::Help, "title: Tandrel Help\n"
                                                             "\n"
                                                             "[5001] Date\n"
                                                             "Finds files by the date\n"
                                                             "  they were last written.\n"
                                                             "\n"
                                                             "\n"
                                                             "The comparisons are:\n"
                                                             "- = the same day,\n"
                                                             "- < an earlier day, written\n"
                                                             "  on two lines,\n"
                                                             "- > a later day.\n"
                                                             "\n"
                                                             "-1 is no list item.\n"
                                                             "[5000] Name\n"
                                                             "Patterns.\n");

    const auto library = res::ParseHelpLibrary(AsBytes(result.bytes));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->Title(), "Tandrel Help");
    const auto date = library->Find(5001);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->title, "Date");
    EXPECT_EQ(date->text, "Finds files by the date they were last written.\n"
                          "\n"
                          "The comparisons are:\n"
                          "- = the same day,\n"
                          "- < an earlier day, written on two lines,\n"
                          "- > a later day.\n"
                          "\n"
                          "-1 is no list item.");
    EXPECT_EQ(library->Find(5000)->text, "Patterns.");
    EXPECT_EQ(library->Find(5002), std::nullopt);
    ASSERT_EQ(library->Panels().size(), 2u);
    EXPECT_EQ(library->Panels()[0].id, 5000);
}

TEST(HelpSource, TitleDirectiveIsOptional)
{
    const CompileResult result = CompileOk(SourceKind::Help, "[1] One\nText.\n");

    const auto library = res::ParseHelpLibrary(AsBytes(result.bytes));
    ASSERT_TRUE(library);
    EXPECT_EQ(library->Title(), "");
    EXPECT_EQ(library->Find(1)->title, "One");
}

struct BadSource
{
    const char* name;
    SourceKind kind;
    std::string_view source;
    std::vector<std::string> errors;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadSource& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class MessageCompilerErrors : public testing::TestWithParam<BadSource>
{
};

TEST_P(MessageCompilerErrors, ReportEveryErrorAndWriteNothing)
{
    const CompileResult result = Compile(GetParam().kind, GetParam().source, "src.txt");

    EXPECT_EQ(Errors(result), GetParam().errors);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_TRUE(result.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageCompilerErrors,
    testing::Values(
        BadSource{"DuplicateMessage",
                  SourceKind::Messages,
                  "[4]\nOne?\n\n[4]\nTwo?\n",
                  {"src.txt:4: error: duplicate message number 4 (first defined on line 1)"}},
        BadSource{"MessageWithTitle",
                  SourceKind::Messages,
                  "[4] Question\nInclude?\n",
                  {"src.txt:1: error: message 4 cannot have a title"}},
        BadSource{"MessageWithoutText",
                  SourceKind::Messages,
                  "[5]\n\n# later\n[6]\nText\n",
                  {"src.txt:1: error: message 5 has no text"}},
        BadSource{"DirectiveInMessages",
                  SourceKind::Messages,
                  "title: Messages\n[1]\nText\n",
                  {"src.txt:1: error: unknown directive 'title'"}},
        BadSource{"MessageOutOfRange",
                  SourceKind::Messages,
                  "[65536]\nText\n",
                  {"src.txt:1: error: section number 65536 is out of range (0-65535)"}},
        BadSource{"TextBeforeFirstMessage",
                  SourceKind::Messages,
                  "Hello\n[1]\nText\n",
                  {"src.txt:1: error: text outside of a section"}},
        BadSource{"PanelZero",
                  SourceKind::Help,
                  "[0] Zero\nText.\n",
                  {"src.txt:1: error: help panel number 0 is out of range (1-65535)"}},
        BadSource{"PanelWithoutTitle",
                  SourceKind::Help,
                  "[5000]\nText.\n",
                  {"src.txt:1: error: help panel 5000 has no title"}},
        BadSource{"PanelWithoutText",
                  SourceKind::Help,
                  "[5000] Name\n# to do\n[5001] Date\nText.\n",
                  {"src.txt:1: error: help panel 5000 has no text"}},
        BadSource{"PanelWithNeitherTitleNorText",
                  SourceKind::Help,
                  "[5000]\n",
                  {"src.txt:1: error: help panel 5000 has no title",
                   "src.txt:1: error: help panel 5000 has no text"}},
        BadSource{"DuplicatePanel",
                  SourceKind::Help,
                  "[5000] A\nx\n[5001] B\ny\n[5000] C\nz\n",
                  {"src.txt:5: error: duplicate help panel 5000 (first defined on line 1)"}},
        BadSource{"UnknownHelpDirective",
                  SourceKind::Help,
                  "title: T\nversion: 2\n[1] A\nx\n",
                  {"src.txt:2: error: unknown directive 'version'"}},
        BadSource{"ErrorsOfBothLevelsInLineOrder",
                  SourceKind::Help,
                  "title: T\n[5000]\nx\n[5001] B\nfine\n\xC3\n[5000] C\ny\n",
                  {"src.txt:2: error: help panel 5000 has no title",
                   "src.txt:6: error: invalid UTF-8",
                   "src.txt:7: error: duplicate help panel 5000 (first defined on line 2)"}}),
    [](const testing::TestParamInfo<BadSource>& testCase)
    { return std::string(testCase.param.name); });

TEST(MessageCompiler, SourceKindsAreNamedAsOnTheCommandLine)
{
    EXPECT_EQ(tools::msgc::SourceKindFromName("messages"), SourceKind::Messages);
    EXPECT_EQ(tools::msgc::SourceKindFromName("help"), SourceKind::Help);
    EXPECT_EQ(tools::msgc::SourceKindFromName("Help"), std::nullopt);
    EXPECT_EQ(tools::msgc::SourceKindFromName(""), std::nullopt);
}

} // namespace
