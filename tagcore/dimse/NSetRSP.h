#pragma once

#include "tagcore/dimse/NStatusResponse.h"

// The N-SET response.
using NSetRSP = NStatusResponse<NServiceCommand::Set>;
