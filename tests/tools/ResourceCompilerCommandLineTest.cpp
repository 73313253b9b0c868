// The resource compiler as the build runs it: a malformed script stops the
// build with the file, line and reason, and leaves no output behind.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class ResourceCompilerCommandLine : public testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("tandrel-rc-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& content)
    {
        fs::path path = dir_ / name;
        std::ofstream(path) << content;
        return path;
    }

    // Runs the tool; returns its exit code and what it wrote to stderr.
    int Run(const std::string& arguments, std::string& errors)
    {
        fs::path log = dir_ / "stderr.txt";
        std::string command = std::string(TANDREL_RC) + " " + arguments + " 2>" + log.string();
        int status = std::system(command.c_str());
        std::ifstream in(log);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

TEST_F(ResourceCompilerCommandLine, MalformedScriptFailsWithoutOutput)
{
    fs::path script = Write("bad.rc", "strings\n{\n    1000 \"Tandrel\"\n    1001 Files\n}\n");
    fs::path section = dir_ / "out.res";
    fs::path source = dir_ / "out.cpp";
    std::string errors;
    int code =
        Run(script.string() + " -o " + section.string() + " --embed " + source.string(), errors);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(errors, script.string() + ":4:10: error: expected a text in double quotes, found "
                                        "'Files'\n");
    EXPECT_FALSE(fs::exists(section));
    EXPECT_FALSE(fs::exists(source));
}

TEST_F(ResourceCompilerCommandLine, GoodScriptWritesTheSectionAndItsSource)
{
    fs::path script = Write("good.rc", "strings { 1000 \"Tandrel 1.3\" }\n");
    fs::path section = dir_ / "out.res";
    fs::path source = dir_ / "out.cpp";
    std::string errors;
    EXPECT_EQ(
        Run(script.string() + " -o " + section.string() + " --embed " + source.string(), errors),
        0);
    EXPECT_EQ(errors, "");
    EXPECT_GT(fs::file_size(section), 0u);
    std::ifstream in(source);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("platform_module_resources[]"), std::string::npos);
}

TEST_F(ResourceCompilerCommandLine, MissingArgumentsShowTheUsage)
{
    std::string errors;
    EXPECT_EQ(Run("", errors), 2);
    EXPECT_NE(errors.find("usage: tandrel-rc"), std::string::npos);
}

} // namespace
