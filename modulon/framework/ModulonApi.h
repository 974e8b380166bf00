#pragma once

// Marks the classes and functions that libModulon.so exports; everything else stays hidden.
#define MODULON_API __attribute__((visibility("default")))
