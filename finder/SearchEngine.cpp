#include "finder/SearchEngine.h"

LONG filesFound = 0;
LONG recordsAllocated = 0;
SHORT cancelRequested = 0;
PFIELDINFO resultColumns[kResultColumnCount] = {};

SHORT SearchDirectory(const String& /*directory*/, const String& /*pattern*/)
{
    return 0;
}
