// A child program for the process tests. It writes what it was started with
// to the file that ARGV_ECHO_OUTPUT names, in four sections that each end
// with an empty string: its arguments, its environment, its open file
// descriptors, and whether it leads a session of its own ("leader" or
// nothing); every string ends with a zero byte. Then it exits with the code
// in ARGV_ECHO_EXIT (0 without one).
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace
{

void WriteString(std::FILE* out, const std::string& text)
{
    std::fwrite(text.c_str(), 1, text.size() + 1, out);
}

// Those the process was started with: the output file is left out.
void WriteOpenDescriptors(std::FILE* out)
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
    {
        return;
    }
    const std::string listing = std::to_string(dirfd(dir));
    const std::string output = std::to_string(fileno(out));
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != listing && name != output)
        {
            WriteString(out, name);
        }
    }
    closedir(dir);
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* output = std::getenv("ARGV_ECHO_OUTPUT"))
    {
        // Written aside and renamed, so a reader never sees half of it.
        const std::string partial = std::string(output) + ".partial";
        if (std::FILE* out = std::fopen(partial.c_str(), "wb"))
        {
            for (int i = 0; i < argc; ++i)
            {
                WriteString(out, argv[i]);
            }
            WriteString(out, "");
            for (char** entry = environ; *entry != nullptr; ++entry)
            {
                WriteString(out, *entry);
            }
            WriteString(out, "");
            WriteOpenDescriptors(out);
            WriteString(out, "");
            if (getsid(0) == getpid())
            {
                WriteString(out, "leader");
            }
            WriteString(out, "");
            std::fclose(out);
            std::rename(partial.c_str(), output);
        }
    }
    const char* code = std::getenv("ARGV_ECHO_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
