// Natives of com.quorin.nativelogger.LogBridgeProbe: each calls the log bridge the way a JNI library does.
// Compiled with the bridge's own sources, as every library that logs is.

#include <jni.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "mediaindex/logbridge/NativeLogBridge.h"
#include "tests/support/JniText.h"

namespace {

using Plain = void (*)(const char*, JNIEnv*);
using WithThrowable = void (*)(const char*, jthrowable, JNIEnv*);
using TextOnly = void (*)(const char*);

// Exposes the log bridge to Java so that its overloads can be called with the caller's
// environment, without one, with an exception pending or from a thread the VM has not seen. The
// natives first copy the Java text into std::string and then log it. The three tables share one
// order, so a single function number selects the same level in each, and the element type of a
// table selects the overload. That order is not the one of LogLevelName: 1 is debug here but warn
// there.
const Plain kPlain[] = {LogInfo, LogDebug, LogWarn, LogError, LogFatal};
const WithThrowable kWithThrowable[] = {LogInfo, LogDebug, LogWarn, LogError, LogFatal};
const TextOnly kTextOnly[] = {LogInfo, LogDebug, LogWarn, LogError, LogFatal};

} // namespace

extern "C" {

// A null level is passed on as null and not as converted text, so that the bridge meets a missing
// level too. The name is kept in a variable because its characters must last through the call.
JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_message(JNIEnv* env, jclass, jstring level,
                                                                           jstring text, jboolean withEnvironment) {
    std::string name = JniText(env, level);
    LogMessageToJava(withEnvironment ? env : nullptr, level ? name.c_str() : nullptr, JniText(env, text).c_str());
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_throwable(JNIEnv* env, jclass, jstring level,
                                                                             jstring text, jthrowable thrown,
                                                                             jboolean withEnvironment) {
    std::string name = JniText(env, level);
    LogThrowableToJava(withEnvironment ? env : nullptr, level ? name.c_str() : nullptr, JniText(env, text).c_str(),
                       thrown);
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_levelFunction(JNIEnv* env, jclass, jint function,
                                                                                 jint form, jstring text,
                                                                                 jthrowable thrown) {
    // The number indexes tables of five entries, so anything outside 0 to 4 has to be turned away
    // before the lookup.
    if (function < 0 || function > 4)
        return;
    std::string line = JniText(env, text);
    // Forms 0 and 1 hand over the caller's environment, while form 2 makes the bridge find it
    // although the thread is already attached. The throwable is used by form 1 alone.
    switch (form) {
    case 0: kPlain[function](line.c_str(), env); break;
    case 1: kWithThrowable[function](line.c_str(), thrown, env); break;
    case 2: kTextOnly[function](line.c_str()); break;
    default: break;
    }
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_formatted(JNIEnv* env, jclass, jint level,
                                                                             jstring text) {
    // The text goes in as an argument, so a percent sign inside it is not read as a conversion.
    LogFormatted(level, "%s", JniText(env, text).c_str());
}

// Logs five lines and returns the texts they should have, in the same order; a sample added to one
// list needs its counterpart in the other.
JNIEXPORT jobjectArray JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_formattedSamples(JNIEnv* env, jclass) {
    int written = 0;
    // Gives -42, then "ab" padded to 5 on the left, "z" padded to 3 on the right, 255 as ff, a
    // value too large for a signed 32-bit integer, a bare percent sign, "abcdef" cut to abc, +7,
    // and 0xBE filled up with zeros to 00BE.
    LogFormatted(0, "%d|%5s|%-3c|%x|%lu|%%|%.3s|%+i|%04X", -42, "ab", 'z', 255u, 4000000000ul, "abcdef", 7, 0xBEu);
    LogFormatted(0, "pointer %p", static_cast<void*>(nullptr));
    // Conversions the formatter does not know: the format is logged as it stands and no argument is read.
    LogFormatted(0, "ratio %f", 2.5);
    LogFormatted(0, "count%n done", &written);
    LogFormatted(0, "wide %ls", L"text");
    std::vector<std::string> expected = {"-42|   ab|z  |ff|4000000000|%|abc|+7|00BE", "pointer (nil)", "ratio %f",
                                         "count%n done", "wide %ls"};
    // Adds a sixth text to the five logged lines, so that a write through %n shows up as a
    // mismatch in the returned array.
    if (written != 0)
        expected.push_back("%n wrote into the argument");
    jclass stringClass = env->FindClass("java/lang/String");
    // The failed JNI call has left a Java exception pending, which is raised once this native
    // returns; the same holds for the null checks below.
    if (!stringClass)
        return nullptr;
    jobjectArray lines = env->NewObjectArray(static_cast<jsize>(expected.size()), stringClass, nullptr);
    if (!lines)
        return nullptr;
    for (size_t i = 0; i < expected.size(); ++i) {
        jstring line = env->NewStringUTF(expected[i].c_str());
        if (!line)
            return nullptr;
        env->SetObjectArrayElement(lines, static_cast<jsize>(i), line);
        // The array keeps its own reference to the string, so the local one can be released in
        // each round instead of piling up until the native returns.
        env->DeleteLocalRef(line);
    }
    return lines;
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_bytes(JNIEnv* env, jclass, jbyteArray text,
                                                                         jboolean formatted) {
    jsize length = env->GetArrayLength(text);
    // Sized beforehand because the copy writes straight into the buffer. The bytes are taken over
    // without any character conversion, and as the text is passed on as a C string, a zero byte in
    // the array ends the line.
    std::string bytes(static_cast<size_t>(length), '\0');
    env->GetByteArrayRegion(text, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
    if (formatted)
        LogFormatted(0, "%s", bytes.c_str());
    else
        LogInfo(bytes.c_str(), env);
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_throwThenLog(JNIEnv* env, jclass, jstring message,
                                                                                jstring text,
                                                                                jboolean withEnvironment) {
    // Converted before the throw, since most JNI functions must not be called while an exception
    // is pending.
    std::string line = JniText(env, text);
    jclass type = env->FindClass("java/lang/RuntimeException");
    if (!type)
        return;
    // From here on the exception is pending, so the bridge is called in that state; nothing clears
    // it here, and it reaches the Java caller on return.
    env->ThrowNew(type, JniText(env, message).c_str());
    env->DeleteLocalRef(type);
    if (withEnvironment)
        LogInfo(line.c_str(), env);
    else
        LogInfo(line.c_str());
}

JNIEXPORT jboolean JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_logAndReportPending(JNIEnv* env, jclass,
                                                                                          jstring text) {
    LogInfo(JniText(env, text).c_str(), env);
    // Tells whether the log call left an exception behind, for instance one thrown by the Java
    // logger. It is cleared so that the answer can be returned normally.
    if (!env->ExceptionCheck())
        return JNI_FALSE;
    env->ExceptionClear();
    return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_logFromNativeThread(JNIEnv* env, jclass,
                                                                                      jstring text) {
    std::string line = JniText(env, text);
    // The thread gets a copy of the text and no JNIEnv, because an environment and local
    // references are valid only on their own thread. The join makes sure the line has been handled
    // before Java continues.
    std::thread([line] { LogWarn(line.c_str()); }).join();
}

JNIEXPORT void JNICALL Java_com_quorin_nativelogger_LogBridgeProbe_startNativeThread(JNIEnv* env, jclass,
                                                                                    jstring first, jstring second,
                                                                                    jint pauseMillis) {
    std::string firstLine = JniText(env, first);
    std::string secondLine = JniText(env, second);
    // Signals that the first line has been logged. It is moved into the thread, which is detached
    // and outlives this call, so the lambda must own all it uses; it is mutable because set_value
    // changes the promise.
    std::promise<void> logged;
    std::future<void> firstLogged = logged.get_future();
    std::thread([firstLine, secondLine, pauseMillis, logged = std::move(logged)]() mutable {
        LogWarn(firstLine.c_str());
        logged.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMillis));
        LogWarn(secondLine.c_str());
    }).detach();
    // Returns after the first line while the thread sleeps for pauseMillis and then logs the
    // second, so both lines come from one thread and the second arrives after this native has
    // begun to return.
    firstLogged.wait();
}

} // extern "C"
