// The fields of PDUs and items that hold values of the lower layers (UIDs, application entity titles):
// how they are read from and written to the PDU streams. The classes themselves need no network; only
// these members do, so they are defined here.

#include <cstring>

#include "tagcore/dictionary/AETitle.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/dictionary/UIDText.h"
#include "tagcore/dictionary/ULUID.h"
#include "tagcore/network/PDUInputStream.h"
#include "tagcore/network/PDUOutputStream.h"

int UID::Read(PDUInputStream& stream, unsigned length) {
    if (!UIDText::Read(itsValue, stream, length)) {
        itsSize = 0;
        return 0;
    }
    itsSize = length + (length & 1u);
    return 1;
}

int ULUID::Read(PDUInputStream& stream, unsigned length) {
    if (!UIDText::Read(itsValue, stream, length)) {
        itsSize = 0;
        return 0;
    }
    itsSize = static_cast<unsigned>(std::strlen(itsValue));
    return 1;
}

int AETitle::Read(PDUInputStream& stream) {
    unsigned char field[17];
    // Blank until the whole field has arrived, also when the stream throws half-way.
    Set(static_cast<const char*>(nullptr));
    unsigned got = stream.Read(field, 16);
    if (got != 16)
        return 0;
    field[16] = '\0';
    Set(reinterpret_cast<const char*>(field));
    return 1;
}

int AETitle::Write(PDUOutputStream& stream) const {
    stream.Write(reinterpret_cast<const unsigned char*>(itsTitle), 16);
    return 1;
}
