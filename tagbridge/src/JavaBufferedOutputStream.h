#pragma once

#include <jni.h>

#include <vector>

#include "tagcore/foundation/TCResult.h"
#include "tagcore/io/OutputStream.h"

// The toolkit's output stream over a java.io.OutputStream, for the span of one native call on its thread.
// Bytes are gathered up to the length of a Java byte array that the caller supplies and reach the Java
// stream in write(array, 0, n) calls of at most that length. A Java exception raised by the stream stays
// pending for the Java caller and ends the operation with a StreamIOException.
class JavaBufferedOutputStream : public OutputStream {
public:
    // Throws StreamIOException when the stream's methods or the references cannot be had (6) or when the
    // stream or the buffer is missing or the buffer is empty (7).
    JavaBufferedOutputStream(JNIEnv* env, jobject stream, jbyteArray buffer);
    ~JavaBufferedOutputStream() override;
    JavaBufferedOutputStream(const JavaBufferedOutputStream&) = delete;
    JavaBufferedOutputStream& operator=(const JavaBufferedOutputStream&) = delete;

    using OutputStream::Write;
    void Write(const unsigned char* data, unsigned int count) override;
    // Writes the buffered bytes and flushes the Java stream.
    void Flush() override;
    int CanSeek() const override;
    // Always fails: the position of a Java stream is not known.
    unsigned int GetStreamPosition() const override;
    // Flushes and closes the Java stream; once closed, nothing more is written and a second Close does
    // nothing.
    void Close() override;

    bool IsClosed() const { return itsStream == nullptr; }

private:
    void CopyBytesToBuffer(const unsigned char* data, unsigned int count);
    void FlushBufferToStream();
    // After a Java call: a pending Java exception is raised again (it stays pending) and the call fails.
    void CheckJavaCall(const char* message, TCResultCode code);
    void ReleaseStream();

    JNIEnv* itsEnv;
    jobject itsStream;
    jbyteArray itsBuffer;
    unsigned int itsBuffered;
    unsigned int itsCapacity;
    jmethodID itsWriteMethod;
    jmethodID itsFlushMethod;
    jmethodID itsCloseMethod;
    // The bytes gathered, copied into the Java array at once when they are written.
    std::vector<unsigned char> itsBytes;
};
