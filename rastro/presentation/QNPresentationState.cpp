/*
 * Reads the state of a displayed image out of a Java object and holds it for drawing. The
 * conversion asks the Java state for one object array and walks it in fixed steps: numbers and
 * flags come first, because they decide which overlays, annotations and glasses are read after
 * them. Class and method identifiers are published once through an atomic pointer and shared
 * between threads; the interpolation code is shared by all states too. Failures leave as C++
 * exceptions, with a Java exception left pending for Java to see. A separate update copies just
 * the display values from another state.
 */
#include "rastro/presentation/QNPresentationState.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/base/QNLog.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNDICOMOverlay.h"
#include "rastro/drawing/QNFont.h"
#include "rastro/drawing/QNMGViewCodeOverlay.h"
#include "rastro/drawing/QNShadowMode.h"
#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/glass/QNMagnifyProcessor.h"
#include "rastro/java/JavaHandle.h"
#include "rastro/java/QNUtil.h"
#include "rastro/presentation/JavaAnnotationObject.h"
#include "rastro/presentation/QNAnnotationReader.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/SequenceVR.h"

namespace {

// One value for the whole process, not one per state: converting any state changes it for all of
// them. Relaxed access is enough because no other data is published through it.
std::atomic<int> gInterpolation{QNPresentationState::kLinear};

// A macro rather than a constant, so that the compiler can join it with the class name that
// follows into one literal.
#define QN_STATE_PACKAGE "com/quorin/renderer/presentation/"

// The identifiers the conversion of presentation states uses, with global references to their classes.
struct StateJavaIDs {
    jclass grayscaleState = nullptr;
    jclass dicomOverlay = nullptr;
    jclass nativeFont = nullptr;
    jclass intArray = nullptr;
    jclass doubleArray = nullptr;
    jclass objectArray = nullptr;
    jmethodID getObjectsForNative = nullptr;
    // The spelling is the one looked up in Java. Changing the looked-up string on this side alone
    // would make GetMethodID fail, and with it the whole filling.
    jmethodID getPatatientOrientation = nullptr;
    jmethodID getAnnotations = nullptr;
    jmethodID getFontName = nullptr;
    jmethodID getFontSize = nullptr;
    jmethodID getFontStyleValue = nullptr;
};

// Published once filled and never freed: a renderer on another thread may be reading it.
std::atomic<const StateJavaIDs*> gStateIDs{nullptr};

constexpr char kObjectsForNativeSignature[] =
    "(Lcom/quorin/renderer/presentation/IPSOverlayInterface;)[Ljava/lang/Object;";
// Fits any method without arguments that returns a String array, which is why getAnnotations is
// looked up with it as well.
constexpr char kOrientationSignature[] = "()[Ljava/lang/String;";
constexpr char kFontSignature[] = "()Lcom/quorin/renderer/presentation/NativeFont;";

// Turns a pending Java exception into a QNException that carries the caller's line number. The
// Java exception is not cleared, so it is still there when control returns to Java.
[[noreturn]] void ThrowJavaException(int line) {
    char message[128];
    std::snprintf(message, sizeof message, "Java exception in native code %s at line %d", "QNPresentationState",
                  line);
    throw QNException(message);
}

// Ends the reading when a Java exception is pending: no JNI call may follow it, and Java sees it when the
// native returns.
void EndOnJavaException(JNIEnv* env, int line) {
    if (env->ExceptionCheck())
        ThrowJavaException(line);
}

// A local class reference ends with the native call, while these identifiers outlive it. The
// global reference also keeps the class loaded, and a method identifier is valid only as long as
// its class is.
jclass GlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local)
        return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// Looks the classes and methods up; false (a Java exception pending, nothing kept) when one is missing.
bool FillIDs(JNIEnv* env, StateJavaIDs& ids) {
    ids.grayscaleState = GlobalClass(env, QN_STATE_PACKAGE "GrayscalePresentationState");
    // Neither FindClass nor GetMethodID may be called with an exception pending, so each lookup
    // below runs only if the one before it succeeded or no exception is pending. One failure
    // therefore skips all the rest and ends in the cleanup.
    if (ids.grayscaleState) {
        ids.getObjectsForNative = env->GetMethodID(ids.grayscaleState, "getObjectsForNative", kObjectsForNativeSignature);
        if (ids.getObjectsForNative)
            ids.getPatatientOrientation =
                env->GetMethodID(ids.grayscaleState, "getPatatientOrientation", kOrientationSignature);
    }
    if (!env->ExceptionCheck())
        ids.dicomOverlay = GlobalClass(env, QN_STATE_PACKAGE "DICOMOverlay");
    // A class reference that is still null covers both cases: its own lookup failed, or it was
    // skipped because of an earlier failure.
    if (ids.dicomOverlay)
        ids.getAnnotations = env->GetMethodID(ids.dicomOverlay, "getAnnotations", kOrientationSignature);
    if (!env->ExceptionCheck())
        ids.nativeFont = GlobalClass(env, QN_STATE_PACKAGE "NativeFont");
    if (ids.nativeFont) {
        ids.getFontName = env->GetMethodID(ids.nativeFont, "getFontName", "()Ljava/lang/String;");
        if (ids.getFontName)
            ids.getFontSize = env->GetMethodID(ids.nativeFont, "getFontSize", "()I");
        if (ids.getFontSize)
            ids.getFontStyleValue = env->GetMethodID(ids.nativeFont, "getFontStyleValue", "()I");
    }
    if (!env->ExceptionCheck())
        ids.intArray = GlobalClass(env, "[I");
    if (!env->ExceptionCheck())
        ids.doubleArray = GlobalClass(env, "[D");
    if (!env->ExceptionCheck())
        ids.objectArray = GlobalClass(env, "[Ljava/lang/Object;");
    if (!env->ExceptionCheck())
        return true;
    // References taken before the failure are given back, and the struct is emptied so that no
    // deleted reference can be used through it.
    for (jclass held : {ids.grayscaleState, ids.dicomOverlay, ids.nativeFont, ids.intArray, ids.doubleArray,
                        ids.objectArray})
        if (held)
            env->DeleteGlobalRef(held);
    ids = StateJavaIDs();
    return false;
}

// The published identifiers, filled now when nothing was published yet; null when they cannot be had (a Java
// exception is then pending).
const StateJavaIDs* JavaIDs(JNIEnv* env) {
    if (const StateJavaIDs* published = gStateIDs.load(std::memory_order_acquire))
        return published;
    // Filled privately and published only when complete, so a reader that finds the pointer set
    // can use every identifier without a lock. Two threads may both get this far; the exchange
    // below settles which filling stays.
    StateJavaIDs fresh;
    if (!FillIDs(env, fresh))
        return nullptr;
    auto* filled = new (std::nothrow) StateJavaIDs(fresh);
    if (!filled)
        throw std::bad_alloc();
    const StateJavaIDs* expected = nullptr;
    // On failure the exchange writes the winner's pointer into expected, and that is what gets
    // returned. The loser deletes its own global references, since nothing else knows of them.
    if (!gStateIDs.compare_exchange_strong(expected, filled, std::memory_order_acq_rel)) {
        // Another thread published first: its filling is as good.
        for (jclass held : {fresh.grayscaleState, fresh.dicomOverlay, fresh.nativeFont, fresh.intArray,
                            fresh.doubleArray, fresh.objectArray})
            env->DeleteGlobalRef(held);
        delete filled;
        return expected;
    }
    return filled;
}

// One of the viewer's fonts, when it names one.
template <class Set>
void TakeFont(JNIEnv* env, const StateJavaIDs& ids, const char* getter, Set set) {
    // The getter is static and is looked up on each call, as it is not among the cached
    // identifiers. A missing one leaves an exception pending, which the caller checks for after
    // TakeFont returns.
    jmethodID method = env->GetStaticMethodID(ids.grayscaleState, getter, kFontSignature);
    if (!method)
        return;
    jobject font = env->CallStaticObjectMethod(ids.grayscaleState, method);
    // A null font means the viewer names none, and the font in force stays.
    if (!font || env->ExceptionCheck())
        return;
    RWCString name = QNUtil::takeString(env, QNUtil::callObject(env, font, ids.getFontName));
    jint size = QNUtil::callInt(env, font, ids.getFontSize);
    jint weight = QNUtil::callInt(env, font, ids.getFontStyleValue);
    env->DeleteLocalRef(font);
    // The font is installed only after name, size and style have all been read, so an exception
    // halfway never leaves a partly read font in use.
    if (!env->ExceptionCheck())
        set(QNFont(name, size, weight));
}

// The elements of the array getObjectsForNative handed out. Each element is a new local reference that the
// caller deletes (Element does).
class Element {
public:
    // An index outside the array would raise a Java exception, so convert checks the array's
    // length before it builds the first Element.
    Element(JNIEnv* env, jobjectArray array, int index)
        : itsEnv(env), itsObject(env->GetObjectArrayElement(array, index)) {}
    ~Element() {
        if (itsObject)
            itsEnv->DeleteLocalRef(itsObject);
    }
    // A copy would delete the same local reference a second time.
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    // The reference is lent: it is valid only while this Element lives.
    jobject get() const { return itsObject; }
    explicit operator bool() const { return itsObject != nullptr; }

    // The first count values of an array of the class, which must hold at least count; false otherwise (an
    // element of another class or a shorter array is treated as a missing one).
    bool ints(const StateJavaIDs& ids, jint* values, jsize count) const {
        if (!fits(ids.intArray, count))
            return false;
        itsEnv->GetIntArrayRegion(static_cast<jintArray>(itsObject), 0, count, values);
        return true;
    }
    bool doubles(const StateJavaIDs& ids, jdouble* values, jsize count) const {
        if (!fits(ids.doubleArray, count))
            return false;
        itsEnv->GetDoubleArrayRegion(static_cast<jdoubleArray>(itsObject), 0, count, values);
        return true;
    }

private:
    // The order of the tests matters. IsInstanceOf answers true for a null object, so null is
    // ruled out first, and GetArrayLength may be called only on an array, so the class is tested
    // before the length. A longer array is accepted and its surplus ignored.
    bool fits(jclass arrayClass, jsize count) const {
        return itsObject && arrayClass && itsEnv->IsInstanceOf(itsObject, arrayClass) &&
               itsEnv->GetArrayLength(static_cast<jarray>(itsObject)) >= count;
    }

    JNIEnv* itsEnv;
    jobject itsObject;
};

// The element indices of the array (apart from the class's own names).
namespace element {
// These numbers are an agreement with the Java method that fills the array. An element moved on
// one side only would be read as something else.
constexpr int kAutoInvertText = 0;
constexpr int kProbe = 1;
constexpr int kDICOMOverlay = 2;
constexpr int kOverlayDisplaySettings = 3;
constexpr int kOverlayFont = 4;
constexpr int kOverlayFontName = 5;
constexpr int kViewCode = 6;
constexpr int kPalette = 7;
constexpr int kStatusText = 8;
constexpr int kLossyCompressionText = 9;
constexpr int kSecondStatusText = 10;
constexpr int kCutLines = 11;
constexpr int kOverlayIcons = 12;
constexpr int kGraphicAnnotations = 13;
constexpr int kMagnifyGlass = 14;
constexpr int kHotLight = 15;
constexpr int kCADMarkings = 16;
constexpr int kCADMarkingSummary = 17;
constexpr int kCrossReferenceLine = 18;
constexpr int kThreeDCursor = 19;
// Two words. In the first, bit 0 is invert, 1 auto-invert, 2 window level instead of VOI LUT, 3
// horizontal flip, 5 DICOM text, 6 colour window level, 7 burnt-in overlay planes and 8 the shadow
// switch; bit 4 is not read. In the second, bit 0 is ultrasound regions, 1 annotations, 2
// cross-reference lines, 3 CAD markings and 4 their summary.
constexpr int kFlags = 20;
// Three values: zoom factor, window width and window centre, in that order.
constexpr int kDoubles = 21;
// Nine values: 0 the VOI LUT index, 1 and 2 the pan, 3 the rotation, 4 the sharpen level, 5 the
// interpolation code, 6 and 7 the halves of the data set handle, and 8 the placement of the view
// code.
constexpr int kInts = 22;
constexpr int kLines = 23;
constexpr int kAngles = 24;
constexpr int kCobbAngles = 25;
constexpr int kCurrentLine = 26;
constexpr int kROIs = 27;
constexpr int kTexts = 28;
constexpr int kArrows = 29;
constexpr int kSpineLabels = 30;
constexpr int kBinocular = 31;
constexpr int kPlumbLines = 32;
constexpr int kTransicialLines = 33;
constexpr int kJointLines = 34;
} // namespace element

// Eight numbers followed by four switches.
constexpr int kOverlayDisplayValues = 12;
// The references one conversion holds at once, with room to spare.
constexpr int kConvertFrame = 48;

// The cast to unsigned keeps the shift well defined for a negative word. With word 0x120, position
// 5 gives 288 >> 5 = 9, whose lowest bit is 1, so true; position 6 gives 4, so false. Positions
// run from 0 to 31.
bool Bit(jint word, int position) { return ((static_cast<unsigned>(word) >> position) & 1u) != 0; }

} // namespace

QNPresentationState::QNPresentationState() : QNPresentationState("QNPresentationState") {
    // Has to come after the delegated constructor, which sets the flag to true. A state built this
    // way logs a warning when update gets null; one built with a class name stays quiet.
    itsQuietNullUpdate = false;
}

// The starting values leave pixels unscaled, with slope 1 and intercept 0. The three overlays are
// created here and used later without a null test almost everywhere, so they must exist from the
// start.
QNPresentationState::QNPresentationState(const char* theClassName)
    : itsZoomFactor(0.0), itsPanX(0), itsPanY(0), itsAnnotationFontSize(16), itsRotation(0),
      itsAnnotationsShown(true), itsCrossReferenceLinesShown(true), itsOverlayPlanesBurntIn(true),
      itsHorizontalFlip(false), itsDICOMTextOverlayShown(false), itsColorWindowLevelApplied(false),
      itsPaletteCount(0), itsSharpenLevel(0), itsDICOMOverlay(new QNDICOMOverlay()),
      itsCADMarkingSummaryOverlay(new QNCADMarkingSummaryOverlay()), itsViewCodeOverlay(new QNMGViewCodeOverlay()),
      itsPresentationLUTItem(nullptr), itsAnnotationFontName("Arial"), itsUSRegionsShown(true),
      itsCADMarkingsShown(true), itsCADMarkingSummaryShown(true), itsReadWithoutOverlayInterface(false),
      itsPresentationIntentTextColor(0), itsWindowWidth(1.0), itsWindowCenter(0.0), itsRescaleSlope(1.0),
      itsRescaleIntercept(0.0), itsInvert(false), itsAutoInvert(false), itsWindowLevelInsteadOfVOILUT(false),
      itsVOILUTIndex(0), itsColorMapping(false), itsQuietNullUpdate(true) {
    setClassName(theClassName);
    // Every slot gets an empty collection, because convert and hasAnnotations dereference them
    // without testing for null.
    for (auto& collection : itsCollections)
        collection.reset(new QNAnnotationCollection());
}

// Defaulted here rather than in the header because destroying the owned overlays and glasses needs
// their complete types, which the includes above provide.
QNPresentationState::~QNPresentationState() = default;

// The collection stays owned by the state. An index that is negative or too large gives null.
QNAnnotationCollection* QNPresentationState::getAnnotationCollection(int theIndex) const {
    return theIndex >= 0 && theIndex < kCollectionCount ? itsCollections[theIndex].get() : nullptr;
}

// Fills this state from the Java one. The steps depend on each other: flags gate later reading,
// and the magnifying glass must be known before the CAD markings. There is no rollback, so when a
// step throws, the values set by earlier steps remain.
void QNPresentationState::convert(JNIEnv* env, jclass javaClass, jobject javaState, jobject overlay) {
    try {
        // The instance test ensures that method identifiers looked up on javaClass may be called
        // on javaState.
        if (!env || !javaClass || !javaState || env->ExceptionCheck() || !env->IsInstanceOf(javaState, javaClass))
            throw QNException("Invalid Presentation state object list.");
        JavaAnnotationObject::LocalFrame frame(env, kConvertFrame);
        // Catches a Java exception raised while the frame was being opened, before any lookup is
        // made.
        EndOnJavaException(env, __LINE__);
        const StateJavaIDs* ids = JavaIDs(env);
        if (!ids)
            ThrowJavaException(__LINE__);
        // The cached method identifiers belong to this class. For another class the same methods
        // are looked up afresh, here and in convertDICOMOverlay.
        const bool grayscale = env->IsSameObject(javaClass, ids->grayscaleState);

        // 1. The element list.
        jmethodID objectsForNative = grayscale ? ids->getObjectsForNative
                                               : env->GetMethodID(javaClass, "getObjectsForNative",
                                                                  kObjectsForNativeSignature);
        // The overlay may be null, in which case the Java method receives null too.
        jvalue overlayArgument;
        overlayArgument.l = overlay;
        jobject list = QNUtil::callObject(env, javaState, objectsForNative, &overlayArgument);
        // The pending exception is tested first because the other two tests are JNI calls. Once
        // the length is known to suffice, the element reads below need no bounds checks.
        if (env->ExceptionCheck() || !list || !env->IsInstanceOf(list, ids->objectArray) ||
            env->GetArrayLength(static_cast<jarray>(list)) < kElementCount)
            throw QNException("Invalid Presentation state object list.");
        auto elements = static_cast<jobjectArray>(list);

        // 2, 3. Display values and flags.
        jdouble doubles[3];
        // The temporary Element lives to the end of this condition. That is long enough, as the
        // numbers are copied into the local array.
        if (!Element(env, elements, element::kDoubles).doubles(*ids, doubles, 3))
            throw QNException("Invalid double values in PresentationState object");
        itsZoomFactor = doubles[0];
        itsWindowWidth = doubles[1];
        itsWindowCenter = doubles[2];
        jint flags[2];
        if (!Element(env, elements, element::kFlags).ints(*ids, flags, 2))
            throw QNException("Invalid flag values in PresentationState object");
        itsInvert = Bit(flags[0], 0);
        itsAutoInvert = Bit(flags[0], 1);
        itsWindowLevelInsteadOfVOILUT = Bit(flags[0], 2);

        // 4, 5. The auto-invert text and the int values.
        itsAutoInvertText = QNUtil::getObjectArrayString(env, elements, element::kAutoInvertText);
        jint ints[9];
        if (!Element(env, elements, element::kInts).ints(*ids, ints, 9))
            throw QNException("Invalid int values in PresentationState object");
        itsVOILUTIndex = ints[0];
        // The data set's native handle, in two halves: all 64 bits of it. Only a live data set handed out to
        // Java is read, and held while the state borrows its item.
        if (const jlong dataSet = joinJavaHandle(ints[6], ints[7])) {
            // The registry is asked for these two kinds only. A handle it does not know ends the
            // conversion instead of being dereferenced.
            HandleRegistry::Hold held = HandleRegistry::Find(fromJavaHandle<const void>(dataSet),
                                                             HandleRegistry::DataObject | HandleRegistry::SequenceItem);
            if (!held)
                throw QNException("Invalid DICOMDataObject Instance.");
            setPresentationLUTItem(std::move(held));
        } else {
            // The cast selects the pointer overload, which drops both the item and the hold left
            // by an earlier conversion.
            setPresentationLUTItem(static_cast<DICOMObject*>(nullptr));
        }
        itsPanX = ints[1];
        itsPanY = ints[2];
        itsRotation = static_cast<short>(ints[3]);
        itsSharpenLevel = ints[4];

        // 6. The probe, under the shadow switch the previous state left.
        {
            // The inner braces release the element before the exception check that follows. This
            // is allowed even with an exception pending, since DeleteLocalRef is one of the few
            // JNI calls that permit it.
            Element probe(env, elements, element::kProbe);
            QNAnnotationReader::getProbeAnnotation(env, probe.get(), itsCollections[kAnnotations].get(), overlay);
        }
        EndOnJavaException(env, __LINE__);

        // 7.
        itsHorizontalFlip = Bit(flags[0], 3);
        // Affects every state, as the code is kept once for the process.
        updateImageResamplingInterpolation(ints[5]);
        itsDICOMTextOverlayShown = Bit(flags[0], 5);
        itsColorWindowLevelApplied = Bit(flags[0], 6);
        itsOverlayPlanesBurntIn = Bit(flags[0], 7);
        // Placed after the probe and before the remaining annotations, so those are read under
        // this state's own switch. Moving it would change which switch they see.
        QNShadowMode::set(Bit(flags[0], 8));

        // 8. Nothing more without an overlay interface.
        if (!overlay) {
            // What was read up to this point stays in force. Overlays, palette, texts and glasses
            // keep whatever they held before.
            itsReadWithoutOverlayInterface = true;
            return;
        }

        // 9. The DICOM text overlay.
        {
            Element dicomOverlay(env, elements, element::kDICOMOverlay);
            // Null has to be excluded first, because IsInstanceOf accepts it.
            if (dicomOverlay && env->IsInstanceOf(dicomOverlay.get(), ids->dicomOverlay)) {
                // Only the texts depend on this flag; the font and the display settings are read
                // even while the text is hidden.
                if (itsDICOMTextOverlayShown)
                    convertDICOMOverlay(env, javaClass, javaState, dicomOverlay.get());
                EndOnJavaException(env, __LINE__);
                jint font[2];
                if (Element(env, elements, element::kOverlayFont).ints(*ids, font, 2)) {
                    itsDICOMOverlay->setFontSize(font[0]);
                    itsDICOMOverlay->setFontStyle(font[1]);
                    RWCString fontName = QNUtil::getObjectArrayString(env, elements, element::kOverlayFontName);
                    // A null name keeps the font name already set, although size and style have
                    // changed.
                    if (!fontName.isNull())
                        itsDICOMOverlay->setFontName(fontName);
                }
                Element displaySettings(env, elements, element::kOverlayDisplaySettings);
                readOverlayDisplaySettings(env, dicomOverlay.get(), displaySettings.get());
            }
        }

        // 10. The view code.
        {
            RWCString viewCode = QNUtil::getObjectArrayString(env, elements, element::kViewCode);
            setViewCode(viewCode, ints[8]);
        }

        // 11. Palette and texts.
        {
            Element palette(env, elements, element::kPalette);
            int count = 0;
            std::unique_ptr<jshort[]> values =
                QNUtil::getShortArray(env, static_cast<jshortArray>(palette.get()), &count);
            // A palette of fewer than 256 entries of three values is no palette.
            if (values && count >= kPaletteValues) {
                // If the allocation fails, the palette is null and its count 0, so the loop does
                // not run. Java has no unsigned short, so the cast restores the upper half of the
                // range: -1 becomes 65535. An array that is too short never gets here and leaves
                // the earlier palette in place.
                itsPalette.reset(new (std::nothrow) unsigned short[static_cast<std::size_t>(count)]);
                itsPaletteCount = itsPalette ? count : 0;
                for (int i = 0; i < itsPaletteCount; ++i)
                    itsPalette[i] = static_cast<unsigned short>(values[i]);
            }
        }
        itsStatusText = QNUtil::getObjectArrayString(env, elements, element::kStatusText);
        itsLossyCompressionText = QNUtil::getObjectArrayString(env, elements, element::kLossyCompressionText);
        itsSecondStatusText = QNUtil::getObjectArrayString(env, elements, element::kSecondStatusText);
        EndOnJavaException(env, __LINE__);

        QNAnnotationCollection* annotations = itsCollections[kAnnotations].get();
        // Joins an array index with the kind of annotation to build from it. The two numberings
        // are independent, so each call has to pair them correctly. Everything read this way lands
        // in the one general collection.
        auto vectorOf = [&](int index, int kind) {
            Element vector(env, elements, index);
            QNAnnotationReader::convertAnnotationVector(env, vector.get(), annotations, overlay, kind);
        };

        // 12. Ultrasound regions.
        itsUSRegionsShown = Bit(flags[1], 0);
        if (itsUSRegionsShown) {
            // The three ultrasound readers are given the Java state itself instead of an element
            // of the list, and each is followed by its own exception check.
            QNAnnotationReader::convertUSRegionAnnotations(env, javaClass, javaState, annotations, overlay);
            EndOnJavaException(env, __LINE__);
            QNAnnotationReader::convertUSRegionArrowAnnotations(env, javaClass, javaState, annotations, overlay);
            EndOnJavaException(env, __LINE__);
            QNAnnotationReader::convertUSRegionLineAnnotations(env, javaClass, javaState, annotations, overlay);
            EndOnJavaException(env, __LINE__);
        }

        // 13. The measurements and labels.
        itsAnnotationsShown = Bit(flags[1], 1);
        if (itsAnnotationsShown) {
            vectorOf(element::kLines, QNAnnotationReader::kLine);
            vectorOf(element::kPlumbLines, QNAnnotationReader::kPlumbLine);
            vectorOf(element::kTransicialLines, QNAnnotationReader::kTransicialLine);
            vectorOf(element::kJointLines, QNAnnotationReader::kJointLine);
            vectorOf(element::kAngles, QNAnnotationReader::kAngle);
            vectorOf(element::kCobbAngles, QNAnnotationReader::kCobbAngle);
            {
                // This element is a single line and not a vector of them, hence the separate
                // reader.
                Element line(env, elements, element::kCurrentLine);
                QNAnnotationReader::addLineAnnotation(env, line.get(), annotations, overlay);
            }
            EndOnJavaException(env, __LINE__);
            vectorOf(element::kROIs, QNAnnotationReader::kROI);
            vectorOf(element::kTexts, QNAnnotationReader::kText);
            vectorOf(element::kArrows, QNAnnotationReader::kArrow);
            {
                // Spine labels go into a collection of their own, though the same flag governs
                // them.
                Element spine(env, elements, element::kSpineLabels);
                QNAnnotationReader::getSpineAnnotations(env, spine.get(), itsCollections[kSpineLabels].get(),
                                                        overlay);
            }
            EndOnJavaException(env, __LINE__);
        }

        // 14. Always.
        vectorOf(element::kCutLines, QNAnnotationReader::kCutLines);
        vectorOf(element::kOverlayIcons, QNAnnotationReader::kOverlayIcon);
        vectorOf(element::kGraphicAnnotations, QNAnnotationReader::kGraphicAnnotation);

        // 15, 16. The glasses.
        RECT glassArea{0, 0, 0, 0};
        {
            Element magnifier(env, elements, element::kMagnifyGlass);
            // The state takes ownership of the new glass and the former one is destroyed. Its
            // rectangle is copied out because step 17 passes it to the CAD marking reader; without
            // a glass it remains all zeros.
            setMagnifyGlass(QNMagnifyProcessor::getMagnifyGlass(env, magnifier.get(), overlay));
            if (itsMagnifyGlass)
                glassArea = RECT{itsMagnifyGlass->left, itsMagnifyGlass->top, itsMagnifyGlass->right,
                                 itsMagnifyGlass->bottom};
        }
        EndOnJavaException(env, __LINE__);
        {
            Element binocular(env, elements, element::kBinocular);
            setBinocular(QNBinocular::getMaskGlass(env, binocular.get(), overlay));
        }
        EndOnJavaException(env, __LINE__);
        {
            Element hotLight(env, elements, element::kHotLight);
            setHotlight(QNHotlight::getMaskGlass(env, hotLight.get(), overlay));
        }
        EndOnJavaException(env, __LINE__);

        // 17. CAD markings and their summary.
        itsCADMarkingsShown = Bit(flags[1], 3);
        itsCADMarkingSummaryShown = Bit(flags[1], 4);
        if (itsCADMarkingsShown) {
            Element markings(env, elements, element::kCADMarkings);
            QNAnnotationReader::getCADMarkings(env, markings.get(), itsCollections[kCADMarkings].get(), overlay,
                                               glassArea);
        }
        EndOnJavaException(env, __LINE__);
        if (itsCADMarkingSummaryShown && itsCADMarkingSummaryOverlay) {
            Element summary(env, elements, element::kCADMarkingSummary);
            QNAnnotationReader::getCADMarkingSummaryOverlay(env, javaClass, javaState, summary.get(),
                                                            itsCADMarkingSummaryOverlay.get(), overlay);
        }
        EndOnJavaException(env, __LINE__);

        // 18, 19. Cross-reference line and 3D cursor.
        itsCrossReferenceLinesShown = Bit(flags[1], 2);
        if (itsCrossReferenceLinesShown) {
            Element line(env, elements, element::kCrossReferenceLine);
            QNAnnotationReader::getCrossReferenceLine(env, line.get(), itsCollections[kCrossReferenceLines].get(),
                                                      overlay);
        }
        EndOnJavaException(env, __LINE__);
        {
            // No flag governs the cursor, so it is read on every full conversion.
            Element cursor(env, elements, element::kThreeDCursor);
            QNAnnotationReader::getThreeDCursor(env, cursor.get(), itsCollections[kThreeDCursor].get(), overlay);
        }
        EndOnJavaException(env, __LINE__);
    } catch (const QNException& e) {
        // Both handlers log and then rethrow the same exception, so the caller still has to deal
        // with it. The second also covers exceptions of other types, such as the std::bad_alloc
        // from JavaIDs.
        logError("convert : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        logFatal("convert : Caught unhandled exception while setting presentationstate to rendering engine.");
        throw;
    }
}

// Puts the corner texts into areas 0 to 3 of the overlay and the orientation labels into areas 4
// to 7. The identifiers are only loaded here, not filled, because convert has already had them
// published.
void QNPresentationState::convertDICOMOverlay(JNIEnv* env, jclass javaClass, jobject javaState,
                                              jobject dicomOverlay) {
    const StateJavaIDs* ids = gStateIDs.load(std::memory_order_acquire);
    if (!ids || !ids->getAnnotations)
        return;
    auto lines = static_cast<jobjectArray>(QNUtil::callObject(env, dicomOverlay, ids->getAnnotations));
    if (!lines)
        return;
    const jsize count = env->GetArrayLength(lines);
    // An empty array ends the method here, so the orientation labels are not read either.
    if (count == 0) {
        env->DeleteLocalRef(lines);
        return;
    }
    // A null entry closes the current corner and the texts after it belong to the next. With {"A",
    // "B", null, "C"}, A and B go to corner 0 and C to corner 1. Two nulls in a row leave a corner
    // empty.
    int corner = 0;
    for (jsize i = 0; i < count; ++i) {
        jobject line = env->GetObjectArrayElement(lines, i);
        if (!line) {
            ++corner;
            continue;
        }
        RWCString text = QNUtil::toRWCString(env, line);
        env->DeleteLocalRef(line);
        // Tested only when a text turns up, so a closing null after the fourth corner does no
        // harm. A text beyond it is logged and ends the loop, while the orientation labels are
        // still read.
        if (corner > 3) {
            QNLog::writeLine(QNR_LOG_ERROR, "QNPresentationState::convertDICOMOverlay() Location index out of range",
                             env);
            break;
        }
        if (!text.isNull())
            itsDICOMOverlay->addText(corner, text);
    }
    env->DeleteLocalRef(lines);

    jmethodID orientationMethod = env->IsSameObject(javaClass, ids->grayscaleState)
                                      ? ids->getPatatientOrientation
                                      : env->GetMethodID(javaClass, "getPatatientOrientation", kOrientationSignature);
    if (!orientationMethod)
        return;
    auto labels = static_cast<jobjectArray>(QNUtil::callObject(env, javaState, orientationMethod));
    if (!labels)
        return;
    // The labels are told apart by position alone, so an array of any other length is refused as a
    // whole.
    if (env->GetArrayLength(labels) != 4) {
        QNLog::writeLine(QNR_LOG_ERROR, "QNPresentationState::convertDICOMOverlay() Invalid orientation array length.",
                         env);
    } else {
        for (int i = 0; i < 4; ++i) {
            jobject label = env->GetObjectArrayElement(labels, i);
            // A missing label leaves its area without new text; the others keep their places
            // because the index still advances.
            if (!label)
                continue;
            itsDICOMOverlay->addText(4 + i, QNUtil::toRWCString(env, label));
            env->DeleteLocalRef(label);
        }
    }
    env->DeleteLocalRef(labels);
}

// Works on a copy of the overlay's settings, so nothing takes effect until setDisplaySettings is
// called.
void QNPresentationState::readOverlayDisplaySettings(JNIEnv* env, jobject dicomOverlay, jobject displaySettings) {
    if (!dicomOverlay)
        return;
    QNDICOMOverlay::DisplaySettings settings = itsDICOMOverlay->getDisplaySettings();
    // Switched off and stored before the Java values are examined. When those are missing or too
    // few, the ruler is therefore off and all other settings stay as they were.
    settings.flags[QNDICOMOverlay::DisplaySettings::kRulerShown] = false;
    itsDICOMOverlay->setDisplaySettings(settings);
    const StateJavaIDs* ids = gStateIDs.load(std::memory_order_acquire);
    if (!displaySettings || !ids || !env->IsInstanceOf(displaySettings, ids->intArray) ||
        env->GetArrayLength(static_cast<jarray>(displaySettings)) < kOverlayDisplayValues)
        return;
    jint values[kOverlayDisplayValues];
    env->GetIntArrayRegion(static_cast<jintArray>(displaySettings), 0, kOverlayDisplayValues, values);
    for (int i = 0; i < 8; ++i)
        settings.values[i] = values[i];
    // The switches follow the eight numbers, and only a positive value turns one on: values[9] = 1
    // sets flags[1], while 0 or -1 clears it.
    for (int i = 0; i < 4; ++i)
        settings.flags[i] = values[8 + i] > 0;
    itsDICOMOverlay->setDisplaySettings(settings);
}

// The placement packs the row into its lowest byte and the side into the next. 0x0201 is row 1,
// side 2 and gives position 0; 0x0103 is row 3, side 1 and gives position 3. A null code changes
// neither code nor position.
void QNPresentationState::setViewCode(const RWCString& theViewCode, int thePlacement) {
    if (theViewCode.isNull())
        return;
    itsViewCodeOverlay->setViewCode(theViewCode);
    const int row = thePlacement & 0xFF;
    const int side = (thePlacement >> 8) & 0xFF;
    // A zero in either byte means no placement. The new code has been set by then and appears in
    // the former corner.
    if (row <= 0 || side <= 0)
        return;
    // Row 1 the top corners, 3 the bottom ones; side 2 the left corner, any other the right. Another row keeps
    // the corner as it was.
    if (row == 1)
        itsViewCodeOverlay->setPosition(side == 2 ? 0 : 1);
    else if (row == 3)
        itsViewCodeOverlay->setPosition(side == 2 ? 2 : 3);
}

// The pointer overload clears the stored hold, so the new one can be stored only after that call.
// Until then the parameter keeps the data set alive.
void QNPresentationState::setPresentationLUTItem(HandleRegistry::Hold theDataSet) {
    setPresentationLUTItem(static_cast<DICOMObject*>(static_cast<DICOMDataObject*>(theDataSet.get())));
    itsPresentationLUTDataSet = std::move(theDataSet);
}

// Keeps a borrowed pointer to the first item of the Presentation LUT Sequence, (2050,0010). Called
// directly, it holds nothing, so the caller must keep the object alive for as long as the item is
// used.
void QNPresentationState::setPresentationLUTItem(DICOMObject* theObject) {
    // Clearing both members first means that each early return below leaves no item from the
    // previous data set.
    itsPresentationLUTDataSet = HandleRegistry::Hold();
    itsPresentationLUTItem = nullptr;
    if (!theObject)
        return;
    VR* element = theObject->GetVR(0x2050, 0x0010);
    SequenceVR* sequence = element ? element->GetAsSequenceVR() : nullptr;
    if (!sequence || sequence->Entries() == 0)
        return;
    itsPresentationLUTItem = (*sequence->GetSequenceArray())[0];
}

// Takes ownership and destroys the glass held before; a null pointer simply removes it.
void QNPresentationState::setMagnifyGlass(std::unique_ptr<QNMagnifyGlass> theGlass) {
    itsMagnifyGlass = std::move(theGlass);
}

void QNPresentationState::setBinocular(std::unique_ptr<QNBinocular> theBinocular) {
    itsBinocular = std::move(theBinocular);
}

void QNPresentationState::setHotlight(std::unique_ptr<QNHotlight> theHotlight) {
    itsHotlight = std::move(theHotlight);
}

// Copies the display values and the lossy compression and presentation intent texts. Annotation
// collections, overlays, glasses, the palette and the presentation LUT item are left as they are.
void QNPresentationState::update(const QNPresentationState* thePresentationState) {
    if (!thePresentationState) {
        if (!itsQuietNullUpdate)
            logWarning("update : Invalid Argument thePresentationState == NULL");
        return;
    }
    const QNPresentationState& other = *thePresentationState;
    itsZoomFactor = other.itsZoomFactor;
    itsWindowWidth = other.itsWindowWidth;
    itsWindowCenter = other.itsWindowCenter;
    itsRescaleSlope = other.itsRescaleSlope;
    itsRescaleIntercept = other.itsRescaleIntercept;
    itsInvert = other.itsInvert;
    itsAutoInvert = other.itsAutoInvert;
    itsColorWindowLevelApplied = other.itsColorWindowLevelApplied;
    itsWindowLevelInsteadOfVOILUT = other.itsWindowLevelInsteadOfVOILUT;
    itsAutoInvertText = other.itsAutoInvertText;
    itsVOILUTIndex = other.itsVOILUTIndex;
    itsPanX = other.itsPanX;
    itsPanY = other.itsPanY;
    itsRotation = other.itsRotation;
    itsHorizontalFlip = other.itsHorizontalFlip;
    itsSharpenLevel = other.itsSharpenLevel;
    itsOverlayPlanesBurntIn = other.itsOverlayPlanesBurntIn;
    itsLossyCompressionText = other.itsLossyCompressionText;
    // The direction is from the object to the argument: the other state's annotation is written
    // into this one.
    other.itsLossyCompressionAnnotation.copy(&itsLossyCompressionAnnotation);
    itsPresentationIntentText = other.itsPresentationIntentText;
    itsPresentationIntentTextColor = other.itsPresentationIntentTextColor;
}

// True as soon as one collection has an entry or one overlay area has a text. The binocular and
// the hotlight are not consulted.
bool QNPresentationState::hasAnnotations() const {
    for (const auto& collection : itsCollections)
        if (collection->getCount() > 0)
            return true;
    for (int area = 0; area < QNDICOMOverlay::kAreaCount; ++area)
        if (itsDICOMOverlay->getTextCount(area) > 0)
            return true;
    return itsMagnifyGlass || itsLossyCompressionAnnotation.hasNonGrayColor() || !itsPresentationIntentText.isNull();
}

void QNPresentationState::setLossyCompressionRatio(int theRatio, bool theForceRed) {
    // Starts again from the stored text, so repeated calls do not pile up ratios: 10 and then 20
    // end in "20:1" alone, not "10:1 20:1".
    itsLossyCompressionAnnotation.setText(itsLossyCompressionText);
    itsLossyCompressionAnnotation.applyStylePrefix();
    // With "LOSSY" left after the prefix step, a ratio of 10 gives "LOSSY 10:1". Zero or a
    // negative ratio counts as unknown, and the fixed sentence replaces the text.
    if (theRatio >= 1) {
        // At most 49 characters: a long prefix is cut.
        char caption[50];
        QNFormat::print(caption, sizeof caption, "%s %d:1", itsLossyCompressionAnnotation.getText().data(),
                        theRatio);
        itsLossyCompressionAnnotation.setText(caption);
    } else {
        itsLossyCompressionAnnotation.setText("LOSSY COMPRESSION WITH RATIO UNSPECIFIED");
    }
    // An unknown ratio is always coloured. For a known one without theForceRed, this step leaves
    // the colour alone.
    if (theRatio < 1 || theForceRed)
        itsLossyCompressionAnnotation.setColor(0x0000FF);
}

// Copies the text, so the caller keeps its own object; null leaves the present annotation
// unchanged.
void QNPresentationState::setLossyCompressionAnnotation(const QNText* theText) {
    if (theText)
        theText->copy(&itsLossyCompressionAnnotation);
}

void QNPresentationState::updateImageResamplingInterpolation(int theCode) {
    // Storing and comparing happen in one atomic step, so when several threads bring the same new
    // code, only the one that changed it logs. Codes other than the two named below are stored
    // without a message.
    if (gInterpolation.exchange(theCode, std::memory_order_relaxed) == theCode)
        return;
    if (theCode == kLinear)
        QNLog::writeLine(QNR_LOG_INFO, "QNPresentationState::updateImageResamplingInterpolation: Image Resampling "
                                       "Interpolation value is changed to Linear.");
    else if (theCode == kSuperSampling)
        QNLog::writeLine(QNR_LOG_INFO, "QNPresentationState::updateImageResamplingInterpolation: Image Resampling "
                                       "Interpolation value is changed to Super.");
}

int QNPresentationState::getImageResamplingInterpolation() { return gInterpolation.load(std::memory_order_relaxed); }

// Has the identifiers ready before the first conversion and takes over the viewer's fonts. On a
// repeated call the identifiers are reused, but the fonts are asked for again.
void QNPresentationState::cacheJavaIDs(JNIEnv* env) {
    if (!env)
        return;
    EndOnJavaException(env, __LINE__);
    const StateJavaIDs* ids = JavaIDs(env);
    if (!ids)
        ThrowJavaException(__LINE__);
    // The font is set through a static function and so is not tied to one state. The check after
    // each font stops the next lookup from running with an exception pending.
    TakeFont(env, *ids, "getSpineLabelFont", [](const QNFont& font) { QNFont::setSpineLabelFont(font); });
    EndOnJavaException(env, __LINE__);
    TakeFont(env, *ids, "getAnnotationFont", [](const QNFont& font) { QNFont::setAnnotationFont(font); });
    EndOnJavaException(env, __LINE__);
}
