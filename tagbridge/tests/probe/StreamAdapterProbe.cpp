// Natives of the test class com.quorin.dicomproxy.StreamAdapterProbe: they drive the Java stream adapters
// step by step from Java, so that the tests see every call the adapters make on the Java streams.

#include <jni.h>

#include <memory>
#include <vector>

#include "tagbridge/src/JavaBufferedOutputStream.h"
#include "tagbridge/src/JavaInputStream.h"
#include "tagbridge/src/JavaSeekableInputStream.h"
#include "tagbridge/src/JavaThrownStreamIOException.h"

namespace {

// A toolkit failure without a pending Java exception becomes an IllegalStateException with its full text.
void Report(JNIEnv* env, const RWCString& text) {
    if (env->ExceptionCheck())
        return;
    jclass type = env->FindClass("java/lang/IllegalStateException");
    if (type)
        env->ThrowNew(type, text.data());
}

} // namespace

extern "C" {

// operations: n > 0 reads n bytes, n < 0 skips -n bytes, 0 closes. Returns the count of each operation;
// the bytes read go to delivered one after the other. The last result is the stream position.
JNIEXPORT jlongArray JNICALL Java_com_quorin_dicomproxy_StreamAdapterProbe_read(JNIEnv* env, jclass,
                                                                                jobject stream,
                                                                                jlongArray operations,
                                                                                jbyteArray delivered) {
    jsize count = env->GetArrayLength(operations);
    std::vector<jlong> steps(static_cast<size_t>(count));
    env->GetLongArrayRegion(operations, 0, count, steps.data());
    std::vector<jlong> results;
    std::vector<unsigned char> bytes;
    try {
        JavaInputStream input(env, stream);
        for (jlong step : steps) {
            if (step > 0) {
                std::vector<unsigned char> block(static_cast<size_t>(step));
                unsigned int got = input.Read(block.data(), static_cast<unsigned int>(step));
                bytes.insert(bytes.end(), block.begin(), block.begin() + got);
                results.push_back(got);
            } else if (step < 0) {
                results.push_back(input.Skip(static_cast<unsigned int>(-step)));
            } else {
                input.Close();
                results.push_back(0);
            }
        }
        results.push_back(input.GetStreamPosition());
    } catch (const JavaThrownStreamIOException& e) {
        Report(env, e.ToString(env));
        return nullptr;
    } catch (const ExceptionBase& e) {
        Report(env, e.ToString());
        return nullptr;
    }
    if (env->ExceptionCheck())
        return nullptr;
    if (delivered && !bytes.empty())
        env->SetByteArrayRegion(delivered, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte*>(bytes.data()));
    jlongArray answer = env->NewLongArray(static_cast<jsize>(results.size()));
    if (answer)
        env->SetLongArrayRegion(answer, 0, static_cast<jsize>(results.size()), results.data());
    return answer;
}

// operations: n > 0 writes the next n bytes of the sequence 0, 1, 2 ... (mod 256), -1 flushes, -2 closes,
// -3 asks for the stream position.
JNIEXPORT void JNICALL Java_com_quorin_dicomproxy_StreamAdapterProbe_write(JNIEnv* env, jclass,
                                                                           jobject stream, jbyteArray buffer,
                                                                           jintArray operations) {
    jsize count = env->GetArrayLength(operations);
    std::vector<jint> steps(static_cast<size_t>(count));
    env->GetIntArrayRegion(operations, 0, count, steps.data());
    unsigned int next = 0;
    try {
        JavaBufferedOutputStream output(env, stream, buffer);
        for (jint step : steps) {
            if (step > 0) {
                std::vector<unsigned char> block(static_cast<size_t>(step));
                for (auto& byte : block)
                    byte = static_cast<unsigned char>(next++);
                output.Write(block.data(), static_cast<unsigned int>(step));
            } else if (step == -1) {
                output.Flush();
            } else if (step == -2) {
                output.Close();
            } else {
                output.GetStreamPosition();
            }
        }
    } catch (const ExceptionBase& e) {
        Report(env, e.ToString());
    }
}

JNIEXPORT jstring JNICALL Java_com_quorin_dicomproxy_StreamAdapterProbe_format(JNIEnv* env, jclass,
                                                                               jthrowable throwable,
                                                                               jthrowable pending) {
    if (pending)
        env->Throw(pending);
    RWCString text = JavaSeekableInputStream::FormatJavaThrowable(env, throwable);
    if (env->ExceptionCheck())
        return nullptr;
    return env->NewStringUTF(text.data());
}

} // extern "C"
