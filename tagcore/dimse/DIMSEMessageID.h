#pragma once

#include "tagcore/foundation/Mutex.h"
#include "tagcore/foundation/TagcoreApi.h"

// The identifier for the next outgoing DIMSE request of this process: 1 first, wrapping from 65535
// to 0. Safe to call from any thread.
TAGCORE_API unsigned short GetNextMessageID();

// The counter behind it and its guard. Internal to the library: defined with the other process-wide
// objects in tagcore/toolkit/ProcessWideObjects.cpp, which fixes the order they are built in.
extern Mutex gDIMSEMessageIDMutex;
extern unsigned short gDIMSEMessageIDCounter;
