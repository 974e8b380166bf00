#pragma once

#include "cadtrans/src/CadtransApi.h"
#include "platform/rw/RWCString.h"

// An exception of the structured-report exporter: three texts, the first the message.
class CADTRANS_API QNStructRepException {
public:
    QNStructRepException(const RWCString& first, const RWCString& second, const RWCString& third);
    virtual ~QNStructRepException();

    const RWCString& GetMessage() const { return itsFirst; }
    // The third text, a blank, the second, a blank, the first.
    RWCString ToString() const;

private:
    RWCString itsFirst;
    RWCString itsSecond;
    RWCString itsThird;
};
