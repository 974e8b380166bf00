#pragma once

// Objects of the library that belong to no class and are built at load with the others, in the
// order ProcessWideObjects.cpp gives. Internal to the library.

#include "tagcore/foundation/Mutex.h"

extern Mutex gDIMSEMessageIDMutex;
extern unsigned short gDIMSEMessageIDCounter;
