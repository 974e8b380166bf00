// The library's process-wide objects, defined in one place so that they are built at load in this
// order and destroyed at unload in the reverse order. Nothing may use them from another static
// initialiser.

#include <unistd.h>

#include "tagcore/foundation/HighResTimer.h"
#include "tagcore/foundation/MThreadHandler.h"
#include "tagcore/foundation/ProcessWideObjects.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/foundation/UniqueTimestamp.h"

// Values fixed before any code runs.
unsigned MThreadHandler::itsThreadCounter = 1; // the thread that loads the library counts
unsigned short gDIMSEMessageIDCounter = 0;

// The two logs, with no output target and no flags set.
TCTrace gTCTracer;
TCTrace gTCErrorLog;

double HighResTimer::itsFrequency = HighResTimer::GetFrequency();

Mutex MThreadHandler::itsMutex;
unsigned MThreadHandler::itsMainThread = static_cast<unsigned>(gettid());

Mutex gDIMSEMessageIDMutex;

TimestampSequence UniqueTimestamp::itsSequence;
