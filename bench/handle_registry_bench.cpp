// The cost of checking a handle that comes back from Java against the handles the bridge gave out
// (HandleRegistry::Has): one hash lookup under a lock, with 10 to 100 000 live handles, from one thread and
// from eight at once; beside it the same lookup in a bare std::unordered_map, without the lock, for scale.
//
// And what a Java call pays for it: the bridge's getters called in process as the Java VM calls them (the
// natives of libTagbridge.so with a thread's JNI environment) on a live data object and on a live element
// of it, from one thread and from eight on the same object, beside the toolkit's own getter without any
// handle (the work of the call without the bridge).
//
// Run from the release build: build/release/bin/handle_registry_bench
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMain.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/foundation/HandleRegistry.h"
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
struct Bridge {
    using CreateObject = jlong (*)(JNIEnv*, jclass, jint);
    using GetVR = jlong (*)(JNIEnv*, jclass, jlong, jint, jint);
    using GetUINT16 = jint (*)(JNIEnv*, jclass, jlong, jint, jint);
    using GetGroup = jint (*)(JNIEnv*, jclass, jlong);

    JavaVM* vm = nullptr;
    GetUINT16 getUINT16 = nullptr;
    GetGroup getGroup = nullptr;
    jlong object = 0;
    jlong element = 0;

    bool Start() {
        JNIEnv* env = StartJavaVm(QN_JAVA_HOME, {}, &vm);
        if (!env)
            return false;
        // Found beside the toolkit the program links (its run path), so that a copy of a build runs whole.
        void* library = dlopen("libTagbridge.so", RTLD_NOW);
        if (!library) {
            std::fprintf(stderr, "%s\n", dlerror());
            return false;
        }
        auto create = reinterpret_cast<CreateObject>(
            dlsym(library, "Java_com_quorin_dicomproxy_DICOMDataObjectProxy_nativeCreateInstance"));
        auto getVR = reinterpret_cast<GetVR>(dlsym(library, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetVR"));
        getUINT16 =
            reinterpret_cast<GetUINT16>(dlsym(library, "Java_com_quorin_dicomproxy_DICOMObjectProxy_nativeGetUINT16"));
        getGroup = reinterpret_cast<GetGroup>(dlsym(library, "Java_com_quorin_dicomproxy_VRProxy_nativeGetGroup"));
        if (!create || !getVR || !getUINT16 || !getGroup)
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

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv) ? 0 : 1; }
