#pragma once

#include <jni.h>

#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "rastro/glass/QNAbstractMaskGlass.h"

// The hot-light glass: the area under it is shown with its own window and level. Its mask area is where
// the display shows it (the border is drawn there); its image area is the same area in the image's own
// coordinates (the pixels are processed there).
class QNHotlight : public QNAbstractMaskGlass {
public:
    QNHotlight();
    ~QNHotlight() override;

    void setLevel(int level);
    int getLevel() const;
    void setWindow(int window);
    int getWindow() const;
    void setImageArea(const RECT& area);
    RECT getImageArea() const;

    // Reads a Java com.quorin.renderer.presentation.HotLight: its shape, its area asked with the overlay
    // interface (the mask area) and without one (the image area), its window and its level. Null for a null
    // glass, a glass of another class, a missing Java class (its error left pending) or when the object
    // cannot be made.
    static std::unique_ptr<QNHotlight> getMaskGlass(JNIEnv* env, jobject javaGlass, jobject overlay);

private:
    int itsLevel;
    int itsWindow;
    RECT itsImageArea;
};
