#pragma once

#include "platform/rw/RWCString.h"

// The message of the exceptions about an unknown type code: "Invalid type code: 0x<hex>", led by
// "\"<file>\", line <n>: " when a file name is given. Internal to the library.
RWCString TypeCodeMessage(unsigned long typeCode, const char* fileName, int line);
