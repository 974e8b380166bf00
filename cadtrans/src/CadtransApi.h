#pragma once

// Marks the classes and functions that libCadtrans.so exports; everything else stays hidden.
#define CADTRANS_API __attribute__((visibility("default")))
