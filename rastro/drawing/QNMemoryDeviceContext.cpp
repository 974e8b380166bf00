/*
 * Creates a memory device context on construction, lets callers select objects into it, and
 * deletes it on request or with the object.
 */
#include "rastro/drawing/QNMemoryDeviceContext.h"

#include "platform/gdi/Gdi.h"
#include "rastro/base/QNException.h"

QNMemoryDeviceContext::QNMemoryDeviceContext() {
    setClassName("QNMemoryDeviceContext");
    HDC handle = CreateCompatibleDC(nullptr);
    if (!handle) {
        logError("QNMemoryDeviceContext : Failed to allocate memory for the device context. Error Code %d",
                 static_cast<int>(GetLastError()));
        // The destructor does not run after this throw, and there is no handle to release.
        throw QNException("Failed to allocate memory for the device context.QNMemoryDeviceContext");
    }
    setHandle(handle);
}

QNMemoryDeviceContext::~QNMemoryDeviceContext() { deleteDC(); }

HGDIOBJ QNMemoryDeviceContext::select(HGDIOBJ theObject) {
    if (!getHandle()) {
        logWarning("select : Invalid Data itsHandle == NULL");
        return nullptr;
    }
    return SelectObject(getHandle(), theObject);
}

void QNMemoryDeviceContext::deleteDC() {
    if (getHandle()) {
        DeleteDC(getHandle());
        // Clearing the handle keeps the destructor from deleting the context again after an
        // explicit deleteDC, and makes a later select answer null.
        setHandle(nullptr);
    }
}
