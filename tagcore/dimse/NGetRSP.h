#pragma once

#include "tagcore/dimse/NStatusResponse.h"

// The N-GET response.
using NGetRSP = NStatusResponse<NServiceCommand::Get>;
