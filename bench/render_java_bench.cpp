// The renderer's Java road on the real JVM, as the viewer drives it (com.quorin.testing.renderer.RenderBench):
//   WindowChange: a 4096 x 5120 14-bit mammogram on a 1024 x 1280 canvas on screen, one window change as the
//     viewer makes it: setPresentationState, renderInOffScreen(..., 1), renderInCanvas on the event thread
//     (goal: 16 ms); counters give the three parts.
//   RenderRoad: the render road's full-resolution step in this warm JVM (image and dcmpsmk state loaded through
//     the bridge, the state read into the viewer's objects, a new window centre each time, rendered at zoom 1
//     into memory, no file written): an in-process figure, with no dcmtk peer.
// Then the same road as a user runs it, whole process against whole process: RenderBench's main started fresh
// in a JVM of its own (load, render at zoom 1, write the 8-bit PGM) against dcmtk's dcmp2pgm -p of the same
// files writing its PGM, the runs interleaved, each round with a state of its own (a new window centre); the
// medians of time and peak resident size are printed with their ratios.
//
// Run from the release build: build/release/bin/render_java_bench. Without a display the program runs itself
// again under a virtual one (xvfb-run).

#include <benchmark/benchmark.h>

#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchProcess.h"
#include "tests/support/JavaVm.h"

namespace {

constexpr int kRows = 5120, kColumns = 4096;
constexpr int kCanvasWidth = 1024, kCanvasHeight = 1280;

struct Road {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass bench = nullptr;
    std::string folder, image, state;
};
Road gRoad;

bool Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        return false;
    }
    return true;
}


jlong CallLong(const char* method, const char* signature, ...) {
    JNIEnv* env = gRoad.env;
    jmethodID id = env->GetStaticMethodID(gRoad.bench, method, signature);
    va_list arguments;
    va_start(arguments, signature);
    const jlong value = id ? env->CallStaticLongMethodV(gRoad.bench, id, arguments) : -1;
    va_end(arguments);
    return JavaCallSucceeded(env) ? value : -1;
}

bool CallVoid(const char* method, const char* signature, ...) {
    JNIEnv* env = gRoad.env;
    jmethodID id = env->GetStaticMethodID(gRoad.bench, method, signature);
    if (!id)
        return JavaCallSucceeded(env) && false;
    va_list arguments;
    va_start(arguments, signature);
    env->CallStaticVoidMethodV(gRoad.bench, id, arguments);
    va_end(arguments);
    return JavaCallSucceeded(env);
}

bool Prepare() {
    char pattern[] = "/tmp/render_java_bench.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    gRoad.folder = pattern;
    gRoad.image = gRoad.folder + "/mammogram.dcm";
    gRoad.state = gRoad.folder + "/state.dcm";
    const std::string classPath = std::string(QN_BINARY_DIR) + "/java/QuorinViewer.jar:" + QN_BINARY_DIR +
                                  "/java/renderable_support.jar";
    gRoad.env = StartJavaVm(QN_JAVA_HOME,
                            {"-Djava.class.path=" + classPath, std::string("-Djava.library.path=") + QN_BINARY_DIR + "/lib",
                             "-Djava.awt.headless=false", "-Xmx2g"},
                            &gRoad.vm);
    if (!gRoad.env)
        return false;
    jclass local = gRoad.env->FindClass("com/quorin/testing/renderer/RenderBench");
    if (!JavaCallSucceeded(gRoad.env) || !local)
        return false;
    gRoad.bench = static_cast<jclass>(gRoad.env->NewGlobalRef(local));
    jstring image = gRoad.env->NewStringUTF(gRoad.image.c_str());
    jstring data = gRoad.env->NewStringUTF(QN_SOURCE_DIR "/data");
    if (!CallVoid("writeMammogram", "(Ljava/lang/String;II)V", image, kRows, kColumns) ||
        !CallVoid("configure", "(Ljava/lang/String;)V", data))
        return false;
    // The state: dcmpsmk with the image's window, then a quarter turn, a flip and a text as the road has.
    const std::string item = "(0070,0001)[0].(0070,0008)[0].";
    if (!Run("dcmpsmk +Vw " + gRoad.image + " " + gRoad.state) ||
        !Run("dcmodify -nb -i '(0070,0042)=90' -i '(0070,0041)=Y' -i '(0070,0060)[0].(0070,0002)=ROAD' "
             "-i '(0070,0060)[0].(0070,0062)=1' -i '(0070,0001)[0].(0070,0002)=ROAD' -i '" + item +
             "(0070,0003)=PIXEL' -i '" + item + "(0070,0006)=RENDER ROAD' -i '" + item + "(0070,0010)=40\\40' -i '" +
             item + "(0070,0011)=600\\120' -i '" + item + "(0070,0012)=LEFT' " + gRoad.state))
        return false;
    return CallVoid("open", "(Ljava/lang/String;II)V", image, kCanvasWidth, kCanvasHeight);
}

void BM_WindowChange(benchmark::State& state) {
    double parts[3] = {0, 0, 0};
    int step = 1;
    for (auto _ : state) {
        const jlong nanos = CallLong("windowChange", "(I)J", step++);
        if (nanos < 0) {
            state.SkipWithError("the window change failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(nanos) * 1e-9);
        jmethodID splits = gRoad.env->GetStaticMethodID(gRoad.bench, "splits", "()[J");
        auto array = static_cast<jlongArray>(gRoad.env->CallStaticObjectMethod(gRoad.bench, splits));
        jlong values[3] = {0, 0, 0};
        if (array) {
            gRoad.env->GetLongArrayRegion(array, 0, 3, values);
            gRoad.env->DeleteLocalRef(array);
        }
        for (int i = 0; i < 3; ++i)
            parts[i] += static_cast<double>(values[i]) * 1e-6;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["state_ms"] = parts[0] / n;
    state.counters["offscreen_ms"] = parts[1] / n;
    state.counters["canvas_ms"] = parts[2] / n;
}

void BM_RenderRoad(benchmark::State& state) {
    jstring image = gRoad.env->NewStringUTF(gRoad.image.c_str());
    jstring ps = gRoad.env->NewStringUTF(gRoad.state.c_str());
    int step = 1;
    for (auto _ : state) {
        const jlong nanos =
            CallLong("renderRoad", "(Ljava/lang/String;Ljava/lang/String;I)J", image, ps, static_cast<jint>(step++));
        if (nanos < 0) {
            state.SkipWithError("the road failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(nanos) * 1e-9);
    }
    gRoad.env->DeleteLocalRef(image);
    gRoad.env->DeleteLocalRef(ps);
}

BENCHMARK(BM_WindowChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_RenderRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The road's full-resolution render as a program against dcmp2pgm -p, whole process against whole process;
// every round's state has a window centre of its own.
void CompareWithDcmp2pgm() {
    constexpr int kRounds = 7;
    std::vector<std::string> states;
    for (int round = 0; round < kRounds; ++round) {
        const std::string state = gRoad.folder + "/state-" + std::to_string(round) + ".dcm";
        if (!Run("cp " + gRoad.state + " " + state + " && dcmodify -nb -m '(0028,3110)[0].(0028,1050)=" +
                 std::to_string(7000 + round) + "' " + state))
            return;
        states.push_back(state);
    }
    const std::string classPath = std::string(QN_BINARY_DIR) + "/java/QuorinViewer.jar:" + QN_BINARY_DIR +
                                  "/java/renderable_support.jar";
    const ProgramPair pair = ComparePrograms(kRounds, [&](int round) {
        return std::make_pair(
            std::vector<std::string>{QN_JAVA_HOME "/bin/java", "-cp", classPath,
                                     std::string("-Djava.library.path=") + QN_BINARY_DIR + "/lib",
                                     "-Djava.awt.headless=true", "com.quorin.testing.renderer.RenderBench",
                                     QN_SOURCE_DIR "/data", gRoad.image, states[round], gRoad.folder + "/ours.pgm"},
            std::vector<std::string>{"dcmp2pgm", "-p", states[round], gRoad.image, gRoad.folder + "/dcmp2pgm.pgm"});
    });
    if (!pair.succeeded)
        return;
    std::printf("Render road at full resolution (%d x %d, quarter turn, flip, text), whole processes, medians of %d "
                "interleaved runs, a new window centre each round:\n",
                kColumns, kRows, kRounds);
    PrintProgramPair("load, render, PGM", "java RenderBench", "dcmp2pgm -p", pair);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        // Run again under a virtual display.
        std::vector<char*> command = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                      const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1400x24")};
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp("xvfb-run", command.data());
        std::perror("render_java_bench: xvfb-run");
        return 1;
    }
    if (!Prepare()) {
        std::fprintf(stderr, "render_java_bench: the set-up failed\n");
        return 1;
    }
    if (!RunBenchmarks(argc, argv))
        return 1;
    std::printf("BM_WindowChange and BM_RenderRoad are in process (a warm JVM, no file written): no dcmtk peer.\n");
    CompareWithDcmp2pgm();
    CallVoid("close", "()V");
    std::string cleanup = "rm -rf " + gRoad.folder;
    std::system(cleanup.c_str());
    // AWT's threads would keep the VM: the process ends here.
    std::fflush(stdout);
    _exit(0);
}
