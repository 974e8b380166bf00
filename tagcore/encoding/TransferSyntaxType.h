#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// One transfer syntax's identity and the factory of its element reader and writer.
// Here: the basic encodings, as the UID dictionary names them.
class TAGCORE_API TransferSyntaxType {
public:
    enum BasicTransferSyntaxType {
        TSUnknown = 0,
        TSLEI = 1, // little-endian implicit VR
        TSLEE = 2, // little-endian explicit VR
        TSBEE = 3  // big-endian explicit VR
    };
};
