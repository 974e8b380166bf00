/*
 * Connects Google Test's life cycle to one Java VM: the first call of env() creates it, a global
 * test environment destroys it after the last test, and the VM's messages pass through a hook into
 * a shared buffer. SetUp opens a JNI local frame and empties the buffer; TearDown turns a leftover
 * exception or a misuse message in the buffer into a test failure. The helpers in between report
 * failed Java calls as test failures and clear the exception, so a test can continue.
 */
#include "tests/support/JvmTest.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "tests/support/JavaVm.h"

#if defined(__SANITIZE_ADDRESS__)
// The Java VM handles SIGSEGV itself and keeps memory to the end by design (see cmake/QnJava.cmake).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    // AddressSanitizer's runtime looks this function up by name at start-up, hence the C linkage
    // and default visibility.
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}
#endif

namespace {

// Local references a test may hold at once in its frame.
constexpr jint kTestFrameCapacity = 512;

// What the VM wrote. Its threads may write until the VM is destroyed: never freed.
struct VmOutput {
    std::mutex lock;
    std::string text;
};
VmOutput& Output() {
    static VmOutput* const output = new VmOutput();
    return *output;
}

// Text is cut to 4095 characters, but the return value is the full formatted length, as vfprintf
// would give: a message of 5000 characters stores 4095 and returns 5000.
jint JNICALL RecordVmOutput(FILE*, const char* format, va_list arguments) {
    char text[4096];
    int written = std::vsnprintf(text, sizeof text, format, arguments);
    std::fputs(text, stderr);
    std::lock_guard<std::mutex> hold(Output().lock);
    Output().text += text;
    return written;
}

JavaVM* gVm = nullptr;

JNIEnv* StartVm() {
    // -Xcheck:jni is what makes the VM print the warnings that ReportsJniMisuse searches for;
    // without it TearDown would have little to find.
    return StartJavaVm(QN_JAVA_HOME,
                       {std::string("-Djava.class.path=") + QN_JVM_CLASS_PATH, "-Xcheck:jni", "-Xmx256m",
                        "-XX:+UseSerialGC", "-XX:TieredStopAtLevel=1", "-Djava.awt.headless=true"},
                       &gVm, &RecordVmOutput);
}

// Destroys the VM after the last test, before the program's own objects go: its threads end first.
class JvmEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        // Null when no test asked for the VM. The pointer cached in env() is not reset here, so
        // nothing may use it afterwards.
        if (gVm)
            gVm->DestroyJavaVM();
        gVm = nullptr;
    }
};

// Registered during static initialization, before main runs the tests. Google Test takes ownership
// of the object, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const kJvmEnvironment =
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment());

bool ReportsJniMisuse(const std::string& output) {
    return output.find("WARNING in native method") != std::string::npos ||
           output.find("WARNING: JNI") != std::string::npos ||
           output.find("FATAL ERROR in native method") != std::string::npos;
}

} // namespace

JNIEnv* JvmTest::env() {
    // The start is tried once: a failure is remembered as null and not repeated. A JNIEnv belongs
    // to the thread that obtained it, so the tests must run on the thread that made this first
    // call.
    static JNIEnv* const started = StartVm();
    return started;
}

void JvmTest::SetUp() {
    ASSERT_NE(env(), nullptr) << "the Java VM did not start";
    ASSERT_EQ(env()->PushLocalFrame(kTestFrameCapacity), JNI_OK);
    // Drops start-up messages and those of earlier tests, so TearDown judges this test alone. The
    // lock is needed because VM threads may be writing.
    std::lock_guard<std::mutex> hold(Output().lock);
    Output().text.clear();
}

void JvmTest::TearDown() {
    JNIEnv* vm = env();
    // Google Test calls TearDown even after a fatal failure in SetUp, so the VM can be absent
    // here.
    if (!vm)
        return;
    if (vm->ExceptionCheck()) {
        ADD_FAILURE() << "the test ends with a Java exception pending: " << takeException();
    }
    vm->PopLocalFrame(nullptr);
    // Read last, so that misuse reported while the exception was taken or the frame popped still
    // counts.
    std::string output = vmOutput();
    EXPECT_FALSE(ReportsJniMisuse(output)) << "the Java VM reports a JNI misuse:\n" << output;
}

jclass JvmTest::findClass(const char* name) {
    jclass found = env()->FindClass(name);
    if (!found)
        ADD_FAILURE() << "class " << name << " is missing: " << takeException();
    return found;
}

// The variadic arguments are read as the signature dictates, so their C types must match it, and
// the method must return an object.
jobject JvmTest::callStatic(const char* className, const char* method, const char* signature, ...) {
    jclass owner = findClass(className);
    if (!owner)
        return nullptr;
    jmethodID id = env()->GetStaticMethodID(owner, method, signature);
    if (!id) {
        ADD_FAILURE() << className << "." << method << signature << " is missing: " << takeException();
        return nullptr;
    }
    va_list arguments;
    va_start(arguments, signature);
    jobject result = env()->CallStaticObjectMethodV(owner, id, arguments);
    va_end(arguments);
    if (env()->ExceptionCheck()) {
        ADD_FAILURE() << className << "." << method << " threw " << takeException();
        return nullptr;
    }
    env()->DeleteLocalRef(owner);
    return result;
}

jstring JvmTest::newString(const char* modifiedUtf8) {
    return env()->NewStringUTF(modifiedUtf8);
}

std::u16string JvmTest::javaChars(jstring text) {
    if (!text)
        return std::u16string();
    jsize length = env()->GetStringLength(text);
    std::u16string chars(static_cast<std::size_t>(length), u'\0');
    // Copying UTF-16 units directly keeps embedded zeros and unpaired surrogates, and leaves
    // nothing to release. A character outside the basic plane gives two units.
    env()->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(chars.data()));
    return chars;
}

std::string JvmTest::takeException() {
    JNIEnv* vm = env();
    jthrowable thrown = vm->ExceptionOccurred();
    if (!thrown)
        return std::string();
    // Cleared before the calls below, which JNI does not allow while an exception is pending; the
    // local reference keeps the object reachable.
    vm->ExceptionClear();
    jclass thrownClass = vm->GetObjectClass(thrown);
    jclass classClass = vm->FindClass("java/lang/Class");
    jmethodID getName = vm->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(vm->CallObjectMethod(thrownClass, getName));
    std::string text = "(unnamed)";
    if (name && !vm->ExceptionCheck()) {
        const char* chars = vm->GetStringUTFChars(name, nullptr);
        text = chars;
        vm->ReleaseStringUTFChars(name, chars);
    }
    // getName may itself have thrown; that second exception must not leak into the test.
    vm->ExceptionClear();
    vm->DeleteLocalRef(name);
    vm->DeleteLocalRef(classClass);
    vm->DeleteLocalRef(thrownClass);
    vm->DeleteLocalRef(thrown);
    return text;
}

std::string JvmTest::takeThrown() {
    JNIEnv* vm = env();
    jthrowable thrown = vm->ExceptionOccurred();
    if (!thrown)
        return "";
    vm->ExceptionClear();
    jclass throwable = vm->FindClass("java/lang/Throwable");
    jmethodID toString = vm->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
    // This dispatches to the exception's own toString override, which can throw or return null;
    // the placeholder text then stands.
    auto text = static_cast<jstring>(vm->CallObjectMethod(thrown, toString));
    std::string message = "(no message)";
    if (vm->ExceptionCheck() || !text) {
        vm->ExceptionClear();
    } else {
        const char* chars = vm->GetStringUTFChars(text, nullptr);
        message = chars;
        vm->ReleaseStringUTFChars(text, chars);
        vm->DeleteLocalRef(text);
    }
    vm->DeleteLocalRef(throwable);
    vm->DeleteLocalRef(thrown);
    return message;
}

std::vector<JvmTest::LogLine> JvmTest::takeLogLines() {
    std::vector<LogLine> lines;
    JNIEnv* vm = env();
    jobject list = callStatic("com/quorin/nativelogger/NativeLogger", "take", "()Ljava/util/List;");
    if (!list)
        return lines;
    // Opened after the list was obtained, so popping this frame leaves the list reference valid;
    // it is deleted separately at the end.
    if (vm->PushLocalFrame(16) != JNI_OK)
        return lines;
    jclass listClass = vm->FindClass("java/util/List");
    jclass lineClass = vm->FindClass("com/quorin/nativelogger/NativeLogger$Line");
    jmethodID size = vm->GetMethodID(listClass, "size", "()I");
    jmethodID get = vm->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
    jmethodID level = vm->GetMethodID(lineClass, "level", "()Ljava/lang/String;");
    jmethodID text = vm->GetMethodID(lineClass, "text", "()Ljava/lang/String;");
    // A string result of a call on object, or "" when the call throws.
    auto text8 = [vm](jobject object, jmethodID method) {
        auto string = static_cast<jstring>(vm->CallObjectMethod(object, method));
        if (vm->ExceptionCheck() || !string)
            return std::string();
        const char* chars = vm->GetStringUTFChars(string, nullptr);
        std::string copy(chars ? chars : "");
        if (chars)
            vm->ReleaseStringUTFChars(string, chars);
        vm->DeleteLocalRef(string);
        return copy;
    };
    jint count = vm->CallIntMethod(list, size);
    // The exception check comes first because count means nothing if size() threw.
    for (jint i = 0; !vm->ExceptionCheck() && i < count; ++i) {
        jobject line = vm->CallObjectMethod(list, get, i);
        if (vm->ExceptionCheck())
            break;
        LogLine recorded;
        recorded.level = text8(line, level);
        recorded.text = text8(line, text);
        lines.push_back(recorded);
        // Keeps the frame within its 16 references however long the list is: at most two classes,
        // one line and one string are held at once.
        vm->DeleteLocalRef(line);
    }
    // Must precede the pop, since takeException creates local references of its own.
    if (vm->ExceptionCheck())
        ADD_FAILURE() << "reading the logged lines threw " << takeException();
    vm->PopLocalFrame(nullptr);
    vm->DeleteLocalRef(list);
    return lines;
}

std::string JvmTest::vmOutput() {
    std::lock_guard<std::mutex> hold(Output().lock);
    return Output().text;
}
