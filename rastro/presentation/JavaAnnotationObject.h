#pragma once

#include <jni.h>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"

// A Java annotation object being read: the object, the class whose method identifiers are called on it (from
// the identifier cache, or looked up by name) and the overlay interface handed to the getters that map
// coordinates for the display.
//
// The object is read only when it is an instance of the class: an object of another class is treated as a
// missing one and never called through the identifiers of a class it does not have. Every getter gives its
// default (false, 0, an empty text, no point, an empty rectangle, null) for a null identifier, for a method
// that throws and while a Java exception is pending, and then makes no JNI call at all; the exception stays
// pending for the caller. Objects a getter returns are read and their local references deleted at once.
class JavaAnnotationObject {
public:
    // A class looked up by name for the length of one read; null (its NoClassDefFoundError pending) when the
    // Java application lacks it or when a Java exception is already pending.
    class ClassByName {
    public:
        ClassByName(JNIEnv* env, const char* name);
        ~ClassByName();
        ClassByName(const ClassByName&) = delete;
        ClassByName& operator=(const ClassByName&) = delete;
        jclass get() const { return itsClass; }

    private:
        JNIEnv* itsEnv;
        jclass itsClass;
    };

    // A local frame of the given capacity for the references one element's reading makes, popped on every way
    // out; when it cannot be had the reading goes on in the caller's frame.
    class LocalFrame {
    public:
        LocalFrame(JNIEnv* env, int capacity);
        ~LocalFrame();
        LocalFrame(const LocalFrame&) = delete;
        LocalFrame& operator=(const LocalFrame&) = delete;

    private:
        JNIEnv* itsEnv;
        bool itsPushed;
    };

    JavaAnnotationObject(JNIEnv* env, jobject object, jclass javaClass, jobject overlay);

    // Whether the object can be read: an environment, no pending Java exception, an object of the class.
    bool readable() const { return itsReadable; }
    JNIEnv* env() const { return itsEnv; }

    // The class's method of that name and signature; null for an unreadable object, and null with Java's
    // NoSuchMethodError pending when the class lacks it.
    jmethodID method(const char* name, const char* signature) const;

    bool flag(jmethodID method) const;
    int integer(jmethodID method) const;
    // Empty also for a null string.
    RWCString text(jmethodID method) const;
    // The java.awt.Point a getter returns, called with the overlay interface (withOverlay) or without
    // arguments; true with x and y set, false (x and y untouched) when there is no point.
    bool point(jmethodID method, int& x, int& y, bool withOverlay = true) const;
    // The java.awt.Rectangle a getter returns as left, top, right, bottom; all 0 when there is none (present,
    // when given, tells which).
    RECT rectangle(jmethodID method, bool* present = nullptr, bool withOverlay = true) const;
    // The object a getter returns as a new local reference, or null.
    jobject object(jmethodID method, bool withOverlay = false) const;

    // Calls visit(element) for every non-null element of a java.util.Vector, each in a local frame of its own.
    // Nothing for a null vector or an object that is no Vector; the walk ends at the first Java exception
    // (left pending), before the next element is asked for. visit may throw; the frame is popped.
    template <class Visit> static void forEachElement(JNIEnv* env, jobject vector, Visit&& visit) {
        jint count = vectorSize(env, vector);
        for (jint i = 0; i < count; ++i) {
            if (env->ExceptionCheck())
                return;
            LocalFrame frame(env, kElementFrame);
            if (env->ExceptionCheck())
                return;
            jobject element = vectorElement(env, vector, i);
            if (env->ExceptionCheck())
                return;
            if (element)
                visit(element);
        }
    }

private:
    // The references one element's reading holds at most at once, with room to spare.
    static constexpr int kElementFrame = 32;

    // The number of elements of a Vector; 0 when it cannot be read (an exception may then be pending).
    static jint vectorSize(JNIEnv* env, jobject vector);
    static jobject vectorElement(JNIEnv* env, jobject vector, jint index);

    bool callable(jmethodID method) const;

    JNIEnv* itsEnv;
    jobject itsObject;
    jobject itsOverlay;
    jclass itsClass;
    bool itsReadable;
};
