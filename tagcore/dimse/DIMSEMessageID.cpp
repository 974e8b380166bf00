/*
 * Draws message IDs from one process-wide counter, incremented under its mutex.
 */
#include "tagcore/dimse/DIMSEMessageID.h"

#include "tagcore/foundation/MutexWhileInScope.h"

unsigned short GetNextMessageID() {
    MutexWhileInScope hold(gDIMSEMessageIDMutex);
    return ++gDIMSEMessageIDCounter;
}
