/*
 * Holds the window, level and image area of a hot-light glass and fills them from a Java object.
 * getMaskGlass makes the C++ object first and then asks the Java one for its values.
 */
#include "rastro/glass/QNHotlight.h"

#include "rastro/glass/JavaGlassObject.h"

QNHotlight::QNHotlight() : itsLevel(0), itsWindow(0), itsImageArea{0, 0, 0, 0} {
    setClassName("QNHotlight");
}

QNHotlight::~QNHotlight() = default;

void QNHotlight::setLevel(int level) {
    itsLevel = level;
}

int QNHotlight::getLevel() const {
    return itsLevel;
}

void QNHotlight::setWindow(int window) {
    itsWindow = window;
}

int QNHotlight::getWindow() const {
    return itsWindow;
}

void QNHotlight::setImageArea(const RECT& area) {
    itsImageArea = area;
}

RECT QNHotlight::getImageArea() const {
    return itsImageArea;
}

std::unique_ptr<QNHotlight> QNHotlight::getMaskGlass(JNIEnv* env, jobject javaGlass, jobject overlay) {
    JavaGlassObject glass(env, javaGlass, "com/quorin/renderer/presentation/HotLight");
    std::unique_ptr<QNHotlight> hotlight =
        glass.newGlass<QNHotlight>("QNHotlight", "getMaskGlass : aHotlightClass = NULL",
                                   "getMaskGlass : Invalid Argument theHotlight is no HotLight",
                                   "getMaskGlass : Failed to allocate memory for Hotlight Glass");
    // Stops before any further Java call, since a missing class leaves its error pending and JNI
    // permits few calls in that state.
    if (!hotlight)
        return nullptr;
    hotlight->readMask(glass, overlay);
    // The null overlay leaves the area unmapped, in the image's own coordinates.
    hotlight->setImageArea(glass.callArea("getMaskArea", nullptr));
    hotlight->setWindow(glass.callInt("getMaskWindow"));
    hotlight->setLevel(glass.callInt("getMaskLevel"));
    return hotlight;
}
