#pragma once

// Marks the functions that libPixkern.so exports; everything else stays hidden.
#define PIXKERN_API __attribute__((visibility("default")))
