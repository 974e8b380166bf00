#pragma once

#include <cstddef>

// Shared constants of the class library.

// "No position": returned by searches that find nothing.
#define RW_NPOS (static_cast<size_t>(-1))

// Room reserved by a collection built without an explicit size.
#define RWDEFAULT_CAPACITY (static_cast<size_t>(64))

// Bucket count of a hash collection built without an explicit one.
#define RWDEFAULT_BUCKETS (static_cast<size_t>(64))
