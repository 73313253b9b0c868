#include "finder/Settings.h"

// The settings and their profile keys are added with the Preferences page.
void ReadSettings() {}

void WriteSettings() {}
