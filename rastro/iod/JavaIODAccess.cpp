/*
 * Makes the calls that pass an object, an int or a referenced image to the viewer's Java classes,
 * and reads the length of a java.util.Vector. The passing calls pack their arguments as jvalue and
 * leave the method lookup and the call itself to QNUtil.
 */
#include "rastro/iod/JavaIODAccess.h"

jint JavaIODAccess::size(JNIEnv* env, jobject vector) {
    JavaClassByName vectorClass(env, "java/util/Vector");
    if (!vectorClass.get())
        return 0;
    const jint count = QNUtil::callIntMethod(env, vectorClass.get(), vector, "size");
    // A negative count becomes 0, so callers can loop up to the result or compare it with 0
    // without another check.
    return count > 0 ? count : 0;
}

void JavaIODAccess::handObject(JNIEnv* env, jclass javaClass, jobject object, const char* method,
                               const char* shortName, jobject value) {
    const std::string signature = "(L" + fullName(shortName) + ";)V";
    jvalue argument;
    argument.l = value;
    QNUtil::callVoidMethod(env, javaClass, object, method, signature.c_str(), &argument);
}

void JavaIODAccess::callInt(JNIEnv* env, jclass javaClass, jobject object, const char* method, jint value) {
    jvalue argument;
    argument.i = value;
    QNUtil::callVoidMethod(env, javaClass, object, method, "(I)V", &argument);
}

void JavaIODAccess::addReferencedImage(JNIEnv* env, jclass javaClass, jobject object, const RWCString& classUID,
                                       const RWCString& instanceUID, jint frame) {
    jstring classText = QNUtil::newJavaString(env, classUID);
    jstring instanceText = QNUtil::newJavaString(env, instanceUID);
    // The call is made only with both strings; whichever was made is deleted below, so a caller
    // that adds many images does not pile up local references.
    if (classText && instanceText) {
        jvalue arguments[3];
        arguments[0].l = classText;
        arguments[1].l = instanceText;
        arguments[2].i = frame;
        QNUtil::callVoidMethod(env, javaClass, object, "addReferencedImage",
                               "(Ljava/lang/String;Ljava/lang/String;I)V", arguments);
    }
    if (classText)
        env->DeleteLocalRef(classText);
    if (instanceText)
        env->DeleteLocalRef(instanceText);
}
