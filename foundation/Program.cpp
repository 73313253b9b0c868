#include "foundation/Program.h"

#include "framework/WindowDesc.h"
#include "platform/dos.h"
#include "platform/filedlg.h"

#include <cstring>
#include <new>

namespace
{

constexpr LONG kObjectNameSize = 100;
constexpr ULONG kFileDialogSize = 328;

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

String PickFileAt(const WindowDesc& owner, ULONG flags1, ULONG flags2, const String& title,
                  const String& initialName, LONG& x, LONG& y)
{
    FILEDLG dialog{};
    dialog.cbSize = kFileDialogSize;
    dialog.fl = flags1 | flags2;
    dialog.pszTitle = const_cast<char*>(title.Text());
    const char* initial = initialName.Text() != nullptr ? initialName.Text() : "*";
    std::strncpy(dialog.szFullFile, initial, sizeof dialog.szFullFile - 1);
    dialog.x = static_cast<SHORT>(x);
    dialog.y = static_cast<SHORT>(y);
    if (WinFileDlg(HWND_DESKTOP, owner.hwnd, &dialog) == 0 || dialog.lReturn != DID_OK)
    {
        return String();
    }
    x = dialog.x;
    y = dialog.y;
    return String(dialog.szFullFile);
}

String PickFile(const WindowDesc& owner, ULONG flags1, ULONG flags2, const String& title,
                const String& initialName)
{
    LONG x = 0;
    LONG y = 0;
    return PickFileAt(owner, flags1, flags2, title, initialName, x, y);
}
