// The cost of checking a handle that comes back from Java against the handles the bridge gave out
// (HandleRegistry::Has): one hash lookup under a lock, with 10 to 100 000 live handles, from one thread and
// from eight at once; beside it the same lookup in a bare std::unordered_map, without the lock, for scale.
//
// And what a Java call pays for it: the bridge's getters called in process as the Java VM calls them (the
// natives of libTagbridge.so with a thread's JNI environment) on a live data object and on a live element
// of it, from one thread and from eight on the same object, beside the toolkit's own getter without any
// handle (the work of the call without the bridge); the renderer's natives (libRastro.so) on a thumbnail
// renderer showing pydicom's CT_small.dcm, decoded by the decoding library's native (libPixthaw.so): a render
// (a 48 x 48 thumbnail, made anew or handed out again) and a window query.
//
// And the leak check of what a renderer holds: rounds of a data object made and loaded, its frame decoded, a
// renderer made with the two, a render and the renderer deleted, the data object and the record freed by Java
// after the render (argument 0) or right after the renderer is made (1: the renderer then holds them until it
// goes). 20 000 rounds; resident_growth_KiB is the resident memory after the last round less that after the
// first 1 000, handles_left the handles registered then less before.
//
// Run from the release build: build/release/bin/handle_registry_bench
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMain.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/HandleRegistry.h"
#include "tagcore/toolkit/TCKInitializer.h"
#include "tests/support/JavaVm.h"

namespace {

// Live handles (addresses of objects kept for the run) registered as data sets.
struct Handles {
    explicit Handles(int count) : objects(static_cast<std::size_t>(count)) {
        for (auto& object : objects) {
            object = std::make_unique<long>(0);
            HandleRegistry::Add(object.get(), HandleRegistry::DataObject);
        }
    }
    ~Handles() {
        for (auto& object : objects)
            HandleRegistry::Remove(object.get());
    }
    std::vector<std::unique_ptr<long>> objects;
};

void BM_HandleCheck(benchmark::State& state) {
    static std::unique_ptr<Handles> handles;
    if (state.thread_index() == 0)
        handles = std::make_unique<Handles>(static_cast<int>(state.range(0)));
    std::size_t at = static_cast<std::size_t>(state.thread_index()) * 7919;
    std::size_t live = 0;
    for (auto _ : state) {
        const void* handle = handles->objects[at++ % handles->objects.size()].get();
        live += HandleRegistry::Has(handle, HandleRegistry::DataObject | HandleRegistry::SequenceItem) ? 1 : 0;
    }
    benchmark::DoNotOptimize(live);
    if (live != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a live handle was refused");
    if (state.thread_index() == 0)
        handles.reset();
}
BENCHMARK(BM_HandleCheck)->Arg(10)->Arg(1000)->Arg(100000)->Threads(1)->Threads(8)->UseRealTime();

void BM_BareHashLookup(benchmark::State& state) {
    std::vector<std::unique_ptr<long>> objects(static_cast<std::size_t>(state.range(0)));
    std::unordered_map<const void*, unsigned> map;
    for (auto& object : objects) {
        object = std::make_unique<long>(0);
        map[object.get()] = 1;
    }
    std::size_t at = 0, live = 0;
    for (auto _ : state)
        live += map.count(objects[at++ % objects.size()].get());
    benchmark::DoNotOptimize(live);
}
BENCHMARK(BM_BareHashLookup)->Arg(10)->Arg(1000)->Arg(100000);

// The Java VM, the bridge's natives, and one data object made through the bridge holding Rows (0028,0010)
// as US 512, with the handle of that element as nativeGetVR lends it.
// A library found beside the toolkit the program links (its run path), so that a copy of a build runs whole.
void* OpenLibrary(const char* name) {
    void* library = dlopen(name, RTLD_NOW);
    if (!library)
        std::fprintf(stderr, "%s\n", dlerror());
    return library;
}

template <class Function>
bool Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        std::fprintf(stderr, "%s is missing\n", name);
    return function != nullptr;
}

struct Bridge {
    using CreateObject = jlong (*)(JNIEnv*, jclass, jint);
    using LoadFromFile = jboolean (*)(JNIEnv*, jclass, jlong, jstring);
    using FreeObject = jboolean (*)(JNIEnv*, jclass, jlong, jlongArray);
    using GetVR = jlong (*)(JNIEnv*, jclass, jlong, jint, jint);
    using GetUINT16 = jint (*)(JNIEnv*, jclass, jlong, jint, jint);
    using GetGroup = jint (*)(JNIEnv*, jclass, jlong);

    JavaVM* vm = nullptr;
    CreateObject create = nullptr;
    LoadFromFile loadFromFile = nullptr;
    FreeObject freeObject = nullptr;
    GetUINT16 getUINT16 = nullptr;
    GetGroup getGroup = nullptr;
    jlong object = 0;
    jlong element = 0;

    bool Start() {
        JNIEnv* env = StartJavaVm(QN_JAVA_HOME, {}, &vm);
        if (!env)
            return false;
        void* library = OpenLibrary("libTagbridge.so");
        GetVR getVR = nullptr;
        if (!library ||
            !Bind(library, "Java_com_quorin_dicomproxy_DICOMDataObjectProxy_nativeCreateInstance", create) ||
            !Bind(library, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeLoadFromFile", loadFromFile) ||
            !Bind(library, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeFreeInstance", freeObject) ||
            !Bind(library, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetVR", getVR) ||
            !Bind(library, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT16", getUINT16) ||
            !Bind(library, "Java_com_quorin_dicomproxy_VRProxy_nativeGetGroup", getGroup))
            return false;
        object = create(env, nullptr, 1);
        auto* dataSet = reinterpret_cast<DICOMDataObject*>(static_cast<std::intptr_t>(object));
        auto* rows = new VR(0x0028, 0x0010, TCEndian::LittleEndian);
        rows->SetTypeCode(VR::MakeTypeCode('U', 'S'));
        const unsigned char value[2] = {0x00, 0x02};
        rows->SetData(value, 2, 0);
        dataSet->Push(rows);
        element = getVR(env, nullptr, object, 0x0028, 0x0010);
        return element != 0 && getUINT16(env, nullptr, object, 0x0028, 0x0010) == 512 && !env->ExceptionCheck();
    }

    // The calling thread's environment, the thread attached when it is new to the VM.
    JNIEnv* Env() const {
        JNIEnv* env = nullptr;
        if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK)
            vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        return env;
    }
};

Bridge& TheBridge() { return StartedOnce<Bridge>(); }

void BM_NativeGetUINT16(benchmark::State& state) {
    Bridge& bridge = TheBridge();
    JNIEnv* env = bridge.Env();
    long sum = 0;
    for (auto _ : state)
        sum += bridge.getUINT16(env, nullptr, bridge.object, 0x0028, 0x0010);
    if (sum != 512L * static_cast<long>(state.iterations()))
        state.SkipWithError("a getter answered wrong");
}
BENCHMARK(BM_NativeGetUINT16)->Threads(1)->Threads(8)->UseRealTime();

void BM_NativeGetElementGroup(benchmark::State& state) {
    Bridge& bridge = TheBridge();
    JNIEnv* env = bridge.Env();
    long sum = 0;
    for (auto _ : state)
        sum += bridge.getGroup(env, nullptr, bridge.element);
    if (sum != 0x0028L * static_cast<long>(state.iterations()))
        state.SkipWithError("a getter answered wrong");
}
BENCHMARK(BM_NativeGetElementGroup)->Threads(1)->Threads(8)->UseRealTime();

// The toolkit's getter on the same object, no handle: what the call costs without the bridge.
void BM_ToolkitGetUINT16(benchmark::State& state) {
    Bridge& bridge = TheBridge();
    const auto* dataSet = reinterpret_cast<const DICOMDataObject*>(static_cast<std::intptr_t>(bridge.object));
    long sum = 0;
    for (auto _ : state) {
        unsigned short value = 0;
        dataSet->GetUINT16(0x0028, 0x0010, value);
        sum += value;
    }
    if (sum != 512L * static_cast<long>(state.iterations()))
        state.SkipWithError("a getter answered wrong");
}
BENCHMARK(BM_ToolkitGetUINT16)->Threads(1)->Threads(8)->UseRealTime();

// The renderer's and the decoding library's natives, and a thumbnail renderer showing CT_small.dcm's frame.
struct Renderers {
    using DecodeFrame = jlong (*)(JNIEnv*, jclass, jlong, jint);
    using FreeRecord = jboolean (*)(JNIEnv*, jclass, jlong);
    using CreateWithModel = jlong (*)(JNIEnv*, jclass, jlong, jlong);
    using DeleteRenderer = void (*)(JNIEnv*, jclass, jlong);
    using RenderedPixels = jboolean (*)(JNIEnv*, jclass, jlong, jint, jint, jbyteArray);
    using WindowLevel = jboolean (*)(JNIEnv*, jclass, jlong, jintArray);
    static constexpr int kThumbnail = 48;

    Bridge& bridge = TheBridge();
    DecodeFrame decodeFrame = nullptr;
    FreeRecord freeRecord = nullptr;
    CreateWithModel createThumbnail = nullptr;
    DeleteRenderer deleteRenderer = nullptr;
    RenderedPixels renderedPixels = nullptr;
    WindowLevel windowLevel = nullptr;
    jstring file = nullptr;
    jbyteArray pixels = nullptr;
    jintArray window = nullptr;
    jlong object = 0, record = 0, renderer = 0;

    bool Start() {
        JNIEnv* env = bridge.Env();
        void* rastro = OpenLibrary("libRastro.so");
        void* pixthaw = OpenLibrary("libPixthaw.so");
        if (!rastro || !pixthaw || !Bind(pixthaw, "Java_com_quorin_pixthaw_Pixthaw_decodeFrame", decodeFrame) ||
            !Bind(pixthaw, "Java_com_quorin_pixthaw_Pixthaw_free", freeRecord) ||
            !Bind(rastro, "Java_com_quorin_renderer_QuorinNativeRenderer_createThumbnailRendererWithModel",
                  createThumbnail) ||
            !Bind(rastro, "Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer", deleteRenderer) ||
            !Bind(rastro, "Java_com_quorin_renderer_QuorinNativeRenderer_getRenderedPixelData", renderedPixels) ||
            !Bind(rastro, "Java_com_quorin_renderer_QuorinNativeRenderer_getSystemGeneratedWindowLevel", windowLevel))
            return false;
        if (!TCKInitializer::SetDataDictionary(RWCString(QN_SOURCE_DIR "/data/datadict.txt")))
            return false;
        file = static_cast<jstring>(env->NewGlobalRef(
            env->NewStringUTF("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm")));
        pixels = static_cast<jbyteArray>(env->NewGlobalRef(env->NewByteArray(kThumbnail * kThumbnail)));
        window = static_cast<jintArray>(env->NewGlobalRef(env->NewIntArray(2)));
        object = bridge.create(env, nullptr, 1);
        if (!bridge.loadFromFile(env, nullptr, object, file))
            return false;
        record = decodeFrame(env, nullptr, object, 1);
        renderer = record ? createThumbnail(env, nullptr, object, record) : 0;
        return renderer != 0 && Render(env) && !env->ExceptionCheck();
    }

    // A thumbnail of the size (kThumbnail or one less) into the Java array.
    bool Render(JNIEnv* env, int size = kThumbnail) const {
        return renderedPixels(env, nullptr, renderer, size, size, pixels);
    }

    // One round of the leak check; false when a step fails.
    bool Round(JNIEnv* env, bool freeFirst) const {
        const jlong roundObject = bridge.create(env, nullptr, 1);
        if (!bridge.loadFromFile(env, nullptr, roundObject, file))
            return false;
        const jlong roundRecord = decodeFrame(env, nullptr, roundObject, 1);
        const jlong roundRenderer = roundRecord ? createThumbnail(env, nullptr, roundObject, roundRecord) : 0;
        auto freeBoth = [&] {
            return bridge.freeObject(env, nullptr, roundObject, nullptr) && freeRecord(env, nullptr, roundRecord);
        };
        bool done = roundRenderer != 0 && (!freeFirst || freeBoth()) &&
                    renderedPixels(env, nullptr, roundRenderer, kThumbnail, kThumbnail, pixels);
        deleteRenderer(env, nullptr, roundRenderer);
        if (!freeFirst)
            done = freeBoth() && done;
        return done && !env->ExceptionCheck();
    }
};

Renderers& TheRenderers() { return StartedOnce<Renderers>(); }

// A render through the natives: the renderer held for the call, its model reading the data object and the
// record. The size changes every time, so that the picture is made anew (argument 1), or stays (0: the call
// hands out the picture it has).
void BM_NativeRenderThumbnail(benchmark::State& state) {
    Renderers& renderers = TheRenderers();
    JNIEnv* env = renderers.bridge.Env();
    const int change = static_cast<int>(state.range(0));
    int size = Renderers::kThumbnail;
    bool rendered = true;
    for (auto _ : state) {
        size = size == Renderers::kThumbnail ? Renderers::kThumbnail - change : Renderers::kThumbnail;
        rendered = renderers.Render(env, size) && rendered;
    }
    if (!rendered)
        state.SkipWithError("a render failed");
}
BENCHMARK(BM_NativeRenderThumbnail)->Arg(0)->Arg(1)->UseRealTime();

// A renderer's getter: the renderer held for the call, the model reading the data object.
void BM_NativeWindowQuery(benchmark::State& state) {
    Renderers& renderers = TheRenderers();
    JNIEnv* env = renderers.bridge.Env();
    bool answered = true;
    for (auto _ : state)
        answered = renderers.windowLevel(env, nullptr, renderers.renderer, renderers.window) && answered;
    if (!answered)
        state.SkipWithError("a window query failed");
}
BENCHMARK(BM_NativeWindowQuery)->UseRealTime();

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_ModelRounds(benchmark::State& state) {
    Renderers& renderers = TheRenderers();
    JNIEnv* env = renderers.bridge.Env();
    const bool freeFirst = state.range(0) != 0;
    long settled = 0, rounds = 0;
    unsigned long handles = 0;
    bool done = true;
    for (auto _ : state) {
        done = renderers.Round(env, freeFirst) && done;
        if (++rounds == 1000) {
            settled = ResidentKiB();
            handles = HandleRegistry::Count();
        }
    }
    if (!done)
        state.SkipWithError("a round failed");
    state.counters["resident_growth_KiB"] = static_cast<double>(ResidentKiB() - settled);
    state.counters["handles_left"] = static_cast<double>(HandleRegistry::Count()) - static_cast<double>(handles);
}
BENCHMARK(BM_ModelRounds)->Arg(0)->Arg(1)->Iterations(20000)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv) ? 0 : 1; }
