#pragma once

#include "tagcore/dimse/NTypedResponse.h"

// The N-ACTION response.
using NActionRSP = NTypedResponse<NServiceCommand::Action>;
