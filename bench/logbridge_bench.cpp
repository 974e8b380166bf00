// The native-to-Java log bridge on the real JVM, per line handed to the recording NativeLogger stand-in: with the
// caller's environment, without one (the bridge asks the VM for the thread's environment), formatted, and from a
// native thread the bridge attached; against a direct JNI call of the same Java method with the class and
// method looked up once (what a caller that caches them pays). The ratio bridge / direct call is printed.
//
// Run from the release build: build/release/bin/logbridge_bench

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mediaindex/logbridge/NativeLogBridge.h"

namespace {

const char kLine[] = "Rastro::renderInOffScreen(): window level 2047/4096 applied to frame 1 of 4";

struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass logger = nullptr;
    jmethodID info = nullptr;
    jmethodID take = nullptr;

    bool Start() {
        std::string libjvm = std::string(QN_JAVA_HOME) + "/lib/server/libjvm.so";
        void* library = dlopen(libjvm.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!library) {
            std::fprintf(stderr, "cannot load %s: %s\n", libjvm.c_str(), dlerror());
            return false;
        }
        using Create = jint (*)(JavaVM**, void**, void*);
        auto create = reinterpret_cast<Create>(dlsym(library, "JNI_CreateJavaVM"));
        std::string classPath = std::string("-Djava.class.path=") + QN_BINARY_DIR + "/java/nativelogger_fixture.jar";
        JavaVMOption options[] = {{const_cast<char*>(classPath.c_str()), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = options;
        if (!create || create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            std::fprintf(stderr, "cannot create the Java VM\n");
            return false;
        }
        jclass local = env->FindClass("com/quorin/nativelogger/NativeLogger");
        if (!local) {
            env->ExceptionDescribe();
            return false;
        }
        logger = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        info = env->GetStaticMethodID(logger, "info", "(Ljava/lang/String;)V");
        take = env->GetStaticMethodID(logger, "take", "()Ljava/util/List;");
        return info && take;
    }

    // Forgets the lines recorded so far, so that the recording list stays small.
    void Forget(JNIEnv* on) {
        jobject lines = on->CallStaticObjectMethod(logger, take);
        if (lines)
            on->DeleteLocalRef(lines);
    }

    void Direct(JNIEnv* on, const char* text) {
        jstring message = on->NewStringUTF(text);
        on->CallStaticVoidMethod(logger, info, message);
        on->DeleteLocalRef(message);
    }
};

Jvm& TheJvm() {
    static Jvm jvm;
    static bool started = jvm.Start();
    if (!started) {
        std::fprintf(stderr, "no Java VM\n");
        std::exit(1);
    }
    return jvm;
}

// Runs the line function for each of count lines, forgetting the recorded lines now and then.
template <class Line>
void Lines(Jvm& jvm, JNIEnv* env, long count, Line line) {
    for (long i = 0; i < count; ++i) {
        line(i);
        if ((i & 8191) == 8191)
            jvm.Forget(env);
    }
    jvm.Forget(env);
}

void BM_DirectCall(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        Lines(jvm, jvm.env, 1000, [&](long) { jvm.Direct(jvm.env, kLine); });
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_LogWithEnvironment(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        Lines(jvm, jvm.env, 1000, [&](long) { LogInfo(kLine, jvm.env); });
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_LogWithoutEnvironment(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        Lines(jvm, jvm.env, 1000, [&](long) { LogInfo(kLine); });
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_LogFormatted(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        Lines(jvm, jvm.env, 1000, [&](long i) {
            LogFormatted(0, "Rastro::renderInOffScreen(): window level %d/%d applied to frame %ld of %s", 2047, 4096, i,
                         "4");
        });
    state.SetItemsProcessed(state.iterations() * 1000);
}

// 1000 lines from a native thread that the bridge attaches at its first line and detaches at its end.
void BM_LogFromNativeThread(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state) {
        std::thread([&] {
            for (long i = 0; i < 1000; ++i)
                LogInfo(kLine);
        }).join();
        jvm.Forget(jvm.env);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

BENCHMARK(BM_DirectCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogWithEnvironment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogWithoutEnvironment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogFormatted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogFromNativeThread)->Unit(benchmark::kMicrosecond);

// Nanoseconds per line: the median of five runs of 100000 lines.
template <class Line>
double PerLine(Jvm& jvm, Line line) {
    double times[5];
    for (double& t : times) {
        auto start = std::chrono::steady_clock::now();
        Lines(jvm, jvm.env, 100000, line);
        t = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 100000;
    }
    std::sort(times, times + 5);
    return times[2];
}

void PrintComparison() {
    Jvm& jvm = TheJvm();
    double direct = PerLine(jvm, [&](long) { jvm.Direct(jvm.env, kLine); });
    double withEnvironment = PerLine(jvm, [&](long) { LogInfo(kLine, jvm.env); });
    double withoutEnvironment = PerLine(jvm, [&](long) { LogInfo(kLine); });
    std::printf("\nper line: direct JNI call %.0f ns, bridge with environment %.0f ns (ratio %.2f), "
                "bridge without environment %.0f ns (ratio %.2f)\n",
                direct, withEnvironment, withEnvironment / direct, withoutEnvironment, withoutEnvironment / direct);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    return 0;
}
