/*
 * Looks up three fixed product codes, from the list the caller's flag picks, and answers true at
 * the first one installed.
 */
#include "folderscout/core/Vs2008Runtime.h"

#include "platform/os/InstalledProducts.h"

bool Vs2008Runtime::installed(bool sixtyFourBitList) {
    static const char* const kSixtyFourBit[] = {"{350AA351-21FA-3270-8B7A-835434E766AD}",
                                                "{8220EEFE-38CD-377E-8595-13398D740ACE}",
                                                "{4B6C7001-C7D6-3710-913E-5BC23FCE91E6}"};
    static const char* const kThirtyTwoBit[] = {"{FF66E9F6-83E7-3A3E-AF14-8DE9A809A6A4}",
                                                "{9A25302D-30C0-39D9-BD6F-21E6EC160475}",
                                                "{1F1C2DFC-2D24-3E06-BCB8-725134ADF989}"};
    for (const char* product : sixtyFourBitList ? kSixtyFourBit : kThirtyTwoBit) {
        // Being known is not enough: the tests list products with states 3, 2 and -1, and none of
        // those counts.
        if (InstalledProducts::state(product) == InstalledProducts::kInstalled)
            return true;
    }
    return false;
}
