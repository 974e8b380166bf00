#pragma once

// Marks the classes and functions that libRastro.so exports; everything else stays hidden.
#define RASTRO_API __attribute__((visibility("default")))
