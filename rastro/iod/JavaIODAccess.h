#pragma once

#include <jni.h>

#include <string>

#include "mediaindex/logbridge/JniLocalRef.h"
#include "rastro/java/JavaClassByName.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/JavaAnnotationObject.h"

// What the presentation-state IOD conversion needs of Java besides the typed getters: the viewer's classes by
// their short names, the walk over a java.util.Vector and the calls that hand values and objects to Java.
class JavaIODAccess {
public:
    JavaIODAccess() = delete;

    static constexpr const char* kPackage = "com/quorin/renderer/presentation/";

    // A local reference deleted when the holder goes out of scope (null: nothing).
    using LocalRef = JniLocalRef;

    // The full name of a class of the viewer's presentation package ("DisplayArea" ->
    // "com/quorin/renderer/presentation/DisplayArea").
    static std::string fullName(const char* shortName) { return std::string(kPackage) + shortName; }

    // The number of elements of a java.util.Vector; 0 for null, an object that is no Vector, or when it cannot
    // be read (an exception may then be pending).
    static jint size(JNIEnv* env, jobject vector);

    // Calls visit(element) for each element of a java.util.Vector, null elements included, each in a local
    // frame of its own; the walk ends at the first Java exception, which stays pending. visit may throw.
    template <class Visit> static void forEachElement(JNIEnv* env, jobject vector, Visit&& visit) {
        JavaClassByName vectorClass(env, "java/util/Vector");
        if (!vectorClass.get() || !QNUtil::isReadable(env, vector, vectorClass.get()))
            return;
        jmethodID elementAt = env->GetMethodID(vectorClass.get(), "elementAt", "(I)Ljava/lang/Object;");
        const jint count = size(env, vector);
        for (jint i = 0; i < count && elementAt; ++i) {
            if (env->ExceptionCheck())
                return;
            JavaAnnotationObject::LocalFrame frame(env, kElementFrame);
            if (env->ExceptionCheck())
                return;
            jvalue position;
            position.i = i;
            jobject element = QNUtil::callObject(env, vector, elementAt, &position);
            if (env->ExceptionCheck())
                return;
            visit(element);
        }
    }

    // Calls the method "(L<package><shortName>;)V" with the object (an add... or set... method that takes an
    // object of the viewer's class).
    static void handObject(JNIEnv* env, jclass javaClass, jobject object, const char* method, const char* shortName,
                           jobject value);
    static void callInt(JNIEnv* env, jclass javaClass, jobject object, const char* method, jint value);
    // addReferencedImage(String, String, int) with both UIDs.
    static void addReferencedImage(JNIEnv* env, jclass javaClass, jobject object, const RWCString& classUID,
                                   const RWCString& instanceUID, jint frame);

private:
    static constexpr int kElementFrame = 64;
};
