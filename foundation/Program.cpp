#include "foundation/Program.h"

#include "platform/dos.h"

#include <cstring>
#include <new>

namespace
{

constexpr LONG kObjectNameSize = 100;

// "program\0arguments\0\0", or "program\0\0" without arguments.
LONG BlockSize(const String& program, const String& arguments)
{
    LONG size = program.Length() + 1;
    if (arguments.Text() != nullptr)
    {
        size += arguments.Length() + 1;
    }
    return size + 1;
}

void FillBlock(char* block, const String& program, const String& arguments)
{
    char* end = block;
    const auto append = [&](const String& text)
    {
        const std::size_t length = static_cast<std::size_t>(text.Length());
        if (length > 0)
        {
            std::memcpy(end, text.Text(), length);
        }
        end += length;
        *end++ = '\0';
    };
    append(program);
    if (arguments.Text() != nullptr)
    {
        append(arguments);
    }
    *end = '\0';
}

} // namespace

LONG ExecProgram(const String& program, const String& arguments, ULONG execFlag)
{
    char* block = new (std::nothrow) char[static_cast<std::size_t>(BlockSize(program, arguments))];
    if (block == nullptr)
    {
        return -1;
    }
    FillBlock(block, program, arguments);
    char objectName[kObjectNameSize] = {};
    RESULTCODES result{};
    const APIRET rc = DosExecPgm(objectName, kObjectNameSize, execFlag, block, nullptr, &result,
                                 program.Text() != nullptr ? program.Text() : "");
    delete[] block;
    if (rc != NO_ERROR)
    {
        return -1;
    }
    return static_cast<LONG>(execFlag == EXEC_SYNC ? result.codeResult : result.codeTerminate);
}
