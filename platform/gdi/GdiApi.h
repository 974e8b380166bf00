#pragma once

// Marks the functions and classes that libGdiraster.so exports; everything else stays hidden.
#define GDI_API __attribute__((visibility("default")))
