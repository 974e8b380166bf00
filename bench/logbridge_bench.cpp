// The native-to-Java log bridge on the real JVM, per line handed to the recording NativeLogger stand-in: with the
// caller's environment, without one (the bridge asks the VM for the thread's environment), formatted, and from a
// native thread the bridge attached; against a direct JNI call of the same Java method with the class and
// method looked up once (what a caller that caches them pays). The ratio bridge / direct call is printed.
//
// Run from the release build: build/release/bin/logbridge_bench

#include <benchmark/benchmark.h>

#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "mediaindex/logbridge/NativeLogBridge.h"
#include "tests/support/JavaVm.h"

namespace {

const char kLine[] = "Rastro::renderInOffScreen(): window level 2047/4096 applied to frame 1 of 4";

struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass logger = nullptr;
    jmethodID info = nullptr;
    jmethodID take = nullptr;

    bool Start() {
        env = StartJavaVm(QN_JAVA_HOME,
                         {std::string("-Djava.class.path=") + QN_BINARY_DIR + "/java/nativelogger_fixture.jar"}, &vm);
        if (!env)
            return false;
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

Jvm& TheJvm() { return StartedOnce<Jvm>(); }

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

// Nanoseconds per line of each variant: the variants take turns, 50000 lines each, nine rounds; the median
// round counts.
void PrintComparison() {
    Jvm& jvm = TheJvm();
    const char* names[] = {"direct JNI call", "bridge with environment", "bridge without environment"};
    auto run = [&](int variant, long i) {
        if (variant == 0)
            jvm.Direct(jvm.env, kLine);
        else if (variant == 1)
            LogInfo(kLine, jvm.env);
        else
            LogInfo(kLine);
        (void)i;
    };
    // Warm up: the Java side is compiled before anything is timed.
    for (int variant = 0; variant < 3; ++variant)
        Lines(jvm, jvm.env, 100000, [&](long i) { run(variant, i); });
    std::vector<double> times[3];
    for (int round = 0; round < 9; ++round)
        for (int variant = 0; variant < 3; ++variant) {
            auto start = std::chrono::steady_clock::now();
            Lines(jvm, jvm.env, 50000, [&](long i) { run(variant, i); });
            times[variant].push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 50000);
        }
    double median[3];
    for (int variant = 0; variant < 3; ++variant) {
        std::sort(times[variant].begin(), times[variant].end());
        median[variant] = times[variant][times[variant].size() / 2];
    }
    std::printf("\nper line: %s %.0f ns, %s %.0f ns (ratio %.2f), %s %.0f ns (ratio %.2f)\n", names[0], median[0],
                names[1], median[1], median[1] / median[0], names[2], median[2], median[2] / median[0]);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintComparison();
    return 0;
}
