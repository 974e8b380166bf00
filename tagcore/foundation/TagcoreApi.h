#pragma once

// Marks the classes and functions that libTagcore.so exports; everything else stays hidden.
#define TAGCORE_API __attribute__((visibility("default")))
// Marks a member of an exported class that stays inside the library (a helper its classes share).
#define TAGCORE_LOCAL __attribute__((visibility("hidden")))
