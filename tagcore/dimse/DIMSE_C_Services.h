#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// An empty marker class of the C-service family. The message classes do not derive from it.
class TAGCORE_API DIMSE_C_Services {
public:
    DIMSE_C_Services& operator=(const DIMSE_C_Services&) = default;
};
