#pragma once

#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"

// The bridge's own dictionary view, over the process-wide data dictionary and private catalog (so that
// dictionaries loaded later are seen). It types elements that are made before they belong to an object.
extern InstanceSpecificDataDictionary gBridgeDataDictionary;
