#include "tagbridge/src/BridgeDataDictionary.h"

#include "tagcore/foundation/MDataDictionary.h"
#include "tagcore/foundation/PrivateDataDictionaryCatalog.h"

InstanceSpecificDataDictionary gBridgeDataDictionary(MDataDictionary::itsDefaultDataDictionary,
                                                     PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog);
