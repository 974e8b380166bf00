#include "rastro/glass/QNBinocular.h"

#include <new>

#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/glass/JavaGlassObject.h"

QNBinocular::QNBinocular() {
    setClassName("QNBinocular");
}

QNBinocular::~QNBinocular() = default;

std::unique_ptr<QNBinocular> QNBinocular::getMaskGlass(JNIEnv* env, jobject javaGlass, jobject overlay) {
    JavaGlassObject glass(env, javaGlass, "com/quorin/renderer/presentation/Binocular");
    if (!glass.readable("QNBinocular", "getMaskGlass : aBinocularClass = NULL",
                        "getMaskGlass : Invalid Argument theBinocular is no Binocular"))
        return nullptr;
    std::unique_ptr<QNBinocular> binocular(new (std::nothrow) QNBinocular());
    if (!binocular) {
        QNLog::write(QNR_LOG_WARNING, "QNBinocular",
                     "getMaskGlass : Failed to allocate memory for Binocular Glass");
        return nullptr;
    }
    binocular->setMaskShape(glass.callInt("getMaskShapeValue"));
    binocular->setMaskArea(glass.callArea("getMaskArea", overlay));
    return binocular;
}
