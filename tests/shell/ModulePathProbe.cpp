// Prints what the start-up makes of the program's own path: the module path,
// the message file, and message 5 read from it, one line each.
#include "shell/Application.h"
#include "shell/Startup.h"
#include "shell/Status.h"

#include <cstdio>

int main()
{
    SetUpPaths("Tandrel13", "Tandrel");
    MessageRef reference;
    MakeMessageRef(reference, 5, 0x4014);
    const String message = GetMessageText(reference);
    std::printf("%s\n%s\n%s\n", QueryModulePath().c_str(), GetApplication()->DefaultMessageFile,
                message.Text() != nullptr ? message.Text() : "(none)");
    return 0;
}
