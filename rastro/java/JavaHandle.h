#pragma once

#include <jni.h>

#include <cstdint>

// A native object's address as the Java long that holds it, and back: all 64 bits, so that an object above
// 4 GiB comes back whole.
inline jlong toJavaHandle(const void* object) {
    return static_cast<jlong>(reinterpret_cast<std::uintptr_t>(object));
}

template <class T> T* fromJavaHandle(jlong handle) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(handle));
}

// A handle that Java keeps as two ints, the high half and the low half, joined again.
inline jlong joinJavaHandle(jint high, jint low) {
    return static_cast<jlong>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                              static_cast<std::uint32_t>(low));
}
