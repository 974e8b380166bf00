/*
 * Feeds native readers from a java.io.InputStream through a Java array and a native copy of its
 * last block. Read and Skip use up the native block first and refill it only when it is empty, and
 * both advance the same position counter. Failures leave as a JavaThrownStreamIOException that
 * carries the Java throwable. Whether that throwable also stays pending depends on the operation:
 * reading keeps it pending, while a failing skip() or close() clears it.
 */
#include "tagbridge/src/JavaInputStream.h"

#include <cstring>

#include "tagbridge/src/JavaThrownStreamIOException.h"

namespace {

const char* const kReadThrew =
    "native JavaInputStream::Read: read(byte[], int, int) threw exception from Java";
const char* const kRegionThrew =
    "native JavaInputStream::Read: GetByteArrayRegion(byte[], int, int, jbyte) threw exception from Java";

// A pending Java exception stays pending and is carried by the toolkit exception.
[[noreturn]] void ThrowKeepingPending(JNIEnv* env, const char* message) {
    jthrowable throwable = env->ExceptionOccurred();
    throw JavaThrownStreamIOException(message, TCFileIOError, 0, throwable, env);
}

// A pending Java exception is cleared and carried by the toolkit exception.
[[noreturn]] void ThrowClearingPending(JNIEnv* env, const char* message) {
    jthrowable throwable = env->ExceptionOccurred();
    env->ExceptionClear();
    throw JavaThrownStreamIOException(message, TCFileIOError, 0, throwable, env);
}

} // namespace

// A null stream takes the same branch as a failed class lookup. The lookups form a chain that
// stops at the first failure, so none is tried with a Java exception pending.
JavaInputStream::JavaInputStream(JNIEnv* env, jobject stream)
    : itsEnv(env), itsStream(nullptr), itsBuffer(nullptr), itsReadMethod(nullptr), itsCloseMethod(nullptr),
      itsSkipMethod(nullptr), itsBuffered(0), itsOffset(0), itsPosition(0) {
    const char* failure = nullptr;
    jclass type = stream ? env->GetObjectClass(stream) : nullptr;
    if (!type) {
        failure = "native JavaInputStream::JavaInputStream(jobject): can't get Java class for InputStream";
    } else if (!(itsReadMethod = env->GetMethodID(type, "read", "([BII)I"))) {
        failure = "native JavaInputStream::JavaInputStream(jobject): can't get method ID for InputStream "
                  "method int "
                  "read(byte[], int, int)";
    } else if (!(itsCloseMethod = env->GetMethodID(type, "close", "()V"))) {
        failure = "native JavaInputStream::JavaInputStream(jobject): can't get method ID for void close()";
    } else if (!(itsSkipMethod = env->GetMethodID(type, "skip", "(J)J"))) {
        failure = "native JavaInputStream::JavaInputStream(jobject): can't get method ID for InputStream "
                  "method int "
                  "skip(int))";
    } else {
        jbyteArray buffer = env->NewByteArray(static_cast<jsize>(BufferSize));
        if (!buffer) {
            failure = "native JavaInputStream::JavaInputStream(jobject): can't create byte[] buffer";
        } else {
            // The global reference keeps the array alive for as long as this object holds it, so
            // the local one can go at once.
            itsBuffer = static_cast<jbyteArray>(env->NewGlobalRef(buffer));
            env->DeleteLocalRef(buffer);
            if (!itsBuffer)
                failure =
                    "native JavaInputStream::JavaInputStream(jobject): can't create NewGlobalRef to buffer";
            else if (!(itsStream = env->NewGlobalRef(stream)))
                failure = "native JavaInputStream::JavaInputStream(jobject): can't create NewGlobalRef to "
                          "InputStream";
        }
    }
    if (type)
        env->DeleteLocalRef(type);
    if (failure) {
        // The failure is told by the toolkit exception, not by the VM's error of the lookup.
        if (env->ExceptionCheck())
            env->ExceptionClear();
        // The destructor does not run when the constructor throws, so a buffer reference already
        // taken is released here.
        ReleaseReferences();
        throw StreamIOException(failure, TCInternalError, 0);
    }
}

JavaInputStream::~JavaInputStream() {
    ReleaseReferences();
}

// Both fields are nulled so that a second call finds nothing to delete.
void JavaInputStream::ReleaseReferences() {
    if (itsBuffer)
        itsEnv->DeleteGlobalRef(itsBuffer);
    if (itsStream)
        itsEnv->DeleteGlobalRef(itsStream);
    itsBuffer = nullptr;
    itsStream = nullptr;
}

// Call it only with the buffer empty, since it overwrites what is there. A read() that returns 0
// still gives true with nothing buffered, and the callers' loops then ask again.
bool JavaInputStream::Fill(unsigned long long want) {
    // No Java call while a Java exception is pending: it is the failure the caller must see.
    if (itsEnv->ExceptionCheck())
        ThrowKeepingPending(itsEnv, kReadThrew);
    // The extra 4096 bytes read ahead for later small requests: a want of 100 asks for 4196, while
    // a want of 5000 would give 9096 and is cut to 8192. The 64-bit sum cannot wrap for a 32-bit
    // want.
    unsigned long long ask = want + 4096;
    if (ask > BufferSize)
        ask = BufferSize;
    jint got = itsEnv->CallIntMethod(itsStream, itsReadMethod, itsBuffer, 0, static_cast<jint>(ask));
    if (itsEnv->ExceptionCheck())
        ThrowKeepingPending(itsEnv, kReadThrew);
    // Emptied before the end of the stream is tested, so after a false return no stale bytes are
    // left to deliver.
    itsOffset = 0;
    itsBuffered = 0;
    if (got < 0)
        return false;
    // A larger count would run past the Java array or the native block in the copy below.
    if (static_cast<unsigned long long>(got) > ask)
        throw StreamIOException(
            "native JavaInputStream::Read: read(byte[], int, int) returned more bytes than asked for",
            TCFileIOError, 0);
    if (got > 0) {
        itsEnv->GetByteArrayRegion(itsBuffer, 0, got, reinterpret_cast<jbyte*>(itsBytes));
        if (itsEnv->ExceptionCheck())
            ThrowKeepingPending(itsEnv, kRegionThrew);
    }
    itsBuffered = static_cast<unsigned int>(got);
    return true;
}

// Alternates between copying out of the block and refilling it. A request of 10000 bytes can
// therefore span several Java reads, and bytes beyond the request stay buffered for the next call.
unsigned int JavaInputStream::Read(unsigned char* buffer, unsigned int count) {
    unsigned int delivered = 0;
    while (delivered < count) {
        if (itsBuffered > 0) {
            unsigned int n = count - delivered < itsBuffered ? count - delivered : itsBuffered;
            std::memcpy(buffer + delivered, itsBytes + itsOffset, n);
            itsOffset += n;
            itsBuffered -= n;
            delivered += n;
            continue;
        }
        if (!Fill(count - delivered))
            break;
    }
    itsPosition += delivered;
    return delivered;
}

unsigned int JavaInputStream::Skip(unsigned int count) {
    if (count == 0)
        return 0;
    // For a count of 10000 with 3000 bytes buffered, those 3000 go first and skip() is asked for
    // 7000. If it returns 5000 and then 0, the last 2000 are read with a request for 6096 bytes,
    // and up to 4096 stay buffered.
    unsigned int skipped = count < itsBuffered ? count : itsBuffered;
    itsOffset += skipped;
    itsBuffered -= skipped;
    // Reached only when the whole buffer was used up. The Java stream stands just behind the
    // buffered bytes, so skipping there earlier would pass over the wrong data.
    if (skipped < count) {
        itsBuffered = 0;
        itsOffset = 0;
        if (itsEnv->ExceptionCheck())
            ThrowKeepingPending(itsEnv, "native JavaInputStream::Skip: skip(int) threw exception from Java");
        // A Java stream may skip fewer bytes than asked for before its end: ask again while it makes
        // progress, then read through the rest so that only the end of the stream skips short.
        while (skipped < count) {
            jlong done =
                itsEnv->CallLongMethod(itsStream, itsSkipMethod, static_cast<jlong>(count - skipped));
            if (itsEnv->ExceptionCheck())
                ThrowClearingPending(itsEnv,
                                     "native JavaInputStream::Skip: skip(int) threw exception from Java");
            if (done <= 0)
                break;
            // A stream that claims to have skipped more than asked is counted only up to the
            // request, which keeps the subtraction in the loop from wrapping.
            if (static_cast<unsigned long long>(done) > count - skipped)
                done = count - skipped;
            skipped += static_cast<unsigned int>(done);
        }
        // Each pass either finishes the request or empties the block, so Fill never overwrites
        // unread bytes.
        while (skipped < count && Fill(count - skipped)) {
            unsigned int n = count - skipped < itsBuffered ? count - skipped : itsBuffered;
            itsOffset += n;
            itsBuffered -= n;
            skipped += n;
        }
    }
    itsPosition += skipped;
    return skipped;
}

int JavaInputStream::CanSeek() const {
    return 0;
}

unsigned int JavaInputStream::GetStreamPosition() const {
    return itsPosition;
}

// The references are kept here and released by the destructor. If an exception was already
// pending, the call ends in a throw even when the Java close succeeds.
void JavaInputStream::Close() {
    const char* const message = "native JavaInputStream::Close: close() threw exception from Java";
    jthrowable pending = itsEnv->ExceptionOccurred();
    if (pending) {
        // Closing after a Java failure: the stream is still closed, and the first failure stays the one the
        // Java caller sees.
        itsEnv->ExceptionClear();
        itsEnv->CallVoidMethod(itsStream, itsCloseMethod);
        if (itsEnv->ExceptionCheck())
            itsEnv->ExceptionClear();
        itsEnv->Throw(pending);
        throw JavaThrownStreamIOException(message, TCFileIOError, 0, pending, itsEnv);
    }
    // A failure of close itself is cleared in the VM and travels only inside the toolkit
    // exception.
    itsEnv->CallVoidMethod(itsStream, itsCloseMethod);
    if (itsEnv->ExceptionCheck())
        ThrowClearingPending(itsEnv, message);
}
