/*
 * Adds a Java throwable to a stream failure, so that its text can include what Java reported. The
 * throwable is held as a plain reference that is neither duplicated nor deleted here.
 */
#include "tagbridge/src/JavaThrownStreamIOException.h"

#include "tagbridge/src/JavaSeekableInputStream.h"

JavaThrownStreamIOException::JavaThrownStreamIOException(const char* message, TCResultCode resultCode,
                                                         int systemErrorCode, jthrowable throwable,
                                                         JNIEnv* env)
    : StreamIOException(message, resultCode, systemErrorCode), itsThrowable(throwable), itsEnv(env) {}

// Without an environment the copy's plain ToString() gives only the stream failure's text. The
// throwable's text then needs ToString(env) with an environment supplied by the caller.
JavaThrownStreamIOException::JavaThrownStreamIOException(const JavaThrownStreamIOException& other)
    : StreamIOException(other), itsThrowable(other.itsThrowable), itsEnv(nullptr) {}

JavaThrownStreamIOException&
JavaThrownStreamIOException::operator=(const JavaThrownStreamIOException& other) {
    StreamIOException::operator=(other);
    itsThrowable = other.itsThrowable;
    itsEnv = nullptr;
    return *this;
}

JavaThrownStreamIOException::~JavaThrownStreamIOException() = default;

// Goes through the copy constructor, so a clone also lacks the environment.
ExceptionBase* JavaThrownStreamIOException::Clone() const {
    return new JavaThrownStreamIOException(*this);
}

const char* JavaThrownStreamIOException::GetType() const {
    return "JavaThrownStreamIOException";
}

RWCString JavaThrownStreamIOException::ToString() const {
    return ToString(itsEnv);
}

RWCString JavaThrownStreamIOException::ToString(JNIEnv* env) const {
    RWCString text = StreamIOException::ToString();
    // Either one missing leaves the base text alone, with no trailing line feed.
    if (env && itsThrowable) {
        text += "\n";
        text += JavaSeekableInputStream::FormatJavaThrowable(env, itsThrowable);
    }
    return text;
}
