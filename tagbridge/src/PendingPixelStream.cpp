#include "tagbridge/src/PendingPixelStream.h"

#include "tagbridge/src/BridgeSupport.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/files/Part10FileInputStream.h"

namespace tagbridge {

PendingPixelStream PendingPixelStream::FromJava(JNIEnv* env, jlongArray handles) {
    PendingPixelStream pending;
    if (!handles || env->GetArrayLength(handles) < 3)
        return pending;
    jlong values[3] = {0, 0, 0};
    env->GetLongArrayRegion(handles, 0, 3, values);
    pending.stream = FromHandle<Part10FileInputStream>(values[0]);
    pending.reader = FromHandle<InputTransferSyntax>(values[1]);
    pending.pixelElement = FromHandle<VR>(values[2]);
    return pending;
}

void PendingPixelStream::Free() {
    // The reader borrows the stream: it goes first.
    try {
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
