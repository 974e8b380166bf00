#include "rastro/glass/QNHotlight.h"

#include <new>

#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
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
    if (!glass.readable("QNHotlight", "getMaskGlass : aHotlightClass = NULL",
                        "getMaskGlass : Invalid Argument theHotlight is no HotLight"))
        return nullptr;
    std::unique_ptr<QNHotlight> hotlight(new (std::nothrow) QNHotlight());
    if (!hotlight) {
        QNLog::write(QNR_LOG_WARNING, "QNHotlight",
                     "getMaskGlass : Failed to allocate memory for Hotlight Glass");
        return nullptr;
    }
    hotlight->setMaskShape(glass.callInt("getMaskShapeValue"));
    hotlight->setMaskArea(glass.callArea("getMaskArea", overlay));
    hotlight->setImageArea(glass.callArea("getMaskArea", nullptr));
    hotlight->setWindow(glass.callInt("getMaskWindow"));
    hotlight->setLevel(glass.callInt("getMaskLevel"));
    return hotlight;
}
