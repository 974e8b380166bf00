// The natives of com.quorin.renderer.QuorinNativeRenderer that create, feed, render with and query
// renderers.
#include <jni.h>

#include <memory>
#include <new>

#include "com_quorin_renderer_QuorinNativeRenderer.h"
#include "rastro/base/QNException.h"
#include "rastro/base/QNLog.h"
#include "rastro/java/JavaClassByName.h"
#include "rastro/natives/QNRendererRegistry.h"
#include "rastro/natives/RastroNatives.h"
#include "rastro/presentation/QNColorPresentationState.h"
#include "rastro/presentation/QNGrayscalePresentationState.h"
#include "rastro/presentation/QNPseudoColorPresentationState.h"
#include "rastro/renderer/QNBufferRenderer.h"
#include "rastro/renderer/QNCanvasRenderer.h"
#include "rastro/renderer/QNFileRenderer.h"
#include "rastro/renderer/QNThumbnailRenderer.h"
#include "tagcore/datamodel/DICOMDataObject.h"

using RastroNatives::Native;
using RastroNatives::getBufferRenderer;
using RastroNatives::run;
using RastroNatives::runVoid;

namespace {

// Runs the renderer's step that gives its model the data set and record, then lets the renderer hold what it
// borrows of them (on every way out: a step that fails half way may have taken them already).
template <class Step>
bool WithModel(QNBufferRenderer& theRenderer, HeldObject<DICOMDataObject> theDataSet, HeldObject<Renderable> theRecord,
               Step&& theStep) {
    // A scope guard: its destructor runs when the step returns or throws, before the two holders
    // passed by value are destroyed, so there is no moment at which neither they nor the renderer
    // hold the objects.
    struct Borrowing {
        QNBufferRenderer& renderer;
        HeldObject<DICOMDataObject>& dataSet;
        HeldObject<Renderable>& record;
        // Destructors are noexcept by default, so an exception leaving holdBorrowed would end the
        // process instead of reaching run().
        ~Borrowing() { renderer.holdBorrowed(dataSet.release(), record.release()); }
    } borrowing{theRenderer, theDataSet, theRecord};
    // The step gets plain pointers while the holders still own their hold; release() happens only
    // after the step's result has been worked out.
    return theStep(theDataSet.get(), theRecord.get());
}

// The image-model step of setImageModel and the create-with-model natives.
bool SetBufferRendererModel(JNIEnv* env, QNBufferRenderer* theRenderer, jlong theDataObject, jlong theRenderable) {
    // Goes into each exception raised here, so Java sees for example
    // "Rastro::setBufferRendererModel Invalid Argument aDDO == NULL." whichever native made the
    // call.
    const char* const method = "setBufferRendererModel";
    try {
        // The three arguments are tested before any lookup because getDataObject and getRenderable
        // answer a handle of 0 with an empty holder and no exception. Without these tests a 0
        // would reach setImageModel as a null pointer.
        if (!theRenderer)
            throw QNException("Invalid Argument theBufferRenderer == NULL.", "Rastro", method);
        if (!theDataObject)
            throw QNException("Invalid Argument aDDO == NULL.", "Rastro", method);
        if (!theRenderable)
            throw QNException("Invalid Argument aRenderable == NULL.", "Rastro", method);
        // Data set first, then record, the same order as in initializePresentationState. If two
        // callers took these holds in opposite orders, two threads could end up waiting for each
        // other.
        auto object = RastroNatives::getDataObject(theDataObject, method);
        auto record = RastroNatives::getRenderable(theRenderable, method);
        // Both holders are moved into WithModel and must not be used afterwards; the renderer
        // takes over what they held.
        return WithModel(*theRenderer, std::move(object), std::move(record),
                         [&](DICOMDataObject* theSet, Renderable* theRecord) {
                             return theRenderer->setImageModel(theSet, theRecord);
                         });
    } catch (const ExceptionBase& caught) {
        // Toolkit and renderer exceptions are logged here at level 2, one below the level 3 of the
        // fatal path. Other exceptions pass by unlogged and are written later by fatal().
        QNLog::write(2, "QuorinNativeRenderer", "setBufferRendererModel : Caught exception %s.", caught.why());
        // A bare throw passes on the same exception object with its real type and text, so run()
        // can still turn it into a RendererException.
        throw;
    }
}

// Makes a renderer without a model and registers it at once. Running out of memory is no
// ExceptionBase, so here it takes the fatal path and 0 is answered with no Java exception, unlike
// in CreateWithModel.
template <class Renderer> jlong Create(JNIEnv* env, const Native& native) {
    return run(env, native, jlong{0}, [] { return QNRendererRegistry::add(std::make_unique<Renderer>()); });
}

// A new renderer with its image model; on any failure the renderer goes again and 0 is answered.
template <class Renderer>
jlong CreateWithModel(JNIEnv* env, const Native& native, const char* theAllocationText, jlong theDataObject,
                      jlong theRenderable) {
    // The renderer stays in the unique_ptr until its model is set, so until then no handle exists
    // through which another thread could reach it. Each throw on the way deletes it, and run()
    // answers 0.
    return run(env, native, jlong{0}, [&] {
        const std::string method = std::string("QuorinNativeRenderer_") + native.name;
        std::unique_ptr<Renderer> renderer;
        // Only the creation is guarded. Running out of memory while the model is being set is not
        // caught here and takes the fatal path.
        try {
            renderer = std::make_unique<Renderer>();
        } catch (const std::bad_alloc&) {
            // Being a QNException, this reaches Java as a RendererException with the caller's
            // allocation text.
            throw QNException(theAllocationText, "Rastro", method.c_str());
        }
        // A plain false from the renderer becomes an exception here, because a caller that gets no
        // handle needs a reason. The setImageModel native hands the same false back to Java as its
        // result.
        if (!SetBufferRendererModel(env, renderer.get(), theDataObject, theRenderable))
            throw QNException("Unable to set the image model.", "Rastro", method.c_str());
        // Registration comes last: from here on the registry owns the renderer, and Java has to
        // end it with deleteRenderer.
        return QNRendererRegistry::add(std::move(renderer));
    });
}

// Writes the values into the Java int array from index 0; one too short leaves Java's
// ArrayIndexOutOfBoundsException pending, and false is answered.
bool WriteInts(JNIEnv* env, jintArray theArray, const jint* theValues, jsize theCount) {
    env->SetIntArrayRegion(theArray, 0, theCount, theValues);
    // SetIntArrayRegion returns nothing, so the pending exception is the only sign that the values
    // did not fit.
    return !env->ExceptionCheck();
}

// A native that writes a renderer's answer of N values into a Java int array: false, the array untouched, when
// the renderer answers false. A missing array raises the natives' exception.
template <int N, class Query>
jboolean ArrayQuery(JNIEnv* env, const Native& native, jlong theRenderer, jintArray theArray, Query theQuery) {
    // N must cover every index the query writes: a query that fills v[0] to v[3] needs N = 4. The
    // values are gathered in a local array and copied to Java in one step at the end, so a query
    // that fails or throws leaves the Java array as it was.
    return run(env, native, jboolean{JNI_FALSE}, [&]() -> jboolean {
        auto target = getBufferRenderer(theRenderer);
        // Comes after the handle check, so when both the handle and the array are bad, Java is
        // told about the handle.
        RastroNatives::requireArgument(theArray, native.name, "theArray");
        // Starts at zero, so a value the query leaves unset while answering true reaches Java as
        // 0.
        int values[N] = {};
        if (!theQuery(*target, values))
            return JNI_FALSE;
        // jint is not the same type as int on every platform, so the values are copied one by one
        // rather than passed as an int pointer.
        jint out[N];
        for (int i = 0; i < N; ++i)
            out[i] = values[i];
        // With a short array the exception is already pending, and Java sees that instead of the
        // false. In a longer array the elements from N on keep their values.
        return WriteInts(env, theArray, out, N) ? JNI_TRUE : JNI_FALSE;
    });
}

} // namespace

extern "C" {

// ---- Renderer lifetime and model ------------------------------------------------------------------------------

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createBufferRenderer(JNIEnv* env, jclass) {
    // The braces fill a Native; its blank flag keeps the default true, so the fatal text has a
    // space before the colon.
    return Create<QNBufferRenderer>(env, {"createBufferRenderer", "allocating memory for buffer renderer"});
}

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRenderer(JNIEnv* env, jclass) {
    return Create<QNCanvasRenderer>(env, {"createCanvasRenderer", "allocating memory for canvas renderer"});
}

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createFileRenderer(JNIEnv* env, jclass) {
    return Create<QNFileRenderer>(env, {"createFileRenderer", "allocating memory for file renderer"});
}

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createBufferRendererWithModel(
    JNIEnv* env, jclass, jlong dataObject, jlong renderable) {
    // The false drops the blank, giving "QuorinNativeRenderer_createBufferRendererWithModel:
    // Caught unhandled exception while allocating memory for buffer renderer." The next text is a
    // different one: it goes into the exception raised when memory runs out.
    return CreateWithModel<QNBufferRenderer>(
        env, {"createBufferRendererWithModel", "allocating memory for buffer renderer", false},
        "Unable to allocate memory for buffer renderer..", dataObject, renderable);
}

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createCanvasRendererWithModel(
    JNIEnv* env, jclass, jlong dataObject, jlong renderable) {
    return CreateWithModel<QNCanvasRenderer>(
        env, {"createCanvasRendererWithModel", "allocating memory for canvas renderer", false},
        "Unable to allocate memory for canvas renderer..", dataObject, renderable);
}

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createFileRendererWithModel(
    JNIEnv* env, jclass, jlong dataObject, jlong renderable) {
    return CreateWithModel<QNFileRenderer>(
        env, {"createFileRendererWithModel", "allocating memory for file renderer", false},
        "Unable to allocate memory for file renderer..", dataObject, renderable);
}

JNIEXPORT jlong JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_createThumbnailRendererWithModel(
    JNIEnv* env, jclass, jlong dataObject, jlong renderable) {
    // Thumbnail renderers are created here only together with a model; there is no plain create
    // native for them as there is for the other three classes.
    return CreateWithModel<QNThumbnailRenderer>(
        env, {"createThumbnailRendererWithModel", "allocating memory for thumbnail renderer", false},
        "Unable to allocate memory for thumbnail renderer..", dataObject, renderable);
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_deleteRenderer(JNIEnv* env, jclass,
                                                                                  jlong renderer) {
    // The handle is looked up by remove alone, so unlike the other natives this one does not look
    // at the renderer's class name.
    runVoid(env, {"deleteRenderer", "deleting buffer renderer"}, [&] {
        // Checked without waiting for a call in progress: the renderer goes when that call is done.
        if (renderer == 0)
            getBufferRenderer(renderer);
        // The check and the removal are one call, so when the same handle is deleted twice, the
        // second delete finds nothing and gets the text getBufferRenderer uses for an unknown
        // handle.
        if (!QNRendererRegistry::remove(renderer))
            throw QNException("Invalid Renderer Instance.", "Rastro", "getBufferRenderer");
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_setImageModel(JNIEnv* env, jclass,
                                                                                     jlong renderer,
                                                                                     jlong dataObject,
                                                                                     jlong renderable) {
    // The renderer is held for the whole body, so no other thread can render with it while its
    // model is being changed.
    return run(env, {"setImageModel", "setting the image model data to renderer"}, jboolean{JNI_FALSE}, [&] {
        auto target = getBufferRenderer(renderer);
        // JNI_FALSE without an exception means that the renderer itself refused the model. A data
        // set or record handle of 0 raises an exception instead.
        return SetBufferRendererModel(env, target.get(), dataObject, renderable) ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_setPresentationState(
    JNIEnv* env, jclass, jlong renderer, jobject presentationState, jobject overlay) {
    return run(env, {"setPresentationState", "setting the presentation state data to the renderer"},
               jboolean{JNI_FALSE}, [&]() -> jboolean {
        const char* const method = "QuorinNativeRenderer_setPresentationState";
        auto target = getBufferRenderer(renderer);
        // A null state is answered with false and no exception, but only after the handle check,
        // so a bad renderer handle is still reported.
        if (!presentationState)
            return JNI_FALSE;
        // These three must stay in scope until convert() has returned, because matched points at
        // the class one of them holds.
        JavaClassByName grey(env, "com/quorin/renderer/presentation/GrayscalePresentationState");
        JavaClassByName color(env, "com/quorin/renderer/presentation/ColorPresentationState");
        JavaClassByName pseudo(env, "com/quorin/renderer/presentation/PseudoColorPresentationState");
        std::unique_ptr<QNPresentationState> state;
        jclass matched = nullptr;
        // The classes are tried in the order grey, colour, pseudo-colour, and the first match
        // decides. A class whose get() is null is passed over, so its absence does not stop the
        // others from matching.
        if (grey.get() && env->IsInstanceOf(presentationState, grey.get())) {
            // The state must suit the image already in the renderer: a grayscale state on a colour
            // image raises "Rastro::QuorinNativeRenderer_setPresentationState Mismatch in the
            // presentation state." This is tested before the new state is made.
            if (!target->isGrayscaleImage())
                throw QNException("Mismatch in the presentation state.", "Rastro", method);
            state = std::make_unique<QNGrayscalePresentationState>();
            matched = grey.get();
        } else if (color.get() && env->IsInstanceOf(presentationState, color.get())) {
            // The reverse case: a colour state needs a colour image.
            if (!target->isColorImage())
                throw QNException("Mismatch in the presentation state.", "Rastro", method);
            state = std::make_unique<QNColorPresentationState>();
            matched = color.get();
        } else if (pseudo.get() && env->IsInstanceOf(presentationState, pseudo.get())) {
            // No test of the image kind here: a pseudo-colour state is passed on whatever image
            // the renderer has.
            state = std::make_unique<QNPseudoColorPresentationState>();
            matched = pseudo.get();
        } else {
            // An object of another class is answered with false, not with an exception.
            return JNI_FALSE;
        }
        // A conversion that throws takes the new state with it.
        state->convert(env, matched, presentationState, overlay);
        // Reached only when the conversion has succeeded, so a failed one leaves the renderer's
        // present state in place. After release() nothing here deletes the new state; the pointer
        // is the renderer's.
        target->setPresentationState(state.release());
        return JNI_TRUE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_initializePresentationState(
    JNIEnv* env, jclass, jlong renderer, jlong dataObject, jlong renderable, jobject presentationState) {
    return run(env, {"initializePresentationState", "initialise the presentation state"}, jboolean{JNI_FALSE},
               [&]() -> jboolean {
        auto target = getBufferRenderer(renderer);
        const char* const method = "QuorinNativeRenderer_initializePresentationState";
        // The holds are taken in the order renderer, data set, record, as they are for
        // setImageModel.
        auto object = RastroNatives::getDataObject(dataObject, method);
        auto record = RastroNatives::getRenderable(renderable, method);
        // The getters leave a holder empty only for a handle of 0, so a 0 gives false here, while
        // a freed or foreign handle has already raised an exception. In setImageModel a 0 raises
        // one too.
        if (!object || !record || !presentationState)
            return JNI_FALSE;
        JavaClassByName grey(env, "com/quorin/renderer/presentation/GrayscalePresentationState");
        // Only a grayscale state is accepted. The test stands before WithModel, so a refused state
        // leaves the renderer's model and the objects it holds as they were.
        if (!grey.get() || !env->IsInstanceOf(presentationState, grey.get()))
            return JNI_FALSE;
        // The image model reads the two from now on.
        return WithModel(*target, std::move(object), std::move(record),
                         [&](DICOMDataObject* theSet, Renderable* theRecord) {
                             // Runs inside WithModel, so the renderer goes on holding the data set
                             // and record even when this call answers false or throws.
                             return target->initializeJavaPresentationState(env, theSet, theRecord,
                                                                            presentationState);
                         })
                   ? JNI_TRUE
                   : JNI_FALSE;
    });
}

// ---- Rendering -------------------------------------------------------------------------------------------------

JNIEXPORT jobject JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_renderInBuffer(JNIEnv* env, jclass,
                                                                                     jlong renderer, jint width,
                                                                                     jint height) {
    // The temporary holder lives until the end of the full expression, so the renderer stays alive
    // and locked during the rendering. Taking a plain pointer from it in a separate statement
    // would end the hold before the call.
    return run(env, {"renderInBuffer", "rendering to a buffer"}, jobject{nullptr},
               [&] { return getBufferRenderer(renderer)->renderInBuffer(env, width, height); });
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_renderInCanvas(JNIEnv* env, jclass,
                                                                                  jlong renderer, jobject canvas,
                                                                                  jint) {
    // The last parameter has no name because its value is not used.
    runVoid(env, {"renderInCanvas", "rendering to canvas"}, [&] {
        auto target = RastroNatives::getRendererOfClass(renderer, "QNCanvasRenderer",
                                                        "QuorinNativeRenderer_renderInCanvas",
                                                        "Invalid CanvasRenderer Instance.");
        // A handle of 0 gives an empty holder, the cast of null gives null, and the native returns
        // having drawn nothing and raised nothing. The cast also keeps out an object that reports
        // this class name but is of another C++ type.
        if (auto* canvasRenderer = dynamic_cast<QNCanvasRenderer*>(target.get()))
            canvasRenderer->renderInCanvas(env, canvas);
    });
}

JNIEXPORT void JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_renderInOffScreen(JNIEnv* env, jclass,
                                                                                     jlong renderer, jint width,
                                                                                     jint height,
                                                                                     jint eventType) {
    runVoid(env, {"renderInOffScreen", "rendering to the off screen bitmap"}, [&] {
        // Accepts the same class as renderInCanvas, so a thumbnail or file renderer raises
        // "Invalid CanvasRenderer Instance."; the method name in the text tells the two natives
        // apart.
        auto target = RastroNatives::getRendererOfClass(renderer, "QNCanvasRenderer",
                                                        "QuorinNativeRenderer_renderInOffScreen",
                                                        "Invalid CanvasRenderer Instance.");
        // As in renderInCanvas, a handle of 0 ends here without any effect.
        if (auto* canvasRenderer = dynamic_cast<QNCanvasRenderer*>(target.get()))
            canvasRenderer->renderInOffScreen(width, height, eventType);
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getRenderedPixelData(
    JNIEnv* env, jclass, jlong renderer, jint width, jint height, jbyteArray pixels) {
    return run(env, {"getRenderedPixelData", "rendering thumbnail image"}, jboolean{JNI_FALSE}, [&]() -> jboolean {
        auto target = RastroNatives::getRendererOfClass(renderer, "QNThumbnailRenderer",
                                                        "QuorinNativeRenderer_getRenderedPixelData",
                                                        "Invalid ThumbnailRenderer Instance.");
        // The array is required only when there is a renderer: a handle of 0 with a null array
        // gives false, while a thumbnail renderer with a null array raises "Invalid Argument
        // thePixels == NULL."
        if (target)
            RastroNatives::requireArgument(pixels, "getRenderedPixelData", "thePixels");
        auto* thumbnail = dynamic_cast<QNThumbnailRenderer*>(target.get());
        // The && binds tighter than the ?:, so a missing renderer and a false from the rendering
        // both end as JNI_FALSE.
        return thumbnail && thumbnail->getRenderedPixelData(env, width, height, pixels) ? JNI_TRUE : JNI_FALSE;
    });
}

// ---- Pixel values, statistics and window levels ----------------------------------------------------------------

JNIEXPORT jint JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getPixelValue(JNIEnv* env, jclass,
                                                                                 jlong renderer, jint x, jint y) {
    // On failure -1 is answered. After a fatal failure no Java exception is raised, so -1 is then
    // all that Java gets. The braces in jint{...} make the compiler refuse a result type that
    // might not fit.
    return run(env, {"getPixelValue", "getting the pixel value for the given location"}, jint{-1},
               [&] { return jint{getBufferRenderer(renderer)->getPixelValue(x, y, true)}; });
}

JNIEXPORT jint JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getScaledPixelValue(JNIEnv* env, jclass,
                                                                                       jlong renderer, jint x,
                                                                                       jint y) {
    // Differs from getPixelValue only in passing false as the third argument. The activity text is
    // the same, so in the log only the native's name tells them apart.
    return run(env, {"getScaledPixelValue", "getting the pixel value for the given location"}, jint{-1},
               [&] { return jint{getBufferRenderer(renderer)->getPixelValue(x, y, false)}; });
}

JNIEXPORT jintArray JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getPixelStatistics(
    JNIEnv* env, jclass, jlong renderer, jint x, jint y, jint width, jint height) {
    // The renderer builds the Java array itself, so there is no array argument to check; null is
    // answered on failure.
    return run(env, {"getPixelStatistics", "getting the pixel statistics"}, jintArray{nullptr},
               [&] { return getBufferRenderer(renderer)->getPixelStatistics(env, x, y, width, height); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getSystemGeneratedWindowLevel(
    JNIEnv* env, jclass, jlong renderer, jintArray window) {
    // The renderer's two output values go to window[0] and window[1] in the order of its
    // parameters, so the Java array needs at least two elements.
    return ArrayQuery<2>(env, {"getSystemGeneratedWindowLevel", "getting system generated window level"}, renderer,
                         window, [](QNBufferRenderer& r, int* v) { return r.getSystemGeneratedWindowLevel(v[0], v[1]); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getAutoGeneratedWindowLevel(
    JNIEnv* env, jclass, jlong renderer, jintArray window) {
    // Same layout as getSystemGeneratedWindowLevel; only the renderer's method differs.
    return ArrayQuery<2>(env, {"getAutoGeneratedWindowLevel", "getting auto generated window level"}, renderer,
                         window, [](QNBufferRenderer& r, int* v) { return r.getAutoGeneratedWindowLevel(v[0], v[1]); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getROIWindowLevel(
    JNIEnv* env, jclass, jlong renderer, jintArray window, jint x, jint y, jint width, jint height) {
    // The lambda captures the rectangle by reference, which holds because ArrayQuery runs the
    // query before it returns. A query kept for later would need copies.
    return ArrayQuery<2>(env, {"getROIWindowLevel", "getting ROI generated window level"}, renderer, window,
                         [&](QNBufferRenderer& r, int* v) { return r.getROIWindowLevel(v[0], v[1], x, y, width, height); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getMinMaxWindowLevel(JNIEnv* env, jclass,
                                                                                            jlong renderer,
                                                                                            jintArray range) {
    // Four values are written, so an array of three leaves ArrayIndexOutOfBoundsException pending
    // even though the renderer had an answer.
    return ArrayQuery<4>(env, {"getMinMaxWindowLevel", "getting Min and Max window level"}, renderer, range,
                         [](QNBufferRenderer& r, int* v) { return r.getMinMaxWindowLevel(v[0], v[1], v[2], v[3]); });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_getMinMaxPixelValue(JNIEnv* env, jclass,
                                                                                           jlong renderer,
                                                                                           jintArray range) {
    // Two values here, not the four of getMinMaxWindowLevel, and the fatal text has no blank
    // before its colon.
    return ArrayQuery<2>(env, {"getMinMaxPixelValue", "getting Min and Max Pixel Value", false}, renderer, range,
                         [](QNBufferRenderer& r, int* v) { return r.getMinMaxPixelValue(v[0], v[1]); });
}

// ---- Body-part detection ----------------------------------------------------------------------------------------

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_detectBodyPartRegionAndPersistToFile(
    JNIEnv* env, jclass, jlong renderer, jstring fileName) {
    return run(env, {"detectBodyPartRegionAndPersistToFile", "detecting body part region", false},
               jstring{nullptr},
               [&] {
        auto target = getBufferRenderer(renderer);
        // Checked before the detection starts, so a missing file name costs no work and leaves the
        // renderer untouched.
        RastroNatives::requireArgument(fileName, "detectBodyPartRegionAndPersistToFile", "theFileName");
        return target->detectBodyPartRegionAndPersistToFile(env, fileName);
    });
}

JNIEXPORT jboolean JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_detectBodyPartEdgesAndPersistInDICOMObject(
    JNIEnv* env, jclass, jlong renderer) {
    return run(env, {"detectBodyPartEdgesAndPersistInDICOMObject", "detecting body part region", false},
               jboolean{JNI_FALSE}, [&] {
        // The renderer's false comes back as JNI_FALSE without an exception, the same value Java
        // gets after a fatal failure.
        return getBufferRenderer(renderer)->detectBodyPartEdgesAndPersistInDICOMObject() ? JNI_TRUE : JNI_FALSE;
    });
}

JNIEXPORT jstring JNICALL Java_com_quorin_renderer_QuorinNativeRenderer_detectBodyPartEdgesUsingZephyrix(
    JNIEnv* env, jclass, jlong renderer) {
    // The three detection natives share one activity text, so the name in front of it is what
    // identifies the one that failed.
    return run(env, {"detectBodyPartEdgesUsingZephyrix", "detecting body part region", false}, jstring{nullptr},
               [&] { return getBufferRenderer(renderer)->detectBodyPartEdgesUsingZephyrix(env); });
}

} // extern "C"
