/*
 * Binds an open file, its element reader and an optional pixel element into one whole owned by the
 * handle registry, and resolves Java's handles back to it. The stream is the owning entry and the
 * other two are registered as its parts, so it has to be registered first. Freeing the stream's
 * entry leads through the registered deleter to Free, which destroys the members.
 */
#include "tagbridge/src/PendingPixelStream.h"

#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/files/Part10FileInputStream.h"

namespace tagbridge {

namespace {

// Indexed like the handle arrays: kKinds[i] is the kind expected of handles[i], so this order must
// match the one in which HandOut fills values.
const unsigned kKinds[3] = {HandleRegistry::PendingStream, HandleRegistry::PendingReader,
                            HandleRegistry::PendingElement};

// The registry's deleter of a stream handed out: the reader's handle leaves with it (the element's leaves
// when the element is destroyed, the stream's was taken out by the free).
void DeleteHandedOut(void* object) {
    auto* pending = static_cast<PendingPixelStream*>(object);
    HandleRegistry::Remove(pending->reader);
    HandleRegistry::Remove(pending->stream);
    pending->Free();
    delete pending;
}

} // namespace

bool PendingPixelStream::HandOut(std::unique_ptr<PendingPixelStream> pending, const DICOMObject& object,
                                 jlong values[3]) {
    bool added = false;
    try {
        added = HandleRegistry::AddOwned(pending->stream, HandleRegistry::PendingStream, pending.get(),
                                         &DeleteHandedOut, true, &object);
    } catch (...) {
        // The unique_ptr deletes only the struct, whose raw pointers have no destructor behind
        // them, so the members are freed explicitly first.
        pending->Free();
        throw;
    }
    if (!added) {
        pending->Free();
        return false;
    }
    PendingPixelStream& handedOut = *pending.release();
    try {
        HandleRegistry::AddPart(handedOut.reader, HandleRegistry::PendingReader, handedOut.stream);
        if (handedOut.pixelElement)
            handedOut.pixelElement->HandOut(HandleRegistry::PendingElement, handedOut.stream);
    } catch (...) {
        // The registry owns the whole by now, so cleanup goes through it; calling Free directly
        // would leave its entry pointing at deleted objects.
        HandleRegistry::Free(handedOut.stream, HandleRegistry::PendingStream);
        throw;
    }
    values[0] = ToHandle(handedOut.stream);
    values[1] = ToHandle(handedOut.reader);
    values[2] = ToHandle(handedOut.pixelElement);
    return true;
}

HandleRegistry::Hold PendingPixelStream::Find(const jlong handles[3], bool& valid) {
    valid = true;
    int first = 0;
    while (first < 3 && handles[first] == 0)
        ++first;
    if (first == 3)
        return HandleRegistry::Hold();
    // The first non-zero handle sets the owner the rest must share: with {0, r, e}, r gives the
    // hold and e must have the same owned().
    HandleRegistry::Hold held = HandleRegistry::Find(FromHandle<const void>(handles[first]), kKinds[first]);
    valid = static_cast<bool>(held);
    for (int i = first + 1; valid && i < 3; ++i) {
        if (handles[i] == 0)
            continue;
        HandleRegistry::Hold part = HandleRegistry::Find(FromHandle<const void>(handles[i]), kKinds[i]);
        valid = part && part.owned() == held.owned();
    }
    if (!valid)
        return HandleRegistry::Hold();
    return held;
}

void PendingPixelStream::FromJava(JNIEnv* env, jlongArray array, jlong handles[3]) {
    handles[0] = handles[1] = handles[2] = 0;
    if (array && env->GetArrayLength(array) >= 3)
        env->GetLongArrayRegion(array, 0, 3, handles);
}

void PendingPixelStream::Consume(const HandleRegistry::Hold& held) {
    if (held)
        HandleRegistry::Free(Of(held).stream, HandleRegistry::PendingStream);
}

void PendingPixelStream::Free() {
    // The reader borrows the stream: it goes first.
    try {
        // Each delete has its own try, so one that throws does not keep the remaining members from
        // being freed.
        delete pixelElement;
    } catch (...) {
    }
    pixelElement = nullptr;
    try {
        delete reader;
    } catch (...) {
    }
    reader = nullptr;
    if (stream) {
        try {
            stream->Close();
        } catch (...) {
        }
        try {
            delete stream;
        } catch (...) {
        }
        stream = nullptr;
    }
}

} // namespace tagbridge
