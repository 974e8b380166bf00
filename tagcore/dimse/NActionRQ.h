#pragma once

#include "tagcore/dimse/NTypedRequest.h"

// The N-ACTION request.
using NActionRQ = NTypedRequest<NServiceCommand::Action>;
