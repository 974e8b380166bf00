#pragma once

// Host strings to and from Java strings through HostText, for JNI libraries (header only: the JNI
// headers come with the library that includes it).

#include "platform/os/HostText.h"

#include <jni.h>

#include <string>
#include <string_view>

// A Java string of the host string; null when the VM cannot make one (the VM's exception is cleared).
inline jstring JavaStringOfHost(JNIEnv* env, std::string_view host) {
    const std::u16string units = HostText::toUtf16(host);
    static const jchar kNone = 0;
    jstring result = env->NewString(units.empty() ? &kNone : reinterpret_cast<const jchar*>(units.data()),
                                    static_cast<jsize>(units.size()));
    if (result == nullptr)
        env->ExceptionClear();
    return result;
}

// The host string of a Java string that is not null.
inline std::string HostStringOfJava(JNIEnv* env, jstring text) {
    std::u16string units(static_cast<std::size_t>(env->GetStringLength(text)), u'\0');
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return HostText::toHost(units);
}
