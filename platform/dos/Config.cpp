#include "dos/Config.h"

#include "dos/Executable.h"

#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace
{

std::string ProgramName()
{
    std::string name = dosexec::ExecutablePath();
    name.erase(0, name.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
    {
        name.erase(dot);
    }
    for (char& c : name)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name.empty() ? std::string("tandrel") : name;
}

// The XDG rule: an unset, empty or relative value counts as unset.
std::string AbsoluteVariable(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/')
    {
        return {};
    }
    return value;
}

std::string ConfigHome()
{
    std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
    if (!config.empty())
    {
        return config;
    }
    const std::string home = HomeDirectory();
    return (home.empty() || home == "/" ? std::string() : home) + "/.config";
}

} // namespace

std::string HomeDirectory()
{
    std::string home = AbsoluteVariable("HOME");
    if (!home.empty())
    {
        return home;
    }
    passwd entry{};
    passwd* user = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &user) != 0 || user == nullptr ||
        user->pw_dir == nullptr)
    {
        return {};
    }
    return user->pw_dir;
}

std::string ConfigDirectory()
{
    std::string directory = ConfigHome();
    while (directory.size() > 1 && directory.back() == '/')
    {
        directory.pop_back();
    }
    return directory + "/" + ProgramName();
}
