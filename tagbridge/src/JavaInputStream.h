#pragma once

#include <jni.h>

#include "tagcore/io/InputStream.h"

// The toolkit's input stream over a java.io.InputStream, for the span of one native call on its thread.
// Bytes come from the Java stream in blocks of up to 8192 through one Java byte array, so the Java stream
// is called once per block, never per byte. A Java exception raised by the stream ends the read with a
// JavaThrownStreamIOException; a read leaves it pending for the Java caller.
class JavaInputStream : public InputStream {
public:
    static constexpr unsigned int BufferSize = 8192;

    // Throws StreamIOException (6) when the stream's methods, the buffer or the references cannot be had.
    JavaInputStream(JNIEnv* env, jobject stream);
    ~JavaInputStream() override;
    JavaInputStream(const JavaInputStream&) = delete;
    JavaInputStream& operator=(const JavaInputStream&) = delete;

    // Fewer bytes than asked for only at the end of the Java stream.
    unsigned int Read(unsigned char* buffer, unsigned int count) override;
    // Buffered bytes first, then the Java stream's skip(); the bytes skipped.
    unsigned int Skip(unsigned int count) override;
    int CanSeek() const override;
    // The bytes delivered or skipped so far.
    unsigned int GetStreamPosition() const override;
    // Closes the Java stream. There is no closed state: reading afterwards calls the Java stream again.
    void Close() override;

private:
    // Refills the buffer with one read() of up to want + 4096 bytes (at most 8192); false at the end.
    bool Fill(unsigned long long want);
    void ReleaseReferences();

    JNIEnv* itsEnv;
    jobject itsStream;
    jbyteArray itsBuffer;
    jmethodID itsReadMethod;
    jmethodID itsCloseMethod;
    jmethodID itsSkipMethod;
    unsigned int itsBuffered;
    unsigned int itsOffset;
    unsigned int itsPosition;
    // The bytes of the last read(), copied out of the Java array at once.
    unsigned char itsBytes[BufferSize];
};
