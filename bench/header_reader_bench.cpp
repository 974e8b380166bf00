// The header reader between Java streams on the real JVM: the header of a 40 MB image (4096 x 5120, 16 bits,
// explicit VR little endian), and the whole file copied through both stream adapters (no stop tag), against
// Java's own InputStream.transferTo of the same bytes in the same run.
//
// Run from the release build: build/release/bin/header_reader_bench

#include <benchmark/benchmark.h>

#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/JavaVm.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The low byte goes first and bits above 16 are dropped, so 0x7FE0 is stored as E0 7F.
void Put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(Bytes& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Writes the short explicit VR form: tag, two VR letters, 16-bit length, value. The padded value
// must stay under 65536 bytes, because Put16 would cut a larger length.
void Element(Bytes& out, unsigned group, unsigned element, const char* vr, const std::string& value) {
    std::string padded = value;
    // DICOM values have an even length. The 25-character SOP class below gets a NUL and is stored
    // as 26 bytes, while the 15-character patient name gets a space.
    if (padded.size() % 2)
        padded.push_back(std::strcmp(vr, "UI") == 0 ? '\0' : ' ');
    Put16(out, group);
    Put16(out, element);
    out.push_back(static_cast<unsigned char>(vr[0]));
    out.push_back(static_cast<unsigned char>(vr[1]));
    Put16(out, static_cast<unsigned>(padded.size()));
    out.insert(out.end(), padded.begin(), padded.end());
}
// The value is a binary number of fixed length 2, so it needs no padding.
void ElementUS(Bytes& out, unsigned group, unsigned element, unsigned value) {
    Put16(out, group);
    Put16(out, element);
    out.push_back('U');
    out.push_back('S');
    Put16(out, 2);
    Put16(out, value);
}

// The group 0002 elements are built in a buffer of their own because their total length has to be
// written ahead of them.
Bytes MakeImage(unsigned rows, unsigned columns) {
    const char* sc = "1.2.840.10008.5.1.4.1.1.7";
    Bytes group;
    Put16(group, 0x0002);
    Put16(group, 0x0001);
    // OB takes two reserved zero bytes and a 32-bit length, a layout Element cannot write. The
    // same holds for OW at the pixel data.
    group.insert(group.end(), {'O', 'B', 0, 0});
    Put32(group, 2);
    group.insert(group.end(), {0, 1});
    Element(group, 0x0002, 0x0002, "UI", sc);
    Element(group, 0x0002, 0x0003, "UI", "1.2.3.4.5.6.7");
    Element(group, 0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    Element(group, 0x0002, 0x0012, "UI", "1.2.3.4.5.6.8");
    Bytes file;
    // The extra 4096 bytes cover everything ahead of the pixels, so the later resize does not move
    // the buffer.
    file.reserve(static_cast<size_t>(rows) * columns * 2 + 4096);
    file.assign(128, 0);
    for (char c : {'D', 'I', 'C', 'M'})
        file.push_back(static_cast<unsigned char>(c));
    // The group length counts the bytes after this element up to the end of group 0002, here 14 +
    // 34 + 22 + 28 + 22 = 120.
    Put16(file, 0x0002);
    Put16(file, 0x0000);
    file.insert(file.end(), {'U', 'L'});
    Put16(file, 4);
    Put32(file, static_cast<unsigned>(group.size()));
    file.insert(file.end(), group.begin(), group.end());
    // Tags must ascend through the data set, with the pixel data last, so that a stop at 7FE0,0010
    // leaves the whole header before it.
    Element(file, 0x0008, 0x0016, "UI", sc);
    Element(file, 0x0008, 0x0018, "UI", "1.2.3.4.5.6.7");
    Element(file, 0x0008, 0x0060, "CS", "MG");
    Element(file, 0x0010, 0x0010, "PN", "Bench^Mammogram");
    ElementUS(file, 0x0028, 0x0002, 1);
    Element(file, 0x0028, 0x0004, "CS", "MONOCHROME2");
    ElementUS(file, 0x0028, 0x0010, rows);
    ElementUS(file, 0x0028, 0x0011, columns);
    ElementUS(file, 0x0028, 0x0100, 16);
    ElementUS(file, 0x0028, 0x0101, 12);
    ElementUS(file, 0x0028, 0x0102, 11);
    ElementUS(file, 0x0028, 0x0103, 0);
    // 4096 x 5120 x 2 gives 41943040, which fits the 32-bit length field.
    unsigned length = rows * columns * 2;
    Put16(file, 0x7FE0);
    Put16(file, 0x0010);
    file.insert(file.end(), {'O', 'W', 0, 0});
    Put32(file, length);
    size_t at = file.size();
    file.resize(at + length);
    // The multiple of 7 repeats every 256 bytes and the shift adds one every 8192 bytes, so
    // neighbouring blocks differ: byte 1 is 7, byte 8192 is 1.
    for (size_t i = 0; i < length; ++i)
        file[at + i] = static_cast<unsigned char>(i * 7 + (i >> 13));
    return file;
}

struct Jvm {
    JavaVM* vm = nullptr;
    // A JNIEnv belongs to one thread, so the copies must run on the thread that called Start.
    JNIEnv* env = nullptr;
    jclass reader = nullptr;
    jmethodID readHeader = nullptr;
    jclass inputClass = nullptr;
    jmethodID inputNew = nullptr;
    jmethodID transferTo = nullptr;
    jclass outputClass = nullptr;
    jmethodID outputNew = nullptr;
    jmethodID outputSize = nullptr;
    jbyteArray image = nullptr;
    jbyteArray buffer = nullptr;
    size_t imageLength = 0;

    // Must return true before Copy or JavaCopy is called, since both use the method IDs and arrays
    // set here without checking them.
    bool Start() {
        env = StartJavaVm(QN_JAVA_HOME,
                         {std::string("-Djava.class.path=") + QN_BINARY_DIR + "/java/QuorinViewer.jar",
                          std::string("-Djava.library.path=") + QN_BINARY_DIR + "/lib", "-Xmx2g"},
                         &vm);
        if (!env)
            return false;
        reader = static_cast<jclass>(JavaGlobal(env, env->FindClass("com/quorin/dicomproxy/DICOMHeaderReader")));
        inputClass = static_cast<jclass>(JavaGlobal(env, env->FindClass("java/io/ByteArrayInputStream")));
        outputClass = static_cast<jclass>(JavaGlobal(env, env->FindClass("java/io/ByteArrayOutputStream")));
        // The method lookups below need valid classes, so a missing one ends the start here with
        // its Java exception printed.
        if (!reader || !inputClass || !outputClass) {
            env->ExceptionDescribe();
            return false;
        }
        // The descriptor has to match the Java declaration exactly, or the lookup gives null and
        // Start fails at its last line.
        readHeader = env->GetStaticMethodID(reader, "nativeReadDICOMHeader",
                                            "(Ljava/io/InputStream;[BIILjava/io/OutputStream;Z)V");
        inputNew = env->GetMethodID(inputClass, "<init>", "([B)V");
        transferTo = env->GetMethodID(inputClass, "transferTo", "(Ljava/io/OutputStream;)J");
        outputNew = env->GetMethodID(outputClass, "<init>", "(I)V");
        outputSize = env->GetMethodID(outputClass, "size", "()I");
        Bytes file = MakeImage(4096, 5120);
        imageLength = file.size();
        image = static_cast<jbyteArray>(JavaGlobal(env, env->NewByteArray(static_cast<jsize>(file.size()))));
        // The bytes are copied into the Java array, so the vector may be freed when Start returns.
        env->SetByteArrayRegion(image, 0, static_cast<jsize>(file.size()),
                                reinterpret_cast<const jbyte*>(file.data()));
        // One buffer serves every Copy, which keeps its allocation out of the timings.
        buffer = static_cast<jbyteArray>(JavaGlobal(env, env->NewByteArray(65536)));
        return readHeader && inputNew && transferTo && outputNew && outputSize && !env->ExceptionCheck();
    }

    // The bytes written to the destination, or -1 after a Java exception.
    long Copy(int stopGroup, int stopElement) {
        // A new stream starts at the first byte; a reused one would already be at its end after
        // the first pass.
        jobject source = env->NewObject(inputClass, inputNew, image);
        // The destination is sized up front so that growing it does not distort the timing. With a
        // stop tag 4096 is ample, as the image has only 444 bytes before its pixel data element.
        jobject destination = env->NewObject(outputClass, outputNew,
                                             static_cast<jint>(stopGroup > 0 ? 4096 : imageLength + 4096));
        env->CallStaticVoidMethod(reader, readHeader, source, buffer, stopGroup, stopElement, destination,
                                  JNI_FALSE);
        // JNI forbids ordinary calls while an exception is pending, so the size is asked for only
        // when there is none. The second check also catches an exception from size itself.
        long size = env->ExceptionCheck() ? -1 : env->CallIntMethod(destination, outputSize);
        if (env->ExceptionCheck()) {
            env->ExceptionDescribe();
            size = -1;
        }
        // The loop never returns to Java, so local references would pile up and keep each
        // destination of about 42 MB alive.
        env->DeleteLocalRef(source);
        env->DeleteLocalRef(destination);
        return size;
    }

    // Uses the same source array and destination size as a whole-file Copy, so both sides pay the
    // same setup cost.
    long JavaCopy() {
        jobject source = env->NewObject(inputClass, inputNew, image);
        jobject destination = env->NewObject(outputClass, outputNew, static_cast<jint>(imageLength + 4096));
        long size = static_cast<long>(env->CallLongMethod(source, transferTo, destination));
        env->DeleteLocalRef(source);
        env->DeleteLocalRef(destination);
        return size;
    }
};

// The first caller starts the VM, ahead of its timed loop, and later benchmarks share it. The
// object is never deleted, and a failed start ends the process before any benchmark can use it.
Jvm* TheJvm() {
    static Jvm* jvm = [] {
        auto* made = new Jvm();
        if (!made->Start()) {
            std::fprintf(stderr, "the Java side is not available\n");
            std::exit(1);
        }
        return made;
    }();
    return jvm;
}

void BM_HeaderOfALargeImage(benchmark::State& state) {
    Jvm* jvm = TheJvm();
    for (auto _ : state) {
        // The stop tag is the pixel data element; both 0 bytes and the -1 of a Java exception
        // count as failure.
        long written = jvm->Copy(0x7FE0, 0x0010);
        if (written <= 0)
            state.SkipWithError("the header was not read");
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_HeaderOfALargeImage)->Unit(benchmark::kMicrosecond);

void BM_WholeFileThroughTheAdapters(benchmark::State& state) {
    Jvm* jvm = TheJvm();
    for (auto _ : state) {
        // Negative stop values mean no stop tag, and also make Copy choose the large destination.
        long written = jvm->Copy(-1, -1);
        if (written < static_cast<long>(jvm->imageLength))
            state.SkipWithError("the file was not copied whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(jvm->imageLength));
}
BENCHMARK(BM_WholeFileThroughTheAdapters)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WholeFileJavaTransferTo(benchmark::State& state) {
    Jvm* jvm = TheJvm();
    for (auto _ : state) {
        long written = jvm->JavaCopy();
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(jvm->imageLength));
}
BENCHMARK(BM_WholeFileJavaTransferTo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

// The ratio of the copy through the adapters to Java's own copy, printed after the runs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Keeps the times of the two whole-file benchmarks as they are reported; a later matching run
    // replaces an earlier one.
    struct Ratio : benchmark::ConsoleReporter {
        double adapters = 0, java = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs) {
                // Searches for part of the name because the full one carries suffixes such as the
                // minimum time.
                if (run.benchmark_name().find("WholeFileThroughTheAdapters") != std::string::npos)
                    adapters = run.GetAdjustedRealTime();
                if (run.benchmark_name().find("WholeFileJavaTransferTo") != std::string::npos)
                    java = run.GetAdjustedRealTime();
            }
            // The base class still prints the usual table.
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A time stays 0 when a filter leaves its benchmark out, and then no ratio is printed. Both
    // are in milliseconds, so 30 against 15 prints 2.00, the adapters taking twice as long.
    if (reporter.adapters > 0 && reporter.java > 0)
        std::printf("whole-file copy through the adapters / Java transferTo: %.2f\n",
                    reporter.adapters / reporter.java);
    benchmark::Shutdown();
    return 0;
}
