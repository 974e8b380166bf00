#pragma once

#include "tagcore/dimse/NStatusResponse.h"

// The N-CREATE response.
using NCreateRSP = NStatusResponse<NServiceCommand::Create>;
