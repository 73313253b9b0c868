/*
 * Reports problems and messages in message boxes and switches the program's message file and help
 * library. A message travels as a MessageRef: its number picks the text from the current message
 * file, its style picks the buttons, the icon and, through the icon, the caption. The paths and
 * names in force live in the one Application object, so a switch affects whoever reads them next.
 * A help switch has two stages: SetHelpLibrary only records the request, and the help manager
 * hears of it when ActivateHelp runs.
 */
#include "shell/Status.h"

#include "framework/WindowDesc.h"
#include "platform/dos.h"
#include "platform/hm.h"
#include "shell/Application.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr USHORT kMainHelpTable = 4000;
constexpr ULONG kMessageBufferSize = 1023;
constexpr LONG kStringBufferSize = 258;

const char* CauseText(LONG code)
{
    // Indexed by the StatusCode value, so the order must follow that enum: 5 gives "Recursive
    // event loop", while 8 or -1 gives "Unknown error".
    static const char* const kCauses[] = {
        "No Error",
        "Out of memory",
        "Divide by zero",
        "Window load failed",
        "Window not created",
        "Recursive event loop",
        "Thread already started",
        "Thread not started",
    };
    if (code < 0 || code >= LONG(sizeof kCauses / sizeof kCauses[0]))
    {
        return "Unknown error";
    }
    return kCauses[code];
}

// The value as the eight hexadecimal digits of its 32 bits.
unsigned long Hex32(LONG value)
{
    // Going through the unsigned 32-bit type first stops sign extension where unsigned long is
    // wider: -1 prints as FFFFFFFF, not as sixteen digits.
    return static_cast<ULONG>(value);
}

// Copies the text into the field when it fits with its zero byte; a text
// that does not fit would name another file, so the field keeps its value.
bool CopyText(char (&field)[kAppTextSize], const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length >= sizeof field)
    {
        return false;
    }
    std::memcpy(field, text, length + 1);
    return true;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsEmpty(const String& text)
{
    return text.Length() == 0;
}

const char* CaptionForStyle(ULONG style)
{
    // Only the icon bits count here; the button and other flags in the style are masked off before
    // the comparison.
    switch (style & MB_ICONMASK)
    {
    case MB_WARNING:
        return "Warning";
    case MB_ERROR:
        return "Error";
    default:
        return GetApplication()->Title;
    }
}

// Gives the message box a valid pointer even for the null String that GetMessageText returns on
// failure.
const char* TextOrEmpty(const String& text)
{
    return text.Text() != nullptr ? text.Text() : "";
}

} // namespace

int ShowRuntimeError(LONG code, LONG subCode, const char* detail)
{
    // One pair of buffers per thread: the threads that report at the same
    // time each show their own text.
    thread_local char detailText[256];
    thread_local char text[257];
    if (detail != nullptr && detail[0] != '\0')
    {
        std::snprintf(detailText, sizeof detailText, "(%s)", detail);
    }
    else
    {
        detailText[0] = '\0';
    }
    // Code 3, subcode 0 and detail "main" give "ErrCode: 00000003", "SubCode: 00000000 (main)" and
    // "Cause: Window load failed." on three lines. snprintf cuts text that exceeds the buffer.
    std::snprintf(text, sizeof text, "ErrCode: %08lX\nSubCode: %08lX %s\nCause: %s.", Hex32(code),
                  Hex32(subCode), detailText, CauseText(code));
    // The desktop is parent and owner, so the box needs no window of the program.
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, "Runtime Error", 0,
                  MB_MOVEABLE | MB_ERROR | MB_OK);
    return 0;
}

void MakeMessageRef(MessageRef& reference, ULONG number, ULONG style)
{
    reference.number = number;
    reference.style = style;
}

String GetMessageText(const MessageRef& reference)
{
    char buffer[kMessageBufferSize + 1];
    ULONG length = 0;
    if (DosGetMessage(nullptr, 0, buffer, kMessageBufferSize, reference.number,
                      GetApplication()->CurrentMessageFile, &length) != NO_ERROR)
    {
        return String();
    }
    // "Done\r\n" arrives with length 6 and is cut to 4. The length test comes first, so a message
    // of line ends alone stops at 0.
    while (length > 0 && IsLineEnd(buffer[length - 1]))
    {
        --length;
    }
    // At most 1023 bytes are read into 1024, which leaves room for this zero byte.
    buffer[length] = '\0';
    return String(buffer);
}

SHORT ShowMessageBox(const WindowDesc& owner, const MessageRef& reference, String& caption,
                     const String& text)
{
    if (IsEmpty(caption))
    {
        caption = CaptionForStyle(reference.style);
    }
    const ULONG pressed = WinMessageBox(HWND_DESKTOP, owner.client, TextOrEmpty(text),
                                        TextOrEmpty(caption), reference.number, reference.style);
    return static_cast<SHORT>(pressed);
}

SHORT ShowMessage(const WindowDesc& owner, const MessageRef& reference)
{
    String caption;
    return ShowMessageBox(owner, reference, caption, GetMessageText(reference));
}

void SetMessageFile(const char* path)
{
    Application* application = GetApplication();
    CopyText(application->CurrentMessageFile,
             path != nullptr ? path : application->DefaultMessageFile);
}

void SetHelpLibrary(const char* name, HMODULE module)
{
    Application* application = GetApplication();
    // Name and module change together: a name too long for its field leaves both as they were, so
    // the module never belongs to another library.
    if (name == nullptr)
    {
        CopyText(application->RequestedHelpLibrary, application->DefaultHelpLibrary);
        application->RequestedHelpModule = 0;
    }
    else if (CopyText(application->RequestedHelpLibrary, name))
    {
        application->RequestedHelpModule = module;
    }
}

void ActivateHelp()
{
    Application* application = GetApplication();
    if (std::strcmp(application->RequestedHelpLibrary, application->CurrentHelpLibrary) != 0)
    {
        // The library is named before its help table is loaded, and the name becomes current only
        // after both messages. A later call with the same name skips them.
        WinSendMsg(application->HelpInstance, HM_SET_HELP_LIBRARY_NAME,
                   MPFROMP(application->RequestedHelpLibrary), MPVOID);
        WinSendMsg(application->HelpInstance, HM_LOAD_HELP_TABLE,
                   MPFROM2SHORT(kMainHelpTable, 0xFFFF),
                   MPFROMLONG(static_cast<LONG>(application->RequestedHelpModule)));
        CopyText(application->CurrentHelpLibrary, application->RequestedHelpLibrary);
    }
    // Done even when the library is unchanged, so the association follows the present HelpWindow.
    WinAssociateHelpInstance(application->HelpInstance, application->HelpWindow);
}

// The resource compiler keeps a string at 254 bytes, so every entry arrives
// whole.
void LoadResString(String& out, ULONG id, HMODULE module)
{
    char buffer[kStringBufferSize];
    // If the string cannot be loaded, the buffer still holds an empty text.
    buffer[0] = '\0';
    WinLoadString(GetApplication()->AnchorBlock, module, id, kStringBufferSize, buffer);
    out = buffer;
}

String ResourceText(ULONG id)
{
    String text;
    LoadResString(text, id, 0);
    return text;
}
