/*
 * Stores three texts and joins them last to first with single blanks; an empty text still leaves
 * its blank in the result.
 */
#include "cadtrans/src/QNStructRepException.h"

QNStructRepException::QNStructRepException(const RWCString& first, const RWCString& second, const RWCString& third)
    : itsFirst(first), itsSecond(second), itsThird(third) {}

QNStructRepException::~QNStructRepException() = default;

RWCString QNStructRepException::ToString() const {
    RWCString text(itsThird);
    text += " ";
    text += itsSecond;
    text += " ";
    text += itsFirst;
    return text;
}
