// The renderer's reading of a Java presentation state, on a Java VM started in the program: convert of a
// grey-scale state of n annotations of the common kinds (lines, angles, ROIs, texts, arrows, graphic objects,
// CAD markings) through a display mapping, as the renderer reads it on every window-level change, and the
// display values alone (no overlay interface). The states are made by the test fixture
// com.quorin.testing.presentation.PresentationStates.many(n).
//
// Run from the release build: build/release/bin/presentation_state_bench

#include <benchmark/benchmark.h>

#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "tests/support/JavaVm.h"

namespace {

struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass grayscale = nullptr;
    jclass states = nullptr;
    jobject display = nullptr;
    std::map<int, jobject> many;

    bool Start() {
        env = StartJavaVm(QN_JAVA_HOME,
                          {std::string("-Djava.class.path=") + QN_BINARY_DIR + "/java/QuorinViewer.jar:" +
                           QN_BINARY_DIR + "/java/presentation_state_fixture.jar"},
                          &vm);
        if (!env)
            return false;
        QNUtil::cacheJavaIDs(env);
        QNGrayscalePresentationState::cacheJavaIDs(env);
        grayscale = static_cast<jclass>(
            JavaGlobal(env, env->FindClass("com/quorin/renderer/presentation/GrayscalePresentationState")));
        states = static_cast<jclass>(
            JavaGlobal(env, env->FindClass("com/quorin/testing/presentation/PresentationStates")));
        if (!grayscale || !states || env->ExceptionCheck()) {
            env->ExceptionDescribe();
            return false;
        }
        display = JavaGlobal(env, env->CallStaticObjectMethod(
                                      states, env->GetStaticMethodID(states, "display",
                                                                     "()Lcom/quorin/testing/presentation/DisplayMapping;")));
        jmethodID make = env->GetStaticMethodID(states, "many", "(I)Lcom/quorin/renderer/presentation/GrayscalePresentationState;");
        for (int n : {0, 100, 1000, 5000})
            many[n] = JavaGlobal(env, env->CallStaticObjectMethod(states, make, n));
        return display && !env->ExceptionCheck();
    }

    // One conversion as the renderer makes it: a new state filled and dropped.
    int Convert(int n, bool withOverlay) {
        env->PushLocalFrame(16);
        int annotations = 0;
        {
            QNGrayscalePresentationState state;
            state.convert(env, grayscale, many[n], withOverlay ? display : nullptr);
            for (int c = 0; c < QNPresentationState::kCollectionCount; ++c)
                annotations += state.getAnnotationCollection(c)->getCount();
        }
        env->PopLocalFrame(nullptr);
        return annotations;
    }
};

Jvm& TheJvm() {
    return StartedOnce<Jvm>();
}

void BM_Convert(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    const int n = static_cast<int>(state.range(0));
    int annotations = 0;
    for (auto _ : state)
        annotations = jvm.Convert(n, true);
    state.counters["drawn"] = annotations;
    state.counters["java_annotations/s"] =
        benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ConvertWithoutOverlay(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        benchmark::DoNotOptimize(jvm.Convert(1000, false));
}

BENCHMARK(BM_Convert)->Arg(0)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithoutOverlay)->Unit(benchmark::kMicrosecond);

// The figure that matters: one convert of 1000 annotations, median of 31 after a warm-up.
void PrintFigure() {
    Jvm& jvm = TheJvm();
    for (int i = 0; i < 20; ++i)
        jvm.Convert(1000, true);
    std::vector<double> ms;
    int drawn = 0;
    for (int i = 0; i < 31; ++i) {
        auto start = std::chrono::steady_clock::now();
        drawn = jvm.Convert(1000, true);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("\nconvert of a state of 1000 Java annotations (%d drawn): median %.2f ms, %.1f us per annotation\n",
                drawn, ms[15], ms[15] * 1000.0 / 1000);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintFigure();
    return 0;
}
