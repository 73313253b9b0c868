// The Application: the program's one process-wide record, and the entry
// point's start-up and tear-down.
#pragma once

#include "platform/dos.h"
#include "platform/win.h"

inline constexpr int kAppTextSize = 256;

struct Application
{
    HAB AnchorBlock;
    HMQ MessageQueue;
    PID ProcessId;
    int ArgCount;
    char** ArgVector;
    HWND HelpInstance;
    HWND HelpWindow;
    HWND StartFocus;
    char Title[kAppTextSize];
    char DefaultMessageFile[kAppTextSize];
    char CurrentMessageFile[kAppTextSize];
    char DefaultHelpLibrary[kAppTextSize];
    char CurrentHelpLibrary[kAppTextSize];
    char RequestedHelpLibrary[kAppTextSize];
    HMODULE RequestedHelpModule;
    SHORT ExitCode;
};

// The record of the process; valid for the whole life of the process.
Application* GetApplication();

// Start-up step 1: process id, the message file and help library names from
// the program's directory and the module name, the title; the help fields
// and the exit code cleared.
void SetUpPaths(const char* moduleName, const char* title);
// Start-up step 3 and tear-down step 12.
bool InitializePM();
void TerminatePM();

// The whole life of the program (every step of the start-up, the modal loop
// of the main window, the tear-down); the result is the exit code.
int RunApplication(int argc, char** argv);
