#include "finder/SearchPage.h"

SHORT selectAllNext = 1;
