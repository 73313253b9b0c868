// The program's own message and help sources compile, and hold every text the program asks for.
#include "platform/msgfmt.h"
#include "tools/common/FileIO.h"
#include "tools/msgc/Msgc.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using tools::msgc::CompileResult;
using tools::msgc::SourceKind;

CompileResult CompileResource(SourceKind kind, const std::string& name)
{
    const std::string path = std::string(TANDREL_SOURCE_DIR) + "/resources/" + name;
    std::string error;
    const auto source = tools::ReadWholeFile(path, error);
    EXPECT_TRUE(source) << error;
    CompileResult result = tools::msgc::Compile(kind, source.value_or(""), path);
    for (const tools::Diagnostic& diagnostic : result.diagnostics)
    {
        ADD_FAILURE() << tools::FormatDiagnostic(diagnostic);
    }
    return result;
}

TEST(ProgramTexts, MessagesHoldEveryMessageTheProgramShows)
{
    const CompileResult result = CompileResource(SourceKind::Messages, "messages.txt");
    const auto file = res::ParseMessageFile(result.bytes);
    ASSERT_TRUE(file);

    for (const ULONG number : {3u, 4u, 5u, 8u, 11u, 13u, 14u})
    {
        const auto text = file->Find(number);
        ASSERT_TRUE(text) << "message " << number;
        EXPECT_TRUE(text->ends_with(res::kMessageEnd)) << "message " << number;
        EXPECT_GT(text->size(), res::kMessageEnd.size()) << "message " << number;
    }
    // The Yes/No boxes ask a question.
    for (const ULONG number : {4u, 5u, 11u, 14u})
    {
        const std::string_view text = *file->Find(number);
        EXPECT_NE(text.find('?'), std::string_view::npos) << "message " << number;
    }
}

TEST(ProgramTexts, HelpHoldsEveryPanelTheHelpTablesName)
{
    const CompileResult result = CompileResource(SourceKind::Help, "help.txt");
    const auto library = res::ParseHelpLibrary(result.bytes);
    ASSERT_TRUE(library);

    EXPECT_EQ(library->Title(), "Tandrel Help");
    for (USHORT id = 5000; id <= 5025; ++id)
    {
        const auto panel = library->Find(id);
        ASSERT_TRUE(panel) << "panel " << id;
        EXPECT_FALSE(panel->title.empty()) << "panel " << id;
        EXPECT_FALSE(panel->text.empty()) << "panel " << id;
    }
}

} // namespace
