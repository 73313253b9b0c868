#include "framework/FrameworkClasses.h"

// The control classes (GUIBUTTON, GUIENTRYFIELD, GUILISTBOX, GUICOMBOBOX,
// GUISTATIC, GUISPINBUTTON, GUICONTAINER, GUINOTEBOOK, GUIPICBUTTON, in that
// order) are registered here as each of them is written.
bool RegisterFrameworkClasses(HAB /*hab*/)
{
    return true;
}
