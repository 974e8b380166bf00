#pragma once

#include <jni.h>

#include <memory>

#include "rastro/glass/QNAbstractMaskGlass.h"

// The binocular glass: an area whose border the renderer draws; it changes no pixels.
class QNBinocular : public QNAbstractMaskGlass {
public:
    QNBinocular();
    ~QNBinocular() override;

    // Reads a Java com.quorin.renderer.presentation.Binocular: its shape, and its area as the overlay
    // interface maps it for the display. Null for a null glass, a glass of another class, a missing Java
    // class (its error left pending) or when the object cannot be made.
    static std::unique_ptr<QNBinocular> getMaskGlass(JNIEnv* env, jobject javaGlass, jobject overlay);
};
