/*
 * Gathers output bytes in native memory and hands them to a java.io.OutputStream in blocks through
 * one reused Java array. Write copies into the native buffer and sends a block only when the
 * buffer is full and more bytes follow, so the tail stays behind until Flush or Close. A Java
 * failure travels on two paths at once: the Java exception stays pending in the VM, and a
 * StreamIOException unwinds the native code. The global reference to the stream doubles as the
 * open flag, and releasing it marks the stream closed.
 */
#include "tagbridge/src/JavaBufferedOutputStream.h"

#include <cstring>

#include "tagcore/foundation/StreamIOException.h"

namespace {

const char* const kWriteFailed =
    "Native Pixthaw JavaBufferedOutputStream::FlushBufferToStream CallVoidMethod OutputStream.write";
const char* const kFlushFailed =
    "Native Pixthaw JavaBufferedOutputStream::FlushBufferToStream CallVoidMethod OutputStream.flush";
const char* const kCloseFailed =
    "Native Pixthaw JavaBufferedOutputStream::Close CallVoidMethod OutputStream.close";
const char* const kConstruct = "Native Pixthaw JavaBufferedOutputStream::JavaBufferedOutputStream: ";

} // namespace

// Each branch of the chain runs only if the one before it succeeded, so no further JNI lookup is
// made after one has raised a Java exception. The text in failure serves as the error flag: it
// stays empty on success.
JavaBufferedOutputStream::JavaBufferedOutputStream(JNIEnv* env, jobject stream, jbyteArray buffer)
    : itsEnv(env), itsStream(nullptr), itsBuffer(nullptr), itsBuffered(0), itsCapacity(0),
      itsWriteMethod(nullptr), itsFlushMethod(nullptr), itsCloseMethod(nullptr) {
    RWCString failure;
    // The code for failed lookups and references; the branches for a missing stream or an unusable
    // buffer replace it with TCInvalidArgument.
    TCResultCode code = TCInternalError;
    jclass type = stream ? env->GetObjectClass(stream) : nullptr;
    if (!stream) {
        failure = RWCString(kConstruct) + "the OutputStream is null";
        code = TCInvalidArgument;
    } else if (!buffer || env->GetArrayLength(buffer) <= 0) {
        failure = RWCString(kConstruct) + "the byte[] buffer is null or empty";
        code = TCInvalidArgument;
    } else if (!type) {
        failure = RWCString(kConstruct) + "can't get Java class for OutputStream";
    } else if (!(itsWriteMethod = env->GetMethodID(type, "write", "([BII)V"))) {
        failure = RWCString(kConstruct) +
                  "can't get method ID for OutputStream method void write(byte[], int, int)";
    } else if (!(itsFlushMethod = env->GetMethodID(type, "flush", "()V"))) {
        failure = RWCString(kConstruct) + "can't get method ID for OutputStream method void flush()";
    } else if (!(itsCloseMethod = env->GetMethodID(type, "close", "()V"))) {
        failure = RWCString(kConstruct) + "can't get method ID for OutputStream method void close()";
    } else {
        // The native buffer gets the same length as the Java array, so a full native buffer fits
        // the array exactly.
        itsCapacity = static_cast<unsigned int>(env->GetArrayLength(buffer));
        itsBuffer = static_cast<jbyteArray>(env->NewGlobalRef(buffer));
        if (!itsBuffer)
            failure = RWCString(kConstruct) + "can't create NewGlobalRef to buffer";
        else if (!(itsStream = env->NewGlobalRef(stream)))
            failure = RWCString(kConstruct) + "can't create NewGlobalRef to OutputStream";
    }
    if (type)
        env->DeleteLocalRef(type);
    if (failure.isNull()) {
        try {
            itsBytes.resize(itsCapacity);
        } catch (const std::bad_alloc&) {
            failure = RWCString(kConstruct) + "can't allocate the buffer";
            code = TCAllocationFailed;
        }
    }
    // A constructor that throws gets no destructor call, so the global references taken so far are
    // released here by hand. The Java exception of a failed lookup is cleared first, leaving the
    // StreamIOException as the only report.
    if (!failure.isNull()) {
        if (env->ExceptionCheck())
            env->ExceptionClear();
        ReleaseStream();
        if (itsBuffer)
            env->DeleteGlobalRef(itsBuffer);
        itsBuffer = nullptr;
        throw StreamIOException(failure.data(), code, 0);
    }
}

// Neither flushes nor closes the Java stream. Bytes still gathered are dropped unless Flush or
// Close ran before.
JavaBufferedOutputStream::~JavaBufferedOutputStream() {
    ReleaseStream();
    if (itsBuffer)
        itsEnv->DeleteGlobalRef(itsBuffer);
}

void JavaBufferedOutputStream::ReleaseStream() {
    if (itsStream)
        itsEnv->DeleteGlobalRef(itsStream);
    itsStream = nullptr;
}

// Must follow a Java call directly, before any other JNI call that is not allowed with an
// exception pending. It returns normally when nothing is pending.
void JavaBufferedOutputStream::CheckJavaCall(const char* message, TCResultCode code) {
    if (!itsEnv->ExceptionCheck())
        return;
    jthrowable throwable = itsEnv->ExceptionOccurred();
    itsEnv->ExceptionClear();
    itsEnv->Throw(throwable);
    itsEnv->DeleteLocalRef(throwable);
    throw StreamIOException(message, code, 0);
}

void JavaBufferedOutputStream::Write(const unsigned char* data, unsigned int count) {
    if (!itsStream)
        throw StreamIOException("Native Pixthaw JavaBufferedOutputStream::Write: underlying stream is closed",
                                TCEndOfFile, 0);
    // With a capacity of 4 and 10 bytes to write, 4 are copied and sent, the next 4 are copied and
    // sent, and the last 2 stay gathered. A buffer that becomes exactly full at the end of the
    // data is not sent until the next call needs room.
    while (count > 0) {
        if (itsBuffered == itsCapacity)
            FlushBufferToStream();
        unsigned int room = itsCapacity - itsBuffered;
        unsigned int chunk = count < room ? count : room;
        CopyBytesToBuffer(data, chunk);
        data += chunk;
        count -= chunk;
    }
}

void JavaBufferedOutputStream::CopyBytesToBuffer(const unsigned char* data, unsigned int count) {
    // Guards the copy below against running past the native buffer. Write stays within this limit
    // because it cuts each chunk to the room left.
    if (count > itsCapacity - itsBuffered)
        throw StreamIOException("Native Pixthaw JavaBufferedOutputStream::CopyBytesToBuffer: theLength > "
                                "GetBufferSpaceAvailable()",
                                TCInternalError, 0);
    std::memcpy(itsBytes.data() + itsBuffered, data, count);
    itsBuffered += count;
}

void JavaBufferedOutputStream::FlushBufferToStream() {
    if (itsBuffered == 0)
        return;
    // No Java call while a Java exception is pending: it is the failure the caller must see.
    CheckJavaCall(kWriteFailed, TCFileIOError);
    // Only the gathered part of the array is overwritten. The bytes behind it may be left from an
    // earlier block, which is why the count is passed to write as well.
    itsEnv->SetByteArrayRegion(itsBuffer, 0, static_cast<jsize>(itsBuffered),
                               reinterpret_cast<const jbyte*>(itsBytes.data()));
    CheckJavaCall("Native Pixthaw JavaBufferedOutputStream::CopyBytesToBuffer SetByteArrayRegion",
                  TCInternalError);
    itsEnv->CallVoidMethod(itsStream, itsWriteMethod, itsBuffer, 0, static_cast<jint>(itsBuffered));
    CheckJavaCall(kWriteFailed, TCFileIOError);
    // Reached only when Java's write returned normally, so after a failure the count still stands.
    itsBuffered = 0;
}

void JavaBufferedOutputStream::Flush() {
    if (!itsStream)
        throw StreamIOException("JavaBufferedOutputStream::Flush: underlying stream is closed", TCEndOfFile,
                                0);
    FlushBufferToStream();
    // With nothing gathered, the step above returns before its own check, so a pending exception
    // has to be caught here before flush is called.
    CheckJavaCall(kFlushFailed, TCFileIOError);
    itsEnv->CallVoidMethod(itsStream, itsFlushMethod);
    CheckJavaCall(kFlushFailed, TCFileIOError);
}

int JavaBufferedOutputStream::CanSeek() const {
    return 0;
}

unsigned int JavaBufferedOutputStream::GetStreamPosition() const {
    throw StreamIOException("Native Pixthaw JavaBufferedOutputStream does not support GetStreamPosition()",
                            TCUnsupportedOperation, 0);
}

// The reference is released on the failing path as well as on the normal one, so the stream counts
// as closed whatever flush or close did.
void JavaBufferedOutputStream::Close() {
    if (!itsStream)
        return;
    try {
        Flush();
    } catch (const StreamIOException&) {
        // The Java stream is closed all the same; the failure that is pending stays the one Java sees.
        jthrowable pending = itsEnv->ExceptionOccurred();
        if (pending)
            itsEnv->ExceptionClear();
        // A second exception, from close itself, is dropped so that the first can be raised again
        // below.
        itsEnv->CallVoidMethod(itsStream, itsCloseMethod);
        if (itsEnv->ExceptionCheck())
            itsEnv->ExceptionClear();
        if (pending) {
            itsEnv->Throw(pending);
            itsEnv->DeleteLocalRef(pending);
        }
        ReleaseStream();
        throw;
    }
    itsEnv->CallVoidMethod(itsStream, itsCloseMethod);
    // Released before the check, because the check may throw and the stream must count as closed
    // even then.
    ReleaseStream();
    CheckJavaCall(kCloseFailed, TCFileIOError);
}
