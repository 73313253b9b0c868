// The preferences of the file finder in the user profile.
#pragma once

// Reads the settings from the user profile.
void ReadSettings();
// Writes the settings to the user profile.
void WriteSettings();
