// The renderer's Java road on the real JVM, as the viewer drives it (com.quorin.testing.renderer.RenderBench):
//   WindowChange: a 4096 x 5120 14-bit mammogram on a 1024 x 1280 canvas on screen, one window change as the
//     viewer makes it: setPresentationState, renderInOffScreen(..., 1), renderInCanvas on the event thread
//     (goal: 16 ms); counters give the three parts.
//   RenderRoad / Dcmp2pgm: the render road's full-resolution step (image and dcmpsmk state loaded through the
//     bridge, the state read into the viewer's objects, rendered at zoom 1 into memory) against dcmtk's
//     dcmp2pgm -p of the same files (a process: load and render into a PGM); the ratio is printed.
//
// Run from the release build: build/release/bin/render_java_bench. Without a display the program runs itself
// again under a virtual one (xvfb-run).

#include <benchmark/benchmark.h>

#include <jni.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "tests/support/JavaVm.h"

namespace {

constexpr int kRows = 5120, kColumns = 4096;
constexpr int kCanvasWidth = 1024, kCanvasHeight = 1280;

struct Road {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jclass bench = nullptr;
    std::string folder, image, state;
    double roadSeconds = 0, dcmtkSeconds = 0;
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
    double total = 0;
    for (auto _ : state) {
        const jlong nanos = CallLong("renderRoad", "(Ljava/lang/String;Ljava/lang/String;)J", image, ps);
        if (nanos < 0) {
            state.SkipWithError("the road failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(nanos) * 1e-9);
        total += static_cast<double>(nanos) * 1e-9;
    }
    gRoad.roadSeconds = total / static_cast<double>(state.iterations());
    gRoad.env->DeleteLocalRef(image);
    gRoad.env->DeleteLocalRef(ps);
}

void BM_Dcmp2pgm(benchmark::State& state) {
    double total = 0;
    const std::string command =
        "dcmp2pgm -p " + gRoad.state + " " + gRoad.image + " " + gRoad.folder + "/dcmp2pgm.pgm";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("dcmp2pgm failed");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    gRoad.dcmtkSeconds = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_WindowChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_RenderRoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Dcmp2pgm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
    if (gRoad.roadSeconds > 0 && gRoad.dcmtkSeconds > 0)
        std::printf("render road at full resolution: ours %.1f ms, dcmp2pgm -p %.1f ms, ratio %.2f (ours / dcmtk)\n",
                    gRoad.roadSeconds * 1e3, gRoad.dcmtkSeconds * 1e3, gRoad.roadSeconds / gRoad.dcmtkSeconds);
    CallVoid("close", "()V");
    std::string cleanup = "rm -rf " + gRoad.folder;
    std::system(cleanup.c_str());
    // AWT's threads would keep the VM: the process ends here.
    std::fflush(stdout);
    _exit(0);
}
