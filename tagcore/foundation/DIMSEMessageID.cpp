/*
 * Steps the process-wide counter under its mutex, so concurrent calls get successive values.
 */
#include "tagcore/foundation/DIMSEMessageID.h"

#include "tagcore/foundation/MutexWhileInScope.h"
#include "tagcore/foundation/ProcessWideObjects.h"

unsigned short GetNextMessageID() {
    MutexWhileInScope hold(gDIMSEMessageIDMutex);
    return ++gDIMSEMessageIDCounter;
}
