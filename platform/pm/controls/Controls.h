// The built-in control classes that no other part of the window system names:
// they are registered when the window system starts on a thread, so that
// WinCreateWindow, the dialog templates and WinQueryClassInfo find them.
#pragma once

namespace pm::controls
{

// Registers every such class, once for the process; later calls do nothing.
void RegisterClasses();

} // namespace pm::controls
