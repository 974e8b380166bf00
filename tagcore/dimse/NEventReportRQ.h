#pragma once

#include "tagcore/dimse/NTypedRequest.h"

// The N-EVENT-REPORT request.
using NEventReportRQ = NTypedRequest<NServiceCommand::EventReport>;
