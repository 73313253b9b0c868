// The tests of the file operations work on a temporary tree mapped as T:.
#pragma once

#include "foundation/String.h"
#include "support/DriveFixture.h"

#include <string>

using DriveTree = DriveFixture;

inline std::string Shown(const String& text)
{
    return text.Text() == nullptr ? std::string("(null)") : std::string(text.Text());
}
