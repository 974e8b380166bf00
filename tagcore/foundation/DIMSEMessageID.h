#pragma once

#include "tagcore/foundation/TagcoreApi.h"

// The identifier for the next outgoing DIMSE request of this process: 1 first, wrapping from 65535
// to 0. Safe to call from any thread.
TAGCORE_API unsigned short GetNextMessageID();
