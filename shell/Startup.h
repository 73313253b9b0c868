// The steps of the start-up that the entry point runs one after another,
// each on its own for the tests.
#pragma once

#include "shell/Application.h"

#include <string>

// Step 1 from a module path as DosQueryModuleName gives it. A message-file
// path that would not fit its field becomes the bare file name, which the
// message lookup finds beside the program.
void SetUpPathsFrom(const char* modulePath, const char* moduleName, const char* title);
// The executable's DOS path, however long; empty when it has none.
std::string QueryModulePath();

// Step 4: the shared state of the file finder at its start values.
void ResetSharedState();
// Step 5: the framework's control classes and the main window's client class.
void RegisterWindowClasses(HAB hab);
// Step 6: HelpInstance, 0 when the help manager reports a problem.
void CreateHelpInstance();
// Step 9: the main frame in the Window List under the application's title.
void AddToWindowList(HWND frame);
// Steps 4 to 13, once the window system is initialised on the calling
// thread: the main window's whole life, the settings and the tear-down; the
// exit code.
int RunProgram();
