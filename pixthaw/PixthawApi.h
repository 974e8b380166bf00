#pragma once

// Marks what libPixthaw.so exports; everything else stays hidden.
#define PIXTHAW_API __attribute__((visibility("default")))
