#include "tagcore/network/PDUOutputStream.h"

unsigned PDUOutputStream::itsDefaultMaxPDUSendLength = 32768;

PDUOutputStream::PDUOutputStream() = default;

PDUOutputStream::~PDUOutputStream() = default;

unsigned PDUOutputStream::GetDefaultMaxPDUSendLength() { return itsDefaultMaxPDUSendLength; }

void PDUOutputStream::SetDefaultMaxPDUSendLength(unsigned length) {
    itsDefaultMaxPDUSendLength = length < 14 ? 14 : length;
}
