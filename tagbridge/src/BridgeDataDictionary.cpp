/*
 * Defines the bridge's shared dictionary object; static initializers in other translation units
 * cannot count on it being constructed yet.
 */
#include "tagbridge/src/BridgeDataDictionary.h"

#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"

InstanceSpecificDataDictionary gBridgeDataDictionary(MDataDictionary::itsDefaultDataDictionary,
                                                     PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog);
