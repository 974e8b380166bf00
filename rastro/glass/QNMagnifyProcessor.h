#pragma once

#include <jni.h>

#include <memory>

#include "rastro/base/QNObject.h"
#include "rastro/glass/QNMagnifyGlass.h"

// The magnifier's processor.
class QNMagnifyProcessor : public QNObject {
public:
    QNMagnifyProcessor();
    ~QNMagnifyProcessor() override;

    // Reads a Java com.quorin.renderer.presentation.MagnifyGlass: its type, its area as the overlay
    // interface maps it for the display, its zoom factor and its invert mode. Null for a null glass, a glass
    // of another class, a missing Java class (its error left pending) or when the record cannot be made.
    static std::unique_ptr<QNMagnifyGlass> getMagnifyGlass(JNIEnv* env, jobject javaGlass, jobject overlay);
};
