// A stand-in for a Java VM library for the launcher's tests. It implements the invocation interface and
// the few environment functions the launcher calls, and behaves as its environment says:
//   QN_FAKEJVM_RECORD          file that receives what the VM was given ("option\t", "stack\t", "class\t",
//                              "arg\t", "detach\t", "destroy\t" lines)
//   QN_FAKEJVM_DEFAULT_OPTION  an option that JNI_GetDefaultJavaVMInitArgs names (e.g. -Xss1m)
//   QN_FAKEJVM_CREATE_RESULT   the result of JNI_CreateJavaVM (default 0)
//   QN_FAKEJVM_MAIN_THROWS     main ends with a pending exception
//   QN_FAKEJVM_DETACH_FAILS    DetachCurrentThread fails
// Its main writes "fake main ran" on standard output.
#include <jni.h>
#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int classToken;
int methodToken;
int arrayToken;
int throwableToken;
bool pendingException = false;
JNINativeInterface_ environmentFunctions{};
JNIEnv_ environment{};
JNIInvokeInterface_ vmFunctions{};
JavaVM_ virtualMachine{};
JavaVMOption defaultOption{};

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

void record(const std::string& key, const std::string& value) {
    const char* file = std::getenv("QN_FAKEJVM_RECORD");
    if (file == nullptr) {
        return;
    }
    if (std::FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s\t%s\n", key.c_str(), value.c_str());
        std::fclose(out);
    }
}

jclass JNICALL findClass(JNIEnv*, const char* name) {
    record("class", name);
    return reinterpret_cast<jclass>(&classToken);
}

jthrowable JNICALL exceptionOccurred(JNIEnv*) {
    return pendingException ? reinterpret_cast<jthrowable>(&throwableToken) : nullptr;
}

void JNICALL exceptionDescribe(JNIEnv*) {
    std::fputs("fake exception in main\n", stderr);
    pendingException = false;
}

void JNICALL exceptionClear(JNIEnv*) {
    pendingException = false;
}

void JNICALL deleteLocalRef(JNIEnv*, jobject) {
}

jmethodID JNICALL getStaticMethodId(JNIEnv*, jclass, const char* name, const char* signature) {
    record("method", std::string(name) + signature);
    return reinterpret_cast<jmethodID>(&methodToken);
}

jstring JNICALL newStringUtf(JNIEnv*, const char* text) {
    // The launcher hands each argument over right after making its string.
    static std::string last;
    last = text;
    return reinterpret_cast<jstring>(&last);
}

jobjectArray JNICALL newObjectArray(JNIEnv*, jsize length, jclass, jobject) {
    record("array", std::to_string(length));
    return reinterpret_cast<jobjectArray>(&arrayToken);
}

void JNICALL setObjectArrayElement(JNIEnv*, jobjectArray, jsize index, jobject value) {
    record("arg", std::to_string(index) + "=" + *reinterpret_cast<std::string*>(value));
}

void runMain() {
    std::fputs("fake main ran\n", stdout);
    std::fflush(stdout);
    pendingException = isSet("QN_FAKEJVM_MAIN_THROWS");
}

void JNICALL callStaticVoidMethod(JNIEnv*, jclass, jmethodID, ...) {
    runMain();
}

// The C++ interface reaches the variadic call through its va_list form.
void JNICALL callStaticVoidMethodV(JNIEnv*, jclass, jmethodID, va_list) {
    runMain();
}

jint JNICALL destroyJavaVm(JavaVM*) {
    record("destroy", "");
    return JNI_OK;
}

jint JNICALL detachCurrentThread(JavaVM*) {
    record("detach", "");
    return isSet("QN_FAKEJVM_DETACH_FAILS") ? JNI_ERR : JNI_OK;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* argument) {
    auto* args = static_cast<JavaVMInitArgs*>(argument);
    if (const char* option = std::getenv("QN_FAKEJVM_DEFAULT_OPTION")) {
        defaultOption.optionString = const_cast<char*>(option);
        args->nOptions = 1;
        args->options = &defaultOption;
    }
    return JNI_OK;
}

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* argument) {
    const auto* args = static_cast<JavaVMInitArgs*>(argument);
    for (jint i = 0; i < args->nOptions; ++i) {
        record("option", args->options[i].optionString);
    }
    pthread_attr_t attributes;
    std::size_t stack = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    }
    record("stack", std::to_string(stack));
    if (const char* path = std::getenv("PATH")) {
        record("path", path);
    }
    const char* result = std::getenv("QN_FAKEJVM_CREATE_RESULT");
    if (result != nullptr && std::atoi(result) < 0) {
        return std::atoi(result);
    }

    environmentFunctions.FindClass = findClass;
    environmentFunctions.ExceptionOccurred = exceptionOccurred;
    environmentFunctions.ExceptionDescribe = exceptionDescribe;
    environmentFunctions.ExceptionClear = exceptionClear;
    environmentFunctions.DeleteLocalRef = deleteLocalRef;
    environmentFunctions.GetStaticMethodID = getStaticMethodId;
    environmentFunctions.NewStringUTF = newStringUtf;
    environmentFunctions.NewObjectArray = newObjectArray;
    environmentFunctions.SetObjectArrayElement = setObjectArrayElement;
    environmentFunctions.CallStaticVoidMethod = callStaticVoidMethod;
    environmentFunctions.CallStaticVoidMethodV = callStaticVoidMethodV;
    environment.functions = &environmentFunctions;
    vmFunctions.DestroyJavaVM = destroyJavaVm;
    vmFunctions.DetachCurrentThread = detachCurrentThread;
    virtualMachine.functions = &vmFunctions;
    *vm = &virtualMachine;
    *env = &environment;
    return JNI_OK;
}
