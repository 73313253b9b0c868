// The Search page.
#pragma once

#include "platform/types.h"

// 1 when the next click on All/None selects every start path, 0 when it deselects them all.
extern SHORT selectAllNext;
