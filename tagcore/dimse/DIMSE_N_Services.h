#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// An empty marker class of the N-service family. The message classes do not derive from it.
class TAGCORE_API DIMSE_N_Services {
public:
    DIMSE_N_Services& operator=(const DIMSE_N_Services&) = default;
};
