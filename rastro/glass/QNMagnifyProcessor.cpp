#include "rastro/glass/QNMagnifyProcessor.h"

#include "rastro/glass/JavaGlassObject.h"

QNMagnifyProcessor::QNMagnifyProcessor() {
    setClassName("QNMagnifyProcessor");
}

QNMagnifyProcessor::~QNMagnifyProcessor() = default;

std::unique_ptr<QNMagnifyGlass> QNMagnifyProcessor::getMagnifyGlass(JNIEnv* env, jobject javaGlass,
                                                                    jobject overlay) {
    JavaGlassObject glass(env, javaGlass, "com/quorin/renderer/presentation/MagnifyGlass");
    std::unique_ptr<QNMagnifyGlass> record = glass.newGlass<QNMagnifyGlass>(
        "QNMagnifyProcessor", "getMagnifyGlass : aMagnifyGlassClass = NULL",
        "getMagnifyGlass : Invalid Argument theMagnifyGlass is no MagnifyGlass", nullptr);
    if (!record)
        return nullptr;
    record->type = glass.callInt("getTypeValue");
    RECT area = glass.callArea("getArea", overlay);
    record->left = area.left;
    record->top = area.top;
    record->right = area.right;
    record->bottom = area.bottom;
    record->xOffset = area.left;
    record->yOffset = area.top;
    // The glass's width, wrapping as Java's int arithmetic would for an area beyond the int range.
    record->size = static_cast<int>(static_cast<unsigned>(area.right) - static_cast<unsigned>(area.left));
    record->zoomFactor = glass.callDouble("getZoomFactor");
    record->invert = glass.callBoolean("getInvertMode");
    return record;
}
