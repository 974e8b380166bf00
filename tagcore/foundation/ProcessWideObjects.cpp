// The library's process-wide objects, defined in one place so that they are built at load in this
// order and destroyed at unload in the reverse order. Nothing may use them from another static
// initialiser.

#include <unistd.h>

#include "tagcore/encoding/FileStream.h"
#include "tagcore/encoding/LFStream.h"
#include "tagcore/encoding/Part10OutputStream.h"
#include "tagcore/foundation/HighResTimer.h"
#include "tagcore/foundation/MThreadHandler.h"
#include "tagcore/foundation/ProcessWideObjects.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/foundation/UniqueTimestamp.h"

// Values fixed before any code runs.
unsigned MThreadHandler::itsThreadCounter = 1; // the thread that loads the library counts
unsigned short gDIMSEMessageIDCounter = 0;
unsigned int LFStream::itsDefaultBufferSize = 4096;
unsigned int LFStream::itsDefaultLockWaitTime = 0;
unsigned int FileStream::itsDefaultBufferSize = 4096;

// The two logs, with no output target and no flags set.
TCTrace gTCTracer;
TCTrace gTCErrorLog;

double HighResTimer::itsFrequency = HighResTimer::GetFrequency();

LFStreamLockTable LFStream::itsLockTable(64);
Mutex LFStream::itsLockTableMutex;

const RWCString Part10OutputStream::itsEmptyString;

Mutex MThreadHandler::itsMutex;
unsigned MThreadHandler::itsMainThread = static_cast<unsigned>(gettid());

Mutex gDIMSEMessageIDMutex;

TimestampSequence UniqueTimestamp::itsSequence;
