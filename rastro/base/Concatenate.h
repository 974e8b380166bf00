#pragma once

#include "platform/rw/RWCString.h"

// Joins the strings in order into a new string through a buffer of 1024 characters: the result holds at
// most 1023 characters, the rest is cut. A null string counts as empty. Used to build Java class paths
// and method signatures.
RWCString concatenate(const char* first, const char* second, const char* third);
RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth);
RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth);
RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth, const char* sixth);
RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth, const char* sixth, const char* seventh);
RWCString concatenate(const char* first, const char* second, const char* third, const char* fourth,
                      const char* fifth, const char* sixth, const char* seventh, const char* eighth,
                      const char* ninth);
