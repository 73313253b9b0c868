// Where the platform keeps the user's own files (the drive map, the user
// profile): $XDG_CONFIG_HOME, else $HOME/.config, then a folder named after
// the executable (its file name without directory and extension,
// lower-cased). The environment is read on every call, so a test may point
// XDG_CONFIG_HOME elsewhere. The folder is not created here; writers create it.
#pragma once

#include <string>

std::string ConfigDirectory();
// The user's home directory: $HOME when it is absolute, else the user's
// entry; empty when neither is known.
std::string HomeDirectory();
