// Renders per second through the renderer's Java natives from eight Java threads
// (com.quorin.bench.RendererThreads): on one renderer that all eight share, calls serialised by the renderer's
// own lock, and on eight renderers, one per thread, which run side by side. Each picture is compared with the
// one a single thread renders; wrong or missing pictures are counted. A 2048 x 2560 mammogram rendered at
// 512 x 640, medians over interleaved rounds.
//
// Run from the release build: build/release/bin/renderer_threads_bench [seconds per round] [rounds].
// QN_BENCH_LIBRARY_PATH names another folder of the native libraries (the same libraries built from another
// revision) for a comparison.
#include <jni.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/JavaVm.h"

namespace {

constexpr int kRows = 2560, kColumns = 2048, kWidth = 512, kHeight = 640, kThreads = 8;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const char* libraries = std::getenv("QN_BENCH_LIBRARY_PATH");
    const std::string libraryPath = libraries ? libraries : std::string(QN_BINARY_DIR) + "/lib";
    const std::string classPath = std::string(QN_BINARY_DIR) + "/java/QuorinViewer.jar:" + QN_BINARY_DIR +
                                  "/java/renderable_support.jar:" + QN_BINARY_DIR + "/java/renderer_threads_java.jar";
    JavaVM* vm = nullptr;
    JNIEnv* env = StartJavaVm(QN_JAVA_HOME,
                              {"-Djava.class.path=" + classPath, "-Djava.library.path=" + libraryPath, "-Xmx2g"}, &vm);
    if (!env)
        return 1;
    jclass bench = env->FindClass("com/quorin/bench/RendererThreads");
    if (!JavaCallSucceeded(env) || !bench)
        return 1;
    char folder[] = "/tmp/renderer_threads_bench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string file = std::string(folder) + "/mammogram.dcm";
    jmethodID open = env->GetStaticMethodID(bench, "open", "(Ljava/lang/String;Ljava/lang/String;IIII)V");
    jmethodID run = env->GetStaticMethodID(bench, "run", "(IZD)[D");
    if (!JavaCallSucceeded(env))
        return 1;
    env->CallStaticVoidMethod(bench, open, env->NewStringUTF(QN_SOURCE_DIR "/data"), env->NewStringUTF(file.c_str()),
                              kRows, kColumns, kWidth, kHeight);
    if (!JavaCallSucceeded(env))
        return 1;
    std::printf("libraries: %s\n%d threads, %d x %d mammogram at %d x %d, %d rounds of %.1f s\n", libraryPath.c_str(),
                kThreads, kColumns, kRows, kWidth, kHeight, rounds, seconds);
    const bool separateOnly = std::getenv("QN_BENCH_SEPARATE_ONLY") != nullptr;
    std::vector<double> separate, shared, single, separateCpu, sharedCpu, singleCpu;
    double wrong = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 3; ++kind) {
            if (separateOnly && kind != 0)
                continue;
            const int threads = kind == 2 ? 1 : kThreads;
            auto result = static_cast<jdoubleArray>(
                env->CallStaticObjectMethod(bench, run, threads, kind == 1 ? JNI_TRUE : JNI_FALSE, seconds));
            if (!JavaCallSucceeded(env) || !result)
                return 1;
            double values[3] = {0, 0, 0};
            env->GetDoubleArrayRegion(result, 0, 3, values);
            env->DeleteLocalRef(result);
            (kind == 0 ? separate : kind == 1 ? shared : single).push_back(values[0]);
            (kind == 0 ? separateCpu : kind == 1 ? sharedCpu : singleCpu).push_back(values[2]);
            wrong += values[1];
        }
    }
    std::printf("renders/s, eight separate renderers: %.0f (processor time %.0f us a render)\n", Median(separate),
                Median(separateCpu));
    if (!separateOnly) {
        std::printf("renders/s, one renderer shared by eight threads: %.0f (processor time %.0f us a render)\n",
                    Median(shared), Median(sharedCpu));
        std::printf("renders/s, one renderer, one thread: %.0f (processor time %.0f us a render)\n", Median(single),
                    Median(singleCpu));
    }
    std::printf("wrong or missing pictures: %.0f\n", wrong);
    std::string remove = std::string("rm -rf ") + folder;
    return std::system(remove.c_str()) == 0 && wrong == 0 ? 0 : 1;
}
