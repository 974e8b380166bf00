/*
 * Creates a binocular glass from its Java counterpart, leaving the class check, logging and
 * allocation to JavaGlassObject and the field reading to readMask.
 */
#include "rastro/glass/QNBinocular.h"

#include "rastro/glass/JavaGlassObject.h"

QNBinocular::QNBinocular() {
    setClassName("QNBinocular");
}

QNBinocular::~QNBinocular() = default;

std::unique_ptr<QNBinocular> QNBinocular::getMaskGlass(JNIEnv* env, jobject javaGlass, jobject overlay) {
    JavaGlassObject glass(env, javaGlass, "com/quorin/renderer/presentation/Binocular");
    std::unique_ptr<QNBinocular> binocular =
        glass.newGlass<QNBinocular>("QNBinocular", "getMaskGlass : aBinocularClass = NULL",
                                    "getMaskGlass : Invalid Argument theBinocular is no Binocular",
                                    "getMaskGlass : Failed to allocate memory for Binocular Glass");
    // A null result skips readMask, whose getters need a readable glass.
    if (binocular)
        binocular->readMask(glass, overlay);
    return binocular;
}
