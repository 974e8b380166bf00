#pragma once

#include <jni.h>

#include <memory>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"
#include "rastro/base/QNObject.h"
#include "rastro/base/RastroApi.h"
#include "rastro/drawing/QNText.h"
#include "tagcore/foundation/HandleRegistry.h"

class DICOMDataObject;
class DICOMObject;
class QNAnnotationCollection;
class QNBinocular;
class QNCADMarkingSummaryOverlay;
class QNDICOMOverlay;
class QNHotlight;
class QNMGViewCodeOverlay;
struct QNMagnifyGlass;

// The renderer's copy of everything that decides how one image is shown: window and level, VOI lookup-table
// choice, inversion, rescale, zoom and pan, rotation and flip, sharpening, overlays and text overlays, mask
// glasses, the palette and all annotations already turned into drawable objects. convert reads it once from
// one of the viewer's Java presentation states, through the flat array of 35 elements its
// getObjectsForNative hands out; the renderer compares it with the state it shows, copies what it keeps with
// update, and the pipeline, the overlays and the annotation drawing read it.
//
// Process-wide, read by every renderer: the annotation shadow switch (QNShadowMode) and the resampling
// interpolation code, both written by every convert, and the two annotation fonts (QNFont) and the Java
// identifiers, written by cacheJavaIDs. Switch and code are atomic.
class RASTRO_API QNPresentationState : public QNObject {
public:
    // The six annotation collections, in the order they are drawn.
    enum Collection {
        kAnnotations = 0,         // measurements and general annotations
        kUnusedAnnotations = 1,   // left empty by the conversion, drawn all the same
        kCrossReferenceLines = 2,
        kThreeDCursor = 3,
        kSpineLabels = 4,
        kCADMarkings = 5,
    };
    static constexpr int kCollectionCount = 6;
    // The number of elements getObjectsForNative must hand out.
    static constexpr int kElementCount = 35;
    // The palette the bitmap takes: 256 entries of three values.
    static constexpr int kPaletteValues = 768;
    // Interpolation codes of the imaging primitives.
    static constexpr int kLinear = 2;
    static constexpr int kSuperSampling = 8;

    QNPresentationState();
    QNPresentationState(const QNPresentationState&) = delete;
    QNPresentationState& operator=(const QNPresentationState&) = delete;
    ~QNPresentationState() override;

    // Fills the state from the Java presentation state through the class that matched it, with the overlay
    // interface Java passed (null: only the display parameters, VOI settings, flags and the probe are read).
    // Throws QNException for an element list that is null, of fewer than 35 elements or not an object array
    // ("Invalid Presentation state object list."), for missing or short flag, double and int arrays, and when a
    // Java getter throws (its Java exception stays pending); what was read before stays in the state.
    void convert(JNIEnv* env, jclass javaClass, jobject javaState, jobject overlay);
    // Copies the display parameters of another state (not its annotations, overlays, glasses or palette). A
    // null state is logged by the base and ignored without a word by the three kinds.
    void update(const QNPresentationState* thePresentationState);

    // True when any collection holds an annotation, the text overlay holds a text, a magnifier is set, the
    // lossy-compression caption is coloured, or the presentation-intent text is set.
    bool hasAnnotations() const;

    // The lossy-compression caption built from the prefix: "<prefix> <ratio>:1" (style prefix applied, at
    // most 49 characters) for a ratio of 1 or more, else "LOSSY COMPRESSION WITH RATIO UNSPECIFIED"; red for a
    // ratio below 1 or when forced (mammograms).
    void setLossyCompressionRatio(int theRatio, bool theForceRed);
    // Copies the text annotation into the caption; null does nothing.
    void setLossyCompressionAnnotation(const QNText* theText);
    RWCString getLossyCompressionText() const { return itsLossyCompressionText; }
    void setLossyCompressionText(const RWCString& thePrefix) { itsLossyCompressionText = thePrefix; }
    const QNText& getLossyCompressionAnnotation() const { return itsLossyCompressionAnnotation; }

    // Keeps the first item of the object's Presentation LUT Sequence (2050,0010), borrowed; null when the
    // object is null or holds no such item. Given the hold of a data set handed out to Java (HandleRegistry),
    // the state keeps that data set alive while it borrows from it, though Java frees it.
    void setPresentationLUTItem(DICOMObject* theObject);
    void setPresentationLUTItem(HandleRegistry::Hold theDataSet);
    DICOMDataObject* getPresentationLUTItem() const { return itsPresentationLUTItem; }

    // The glasses: the state owns them and deletes a replaced one.
    void setMagnifyGlass(std::unique_ptr<QNMagnifyGlass> theGlass);
    void setBinocular(std::unique_ptr<QNBinocular> theBinocular);
    void setHotlight(std::unique_ptr<QNHotlight> theHotlight);
    const QNMagnifyGlass* getMagnifyGlass() const { return itsMagnifyGlass.get(); }
    const QNBinocular* getBinocular() const { return itsBinocular.get(); }
    const QNHotlight* getHotlight() const { return itsHotlight.get(); }

    // Set by the renderer.
    void setRescaleSlope(double theSlope) { itsRescaleSlope = theSlope; }
    void setRescaleIntercept(double theIntercept) { itsRescaleIntercept = theIntercept; }
    void setPresentationIntentText(const RWCString& theText) { itsPresentationIntentText = theText; }
    void setPresentationIntentTextColor(COLORREF theColor) { itsPresentationIntentTextColor = theColor; }
    // The texts and switches the viewer's state sets, for a renderer that shows a state of its own making.
    void setStatusText(const RWCString& theText) { itsStatusText = theText; }
    void setSecondStatusText(const RWCString& theText) { itsSecondStatusText = theText; }
    void setDICOMTextOverlayShown(bool theShown) { itsDICOMTextOverlayShown = theShown; }
    void setCADMarkingSummaryShown(bool theShown) { itsCADMarkingSummaryShown = theShown; }
    // The window and VOI choices, which the conversion reads from Java; the renderer and the lookup-table
    // tests set them directly.
    void setWindow(double theWidth, double theCentre) {
        itsWindowWidth = theWidth;
        itsWindowCenter = theCentre;
    }
    void setInvert(bool theInvert) { itsInvert = theInvert; }
    void setAutoInvert(bool theAutoInvert) { itsAutoInvert = theAutoInvert; }
    void setWindowLevelInsteadOfVOILUT(bool theFlag) { itsWindowLevelInsteadOfVOILUT = theFlag; }
    void setVOILUTIndex(int theIndex) { itsVOILUTIndex = theIndex; }
    // The geometry, sharpening and display switches, which the conversion reads from Java; the renderers'
    // tests and the render program set them directly.
    void setZoomFactor(double theZoom) { itsZoomFactor = theZoom; }
    void setPan(int theX, int theY) {
        itsPanX = theX;
        itsPanY = theY;
    }
    void setRotation(short theRotation) { itsRotation = theRotation; }
    void setHorizontalFlip(bool theFlip) { itsHorizontalFlip = theFlip; }
    void setSharpenLevel(int theLevel) { itsSharpenLevel = theLevel; }
    void setOverlayPlanesBurntIn(bool theBurntIn) { itsOverlayPlanesBurntIn = theBurntIn; }
    void setColorWindowLevelApplied(bool theApplied) { itsColorWindowLevelApplied = theApplied; }
    void setAnnotationsShown(bool theShown) { itsAnnotationsShown = theShown; }
    void setUSRegionsShown(bool theShown) { itsUSRegionsShown = theShown; }
    void setCrossReferenceLinesShown(bool theShown) { itsCrossReferenceLinesShown = theShown; }
    // Asks the window-level step to show a grey image as RGB; the conversion from Java leaves it clear.
    void setColorMapping(bool theFlag) { itsColorMapping = theFlag; }
    bool isColorMapping() const { return itsColorMapping; }

    double getZoomFactor() const { return itsZoomFactor; }
    int getPanX() const { return itsPanX; }
    int getPanY() const { return itsPanY; }
    int getAnnotationFontSize() const { return itsAnnotationFontSize; }
    short getRotation() const { return itsRotation; }
    bool isAnnotationsShown() const { return itsAnnotationsShown; }
    bool isCrossReferenceLinesShown() const { return itsCrossReferenceLinesShown; }
    bool isOverlayPlanesBurntIn() const { return itsOverlayPlanesBurntIn; }
    bool isHorizontalFlip() const { return itsHorizontalFlip; }
    bool isDICOMTextOverlayShown() const { return itsDICOMTextOverlayShown; }
    bool isColorWindowLevelApplied() const { return itsColorWindowLevelApplied; }
    // 16-bit values, getPaletteCount of them (at least 768), or null.
    const unsigned short* getPalette() const { return itsPalette.get(); }
    int getPaletteCount() const { return itsPaletteCount; }
    int getSharpenLevel() const { return itsSharpenLevel; }
    QNDICOMOverlay* getDICOMOverlay() const { return itsDICOMOverlay.get(); }
    QNCADMarkingSummaryOverlay* getCADMarkingSummaryOverlay() const { return itsCADMarkingSummaryOverlay.get(); }
    // Null for an index outside 0 to 5.
    QNAnnotationCollection* getAnnotationCollection(int theIndex) const;
    QNMGViewCodeOverlay* getViewCodeOverlay() const { return itsViewCodeOverlay.get(); }
    const RWCString& getStatusText() const { return itsStatusText; }
    const RWCString& getSecondStatusText() const { return itsSecondStatusText; }
    const RWCString& getAnnotationFontName() const { return itsAnnotationFontName; }
    bool isUSRegionsShown() const { return itsUSRegionsShown; }
    bool isCADMarkingsShown() const { return itsCADMarkingsShown; }
    bool isCADMarkingSummaryShown() const { return itsCADMarkingSummaryShown; }
    bool isReadWithoutOverlayInterface() const { return itsReadWithoutOverlayInterface; }
    const RWCString& getPresentationIntentText() const { return itsPresentationIntentText; }
    COLORREF getPresentationIntentTextColor() const { return itsPresentationIntentTextColor; }
    double getWindowWidth() const { return itsWindowWidth; }
    double getWindowCenter() const { return itsWindowCenter; }
    double getRescaleSlope() const { return itsRescaleSlope; }
    double getRescaleIntercept() const { return itsRescaleIntercept; }
    bool isInvert() const { return itsInvert; }
    bool isAutoInvert() const { return itsAutoInvert; }
    bool isWindowLevelInsteadOfVOILUT() const { return itsWindowLevelInsteadOfVOILUT; }
    const RWCString& getAutoInvertText() const { return itsAutoInvertText; }
    int getVOILUTIndex() const { return itsVOILUTIndex; }

    // The process-wide resampling interpolation (2 linear, 8 super-sampling); a change is logged.
    static void updateImageResamplingInterpolation(int theCode);
    static int getImageResamplingInterpolation();

    // Finds GrayscalePresentationState, DICOMOverlay and NativeFont and their methods, then takes the viewer's
    // spine-label and annotation fonts (a null font keeps the renderer's). A Java exception pending after a
    // step throws QNException "Java exception in native code QNPresentationState at line <n>", the Java
    // exception left pending.
    static void cacheJavaIDs(JNIEnv* env);

protected:
    // For the three kinds, with the class name they log under.
    explicit QNPresentationState(const char* theClassName);

private:
    void readOverlay(JNIEnv* env, jclass javaClass, jobject javaState, jobject dicomOverlay,
                     jobject overlayFontArray, jobject overlayFontName, jobject displaySettings);
    void convertDICOMOverlay(JNIEnv* env, jclass javaClass, jobject javaState, jobject dicomOverlay);
    void readOverlayDisplaySettings(JNIEnv* env, jobject dicomOverlay, jobject displaySettings);
    void setViewCode(const RWCString& theViewCode, int thePlacement);

    double itsZoomFactor;
    int itsPanX;
    int itsPanY;
    int itsAnnotationFontSize;
    short itsRotation;
    bool itsAnnotationsShown;
    bool itsCrossReferenceLinesShown;
    bool itsOverlayPlanesBurntIn;
    bool itsHorizontalFlip;
    bool itsDICOMTextOverlayShown;
    bool itsColorWindowLevelApplied;
    std::unique_ptr<unsigned short[]> itsPalette;
    int itsPaletteCount;
    int itsSharpenLevel;
    std::unique_ptr<QNDICOMOverlay> itsDICOMOverlay;
    std::unique_ptr<QNCADMarkingSummaryOverlay> itsCADMarkingSummaryOverlay;
    std::unique_ptr<QNAnnotationCollection> itsCollections[kCollectionCount];
    std::unique_ptr<QNMGViewCodeOverlay> itsViewCodeOverlay;
    DICOMDataObject* itsPresentationLUTItem;
    // The data set the item belongs to, when it was handed out to Java.
    HandleRegistry::Hold itsPresentationLUTDataSet;
    RWCString itsStatusText;
    RWCString itsLossyCompressionText;
    QNText itsLossyCompressionAnnotation;
    RWCString itsSecondStatusText;
    RWCString itsAnnotationFontName;
    std::unique_ptr<QNMagnifyGlass> itsMagnifyGlass;
    std::unique_ptr<QNBinocular> itsBinocular;
    std::unique_ptr<QNHotlight> itsHotlight;
    bool itsUSRegionsShown;
    bool itsCADMarkingsShown;
    bool itsCADMarkingSummaryShown;
    bool itsReadWithoutOverlayInterface;
    RWCString itsPresentationIntentText;
    COLORREF itsPresentationIntentTextColor;
    double itsWindowWidth;
    double itsWindowCenter;
    double itsRescaleSlope;
    double itsRescaleIntercept;
    bool itsInvert;
    bool itsAutoInvert;
    bool itsWindowLevelInsteadOfVOILUT;
    RWCString itsAutoInvertText;
    int itsVOILUTIndex;
    bool itsColorMapping;
    // The three kinds pass a null state to update without a word.
    bool itsQuietNullUpdate;
};
