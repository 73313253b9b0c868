// The executable: its native path, and DosQueryModuleName.
#include "dos/Executable.h"
#include "dos/Namespace.h"
#include "platform/dos.h"

#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace dosexec
{

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
        {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size())
        {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableDirectory()
{
    std::string path = ExecutablePath();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return {};
    }
    path.erase(slash == 0 ? 1 : slash);
    return path;
}

} // namespace dosexec

// An executable outside every drive has no DOS name, and a name that does not
// lead back to the file would be worse than none: the call fails with
// ERROR_PATH_NOT_FOUND and leaves the empty text. DosGetMessage finds a
// message file beside the executable by its bare name, so messages keep
// working even then.
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch)
{
    if (hmod != 0)
    {
        return ERROR_INVALID_HANDLE;
    }
    if (pch == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    try
    {
        if (cbName > 0)
        {
            pch[0] = '\0';
        }
        const std::string native = dosexec::ExecutablePath();
        std::string dos;
        if (native.empty() || dosfs::ToDos(native, dos) != NO_ERROR)
        {
            return ERROR_PATH_NOT_FOUND;
        }
        if (dos.size() >= cbName)
        {
            return ERROR_BAD_LENGTH;
        }
        std::memcpy(pch, dos.c_str(), dos.size() + 1);
        return NO_ERROR;
    }
    catch (const std::bad_alloc&)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
