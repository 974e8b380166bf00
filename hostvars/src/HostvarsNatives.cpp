// The natives of com.quorin.util.Hostvars: the environment of the viewer's own process. Java text
// reaches the environment as UTF-8 and comes back from it the same way (platform/os/HostText.h).

#include "com_quorin_util_Hostvars.h"

#include "platform/os/JniHostText.h"

#include <cstdlib>
#include <string>

extern "C" {

// "NAME=VALUE" sets NAME (the value may hold "=" itself), "NAME=" removes it. setenv keeps its own
// copies of the name and the value for as long as they are in the environment.
JNIEXPORT jint JNICALL Java_com_quorin_util_Hostvars_putEnv(JNIEnv* env, jclass, jstring assignment) {
    if (assignment == nullptr)
        return 0;
    try {
        const std::string text = HostStringOfJava(env, assignment);
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            return 0;
        const std::string name = text.substr(0, equals);
        if (equals + 1 == text.size())
            return unsetenv(name.c_str()) == 0 ? 0 : -1;
        return setenv(name.c_str(), text.c_str() + equals + 1, 1) == 0 ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

JNIEXPORT jstring JNICALL Java_com_quorin_util_Hostvars_getEnv(JNIEnv* env, jclass, jstring name) {
    if (name == nullptr)
        return nullptr;
    try {
        const std::string host = HostStringOfJava(env, name);
        // A name holding "=" would match the front of another variable's value.
        if (host.empty() || host.find('=') != std::string::npos)
            return nullptr;
        const char* value = std::getenv(host.c_str());
        return value ? JavaStringOfHost(env, value) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // extern "C"
