#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// The association service. Here: the defaults that new associations take.
class TAGCORE_API PDU_Service {
public:
    static int GetDefaultARRTimer();
    static void SetDefaultARRTimer(int seconds);
    static int GetEnableCompressedTransferSyntax();
    static void SetEnableCompressedTransferSyntax(int flag);

    // Association request and release timer in seconds for new associations.
    static int itsDefaultARRTimer;
    // Whether presentation contexts with compressed transfer syntaxes may be chosen.
    static int itsEnableCompressedTransferSyntaxFlag;
};
