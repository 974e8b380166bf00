/*
 * Turns a Java throwable into native text by calling a static formatter method of the Java
 * application. Any exception already pending is set aside first, because the lookups and calls may
 * not run with one, and is raised again at the end. Failures on the way are collected as a note
 * instead of being thrown.
 */
#include "tagbridge/src/JavaSeekableInputStream.h"

namespace {

const char* const kFormatterClass = "com/quorin/util/ThrowableFormatter";

// True (and the exception cleared) when a Java exception is pending.
bool ClearPending(JNIEnv* env) {
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

} // namespace

RWCString JavaSeekableInputStream::FormatJavaThrowable(JNIEnv* env, jthrowable throwable) {
    jthrowable saved = env->ExceptionOccurred();
    if (saved)
        env->ExceptionClear();

    RWCString text;
    RWCString note;
    jclass formatter = env->FindClass(kFormatterClass);
    jmethodID format = nullptr;
    if (!formatter) {
        note = "native JavaSeekableInputStream::FormatJavaThrowable(jthrowable): can't get Java class for "
               "com.quorin.util.ThrowableFormatter";
    } else {
        format = env->GetStaticMethodID(formatter, "formatThrowableChain",
                                        "(Ljava/lang/Throwable;)Ljava/lang/String;");
        if (!format)
            note = "native JavaSeekableInputStream::FormatJavaThrowable(jthrowable): can't get method ID for "
                   "com.quorin.util.ThrowableFormatter method static String formatThrowableChain(Throwable)";
    }
    // Covers both lookups above, so the note can hold what was missing followed by the fact that
    // Java raised an exception.
    if (ClearPending(env))
        note +=
            " (Java exception occurred while retrieving com.quorin.util.ThrowableFormatter class or method)";

    // An empty note means that class and method were both found; otherwise the call is left out.
    if (note.isNull()) {
        jobject result = env->CallStaticObjectMethod(formatter, format, throwable);
        if (ClearPending(env)) {
            note += " (Java exception occurred while calling "
                    "com.quorin.util.ThrowableFormatter.formatThrowableChain(Throwable))";
        } else if (!result) {
            note += " (com.quorin.util.ThrowableFormatter.formatThrowableChain(Throwable) returned null)";
        } else {
            jstring string = static_cast<jstring>(result);
            const char* chars = env->GetStringUTFChars(string, nullptr);
            if (ClearPending(env)) {
                note += " (Java exception occurred while calling GetStringUTFChars)";
            } else if (!chars) {
                note += " (GetStringUTFChars returned null)";
            } else {
                // Copied into the string before the VM's characters are released, since the
                // pointer is invalid afterwards.
                text = chars;
                env->ReleaseStringUTFChars(string, chars);
                if (ClearPending(env))
                    note += " (Java exception occurred while calling ReleaseStringUTFChars)";
            }
        }
        if (result)
            env->DeleteLocalRef(result);
    }
    if (formatter)
        env->DeleteLocalRef(formatter);

    if (saved) {
        env->Throw(saved);
        env->DeleteLocalRef(saved);
    }
    if (note.isNull())
        return text;
    // The line feed is added only between a text and a note, as when releasing the characters
    // failed after the text was copied.
    if (!text.isNull())
        text += "\n";
    text += note;
    return text;
}
