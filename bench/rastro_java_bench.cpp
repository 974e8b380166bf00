// The renderer's reading of Java objects on a Java VM started in the program: a getter looked up by name on
// every call (as the presentation-state IOD conversion reads) against the same getter through the identifier
// cache (as the annotation conversion reads), a text getter by name, a rectangle through the cache, and one
// whole glass. The ratio by name / cached is printed.
//
// Run from the release build: build/release/bin/rastro_java_bench

#include <benchmark/benchmark.h>

#include <jni.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rastro/glass/QNHotlight.h"
#include "rastro/java/QNUtil.h"
#include "tests/support/JavaVm.h"

namespace {

// The VM and the Java objects shared by the benchmarks. A JNIEnv belongs to one thread, so
// everything here must run on the thread that called Start. The objects are kept as global
// references because they are used long after Start returns.
struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass lineClass = nullptr;
    jobject line = nullptr;
    jobject hotLight = nullptr;

    // Returns a local reference that the caller must delete; the class reference is released here.
    jobject Rectangle(int x, int y, int width, int height) {
        jclass rectangle = env->FindClass("java/awt/Rectangle");
        jobject made =
            env->NewObject(rectangle, env->GetMethodID(rectangle, "<init>", "(IIII)V"), x, y, width, height);
        env->DeleteLocalRef(rectangle);
        return made;
    }

    // Returns false when the VM does not start, a class is not found or a Java exception is
    // pending at the end.
    bool Start() {
        env =
            StartJavaVm(QN_JAVA_HOME,
                        {std::string("-Djava.class.path=") + QN_BINARY_DIR + "/java/QuorinViewer.jar"}, &vm);
        if (!env)
            return false;
        // Has to run before anything reads QNUtil::javaIDs(), as Cached and BM_RectangleCached do.
        QNUtil::cacheJavaIDs(env);
        lineClass = static_cast<jclass>(
            JavaGlobal(env, env->FindClass("com/quorin/renderer/presentation/LineAnnotation")));
        jclass hotLightClass = env->FindClass("com/quorin/renderer/presentation/HotLight");
        if (!lineClass || !hotLightClass || env->ExceptionCheck()) {
            env->ExceptionDescribe();
            return false;
        }
        line = JavaGlobal(env, env->NewObject(lineClass, env->GetMethodID(lineClass, "<init>", "()V")));
        // The fields are written directly through JNI, without setters, to give the line a
        // thickness, a label and a label box to be read.
        env->SetIntField(line, env->GetFieldID(lineClass, "thickness", "I"), 3);
        jstring label = env->NewStringUTF("12.5 mm");
        env->SetObjectField(line, env->GetFieldID(lineClass, "label", "Ljava/lang/String;"), label);
        env->DeleteLocalRef(label);
        jobject box = Rectangle(10, 20, 80, 16);
        env->SetObjectField(line, env->GetFieldID(lineClass, "labelBoundingBox", "Ljava/awt/Rectangle;"),
                            box);
        // Start is not called from Java, so no return to Java frees its local references; each is
        // deleted once the field holds the object.
        env->DeleteLocalRef(box);
        hotLight =
            JavaGlobal(env, env->NewObject(hotLightClass, env->GetMethodID(hotLightClass, "<init>", "()V")));
        box = Rectangle(100, 200, 300, 300);
        env->SetObjectField(hotLight, env->GetFieldID(hotLightClass, "maskArea", "Ljava/awt/Rectangle;"),
                            box);
        env->DeleteLocalRef(box);
        env->DeleteLocalRef(hotLightClass);
        return !env->ExceptionCheck();
    }
};

// JNI supports one VM per process, so the benchmarks and the final comparison share this instance.
Jvm& TheJvm() {
    return StartedOnce<Jvm>();
}

jint ByName(Jvm& jvm) {
    return QNUtil::callIntMethod(jvm.env, jvm.lineClass, jvm.line, "getThickness");
}

// The exception check is part of the measured cost: after a Java call that threw, the returned
// value means nothing, and 0 is given instead.
jint Cached(Jvm& jvm) {
    jint thickness = jvm.env->CallIntMethod(jvm.line, QNUtil::javaIDs().lineAnnotation.getThickness);
    return jvm.env->ExceptionCheck() ? 0 : thickness;
}

void BM_IntGetterByName(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        benchmark::DoNotOptimize(ByName(jvm));
}

void BM_IntGetterCached(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        benchmark::DoNotOptimize(Cached(jvm));
}

void BM_TextGetterByName(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        benchmark::DoNotOptimize(QNUtil::callStringMethod(jvm.env, jvm.lineClass, jvm.line, "getLabel"));
}

void BM_RectangleCached(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state) {
        // The getter takes one object argument. The cast makes the null a jobject, the type the
        // variadic call reads.
        jobject box = jvm.env->CallObjectMethod(
            jvm.line, QNUtil::javaIDs().lineAnnotation.getLabelBoundingBox, static_cast<jobject>(nullptr));
        jvm.env->ExceptionCheck();
        benchmark::DoNotOptimize(QNUtil::getRectangle(jvm.env, box));
        // Without this, every iteration would leave one more local reference in the table, as the
        // loop never returns to Java.
        jvm.env->DeleteLocalRef(box);
    }
}

// Reads the hot light whose mask area is 300 x 300 at (100, 200), with null as the last argument.
void BM_HotlightGlass(benchmark::State& state) {
    Jvm& jvm = TheJvm();
    for (auto _ : state)
        benchmark::DoNotOptimize(QNHotlight::getMaskGlass(jvm.env, jvm.hotLight, nullptr));
}

BENCHMARK(BM_IntGetterByName);
BENCHMARK(BM_IntGetterCached);
BENCHMARK(BM_TextGetterByName);
BENCHMARK(BM_RectangleCached);
BENCHMARK(BM_HotlightGlass);

// Nanoseconds per call by name and through the cache: the two take turns, 200000 calls each, nine rounds;
// the median round counts.
void PrintComparison() {
    Jvm& jvm = TheJvm();
    // Takes either getter, since both have the same signature. The clock is read only around the
    // whole loop, so its own cost is spread over all the calls: 10 ms for a round comes to 50 ns
    // per call.
    auto perCall = [&](auto call) {
        const int calls = 200000;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            benchmark::DoNotOptimize(call(jvm));
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               calls;
    };
    std::vector<double> byName, cached;
    // Alternating the two within a round lets JIT warm-up and machine drift fall on both.
    for (int round = 0; round < 9; ++round) {
        byName.push_back(perCall(ByName));
        cached.push_back(perCall(Cached));
    }
    std::sort(byName.begin(), byName.end());
    std::sort(cached.begin(), cached.end());
    // Index 4 of nine sorted rounds is the median, which a few slow rounds, such as those hit by
    // garbage collection, do not move.
    std::printf("\nint getter per call: by name %.0f ns, through the cache %.0f ns (ratio %.1f)\n", byName[4],
                cached[4], byName[4] / cached[4]);
}

} // namespace

int main(int argc, char** argv) {
    // Initialize removes the benchmark library's own flags from argc and argv, and must come
    // before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs whatever filter was given on the command line; if no benchmark was selected, the VM is
    // first started here.
    PrintComparison();
    return 0;
}
