#pragma once

#include "rastro/drawing/QNDeviceContext.h"

// A memory device context of its own (CreateCompatibleDC(NULL)), deleted with the object.
class QNMemoryDeviceContext : public QNDeviceContext {
public:
    // Throws QNException "Failed to allocate memory for the device context.QNMemoryDeviceContext" (after
    // logging the error with the system's error code) when the context cannot be made.
    QNMemoryDeviceContext();
    QNMemoryDeviceContext(const QNMemoryDeviceContext&) = delete;
    QNMemoryDeviceContext& operator=(const QNMemoryDeviceContext&) = delete;
    ~QNMemoryDeviceContext() override;

    // Selects the object into the context and answers the previous one; null (with a warning) once the
    // context is deleted.
    HGDIOBJ select(HGDIOBJ theObject);
    // Deletes the context before the object goes.
    void deleteDC();
};
