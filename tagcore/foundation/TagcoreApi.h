#pragma once

// Marks the classes and functions that libTagcore.so exports; everything else stays hidden.
#define TAGCORE_API __attribute__((visibility("default")))
