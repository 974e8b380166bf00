#pragma once

#include <jni.h>

class InputTransferSyntax;
class Part10FileInputStream;
class VR;

namespace tagbridge {

// The unread rest of a Part 10 file whose header part was loaded into an object: the open file, its element
// reader, and the first element at or after the pixel data (or null). Java holds it as a long[4] of handles.
struct PendingPixelStream {
    Part10FileInputStream* stream = nullptr;
    InputTransferSyntax* reader = nullptr;
    VR* pixelElement = nullptr;

    // The handles of the array (all null for a null or short array).
    static PendingPixelStream FromJava(JNIEnv* env, jlongArray handles);
    // Closes and deletes the stream, deletes the reader and the element; throws nothing.
    void Free();
};

} // namespace tagbridge
