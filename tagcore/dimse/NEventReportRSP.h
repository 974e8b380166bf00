#pragma once

#include "tagcore/dimse/NTypedResponse.h"

// The N-EVENT-REPORT response.
using NEventReportRSP = NTypedResponse<NServiceCommand::EventReport>;
