#include "tagcore/network/PDUInputStream.h"

unsigned PDUInputStream::itsDefaultMaxPDUReceiveLength = 32768;

PDUInputStream::PDUInputStream() = default;

PDUInputStream::~PDUInputStream() = default;

unsigned PDUInputStream::GetDefaultMaxPDUReceiveLength() { return itsDefaultMaxPDUReceiveLength; }

void PDUInputStream::SetDefaultMaxPDUReceiveLength(unsigned length) {
    itsDefaultMaxPDUReceiveLength = (length != 0 && length < 8) ? 8 : length;
}
