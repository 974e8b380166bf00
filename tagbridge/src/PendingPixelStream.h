#pragma once

#include <jni.h>

#include <memory>

#include "tagcore/foundation/HandleRegistry.h"

class DICOMObject;
class InputTransferSyntax;
class Part10FileInputStream;
class VR;

namespace tagbridge {

// The unread rest of a Part 10 file whose header part was loaded into an object: the open file, its element
// reader, and the first element at or after the pixel data (or null). Java holds it as a long[4] of handles
// (stream, reader, element, 0): the registry owns it as one whole, so that a hold on any of the three holds
// (and locks) all of it, and it keeps the object it was loaded into alive while it lives (the reader reads
// with that object's dictionary).
struct PendingPixelStream {
    // What a native throws when Java's handles name no live pending pixel stream.
    static constexpr const char* kInvalid = "The pending pixel stream is invalid";

    Part10FileInputStream* stream = nullptr;
    InputTransferSyntax* reader = nullptr;
    VR* pixelElement = nullptr;

    // Hands the stream, which was loaded into the object, out to Java: the registry owns it from now on.
    // values: its three handles. When that fails the stream is freed and the exception passes on; false, the
    // stream freed, when the object was freed by another thread meanwhile (nothing is handed out from it).
    static bool HandOut(std::unique_ptr<PendingPixelStream> pending, const DICOMObject& object, jlong values[3]);
    // The pending pixel stream that the handles name, held for a call: each non-zero handle must be a live
    // handle of its part, all of one stream. Empty with valid false when they are not; empty with valid true
    // when all three are 0.
    static HandleRegistry::Hold Find(const jlong handles[3], bool& valid);
    // The first three handles of a Java array; zeros for a null or shorter array.
    static void FromJava(JNIEnv* env, jlongArray array, jlong handles[3]);
    // The stream a non-empty hold names.
    static PendingPixelStream& Of(const HandleRegistry::Hold& held) {
        return *static_cast<PendingPixelStream*>(held.owned());
    }
    // Gives the held stream back to the registry: its handles are refused from now on, and it is freed when
    // the last hold goes.
    static void Consume(const HandleRegistry::Hold& held);

    // Closes and deletes the stream, deletes the reader and the element; throws nothing.
    void Free();
};

} // namespace tagbridge
