// The entry point of Tandrel.
#include "finder/SearchCriteria.h"

#include <cstdio>

int main()
{
    SetSearchDefaults();
    std::puts("Tandrel 1.3: this build has its foundation and resources; "
              "its windows arrive with the window system.");
    return 0;
}
