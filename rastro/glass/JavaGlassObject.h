#pragma once

#include <jni.h>

#include <memory>
#include <new>

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"

// A Java glass object being read: its class is looked up by name and the object checked against it, so that
// no getter is ever called on an object of another class. Getters go through QNUtil (a missing method gives
// 0, false or an empty area and leaves its error pending).
class JavaGlassObject {
public:
    enum class State {
        Readable,
        NoObject,     // no environment, no object, or a Java exception already pending
        MissingClass, // the class is not found; its error is left pending
        OtherClass,   // the object is of another class
    };

    JavaGlassObject(JNIEnv* env, jobject glass, const char* className);
    ~JavaGlassObject();
    JavaGlassObject(const JavaGlassObject&) = delete;
    JavaGlassObject& operator=(const JavaGlassObject&) = delete;

    State state() const { return itsState; }
    // Whether the object can be read. A missing class or an object of another class is logged as a warning
    // with the reader's class name and the given text.
    bool readable(const char* readerClass, const char* missingClassText, const char* otherClassText) const;
    // A new Glass to read the object into when it is readable, else null; an allocation failure is logged as
    // a warning with allocationText when one is given.
    template <class Glass>
    std::unique_ptr<Glass> newGlass(const char* readerClass, const char* missingClassText,
                                    const char* otherClassText, const char* allocationText) const {
        if (!readable(readerClass, missingClassText, otherClassText))
            return nullptr;
        std::unique_ptr<Glass> glass(new (std::nothrow) Glass());
        if (!glass && allocationText)
            QNLog::write(QNR_LOG_WARNING, readerClass, "%s", allocationText);
        return glass;
    }

    int callInt(const char* name) const;
    double callDouble(const char* name) const;
    bool callBoolean(const char* name) const;
    // A getter of one IPSOverlayInterface argument returning a java.awt.Rectangle, called with overlay (which
    // may be null): left = x, top = y, right = x + width, bottom = y + height; zeros for a null rectangle.
    RECT callArea(const char* name, jobject overlay) const;

private:
    JNIEnv* itsEnv;
    jobject itsGlass;
    jclass itsClass;
    State itsState;
};
