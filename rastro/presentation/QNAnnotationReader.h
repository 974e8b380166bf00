#pragma once

#include <jni.h>

#include "platform/gdi/GdiTypes.h"
#include "platform/rw/RWCString.h"

class QNAnnotationCollection;
class QNCADMarkingSummaryOverlay;
class QNIconNode;
class QNPoint;

// The conversion of the viewer's Java annotations into drawable annotations, appended to a collection in the
// order in which they are drawn (what comes later lies on top). Java computes every length, angle and label
// text and maps every point for the rendered output through the overlay interface it is handed; this side
// only reads and draws.
//
// Every reader takes the calling thread's environment, the Java object, the collection and the overlay
// interface. A null object does nothing; a null collection logs "<reader> : Invalid Argument
// theAnnotationCollection == NULL" and appends nothing. An object of another class than the reader's is
// treated as a missing one. Most readers call their class's methods through the identifier cache
// (QNUtil::cacheJavaIDs); those named "by name" below look their class and methods up on every call. A class or
// method the Java application lacks leaves its value at the default (0, false, empty, null) with Java's error
// pending; a missing class makes its reader append nothing. Log lines carry the prefix "QNUtil::".
class QNAnnotationReader {
public:
    QNAnnotationReader() = delete;

    // The kinds of element vectors convertAnnotationVector reads.
    enum Kind {
        kLine = 0,
        kPlumbLine = 1,
        kTransicialLine = 2,
        kJointLine = 3,
        kCutLines = 4,
        kAngle = 5,
        kROI = 6,
        kText = 7,
        kArrow = 8,
        kCobbAngle = 9,
        kOverlayIcon = 10,
        kGraphicAnnotation = 11,
        kGraphicObject = 12,
        kTextObject = 13,
    };

    // Appends every element of a java.util.Vector through the reader of the kind (any other kind appends
    // nothing); null elements are skipped. A Java exception pending after an element throws QNException "Java
    // exception in native code QNUtil at line <n>", which ends the whole conversion; the Java exception stays
    // pending.
    static void convertAnnotationVector(JNIEnv* env, jobject vector, QNAnnotationCollection* collection,
                                        jobject overlay, int kind);

    // Measurements.
    static void addLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection, jobject overlay);
    static void addPlumbLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                       jobject overlay);
    static void addTransicialLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                            jobject overlay);
    static void addJointLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                       jobject overlay);
    static void addAngleAnnotation(JNIEnv* env, jobject angle, QNAnnotationCollection* collection, jobject overlay);
    static void addCobbAngleAnnotation(JNIEnv* env, jobject angle, QNAnnotationCollection* collection,
                                       jobject overlay);
    static void addCutLines(JNIEnv* env, jobject cutLines, QNAnnotationCollection* collection, jobject overlay);
    static void addCutLineAnnotation(JNIEnv* env, jobject cutLine, QNAnnotationCollection* collection,
                                     jobject overlay);
    static void getProbeAnnotation(JNIEnv* env, jobject probe, QNAnnotationCollection* collection, jobject overlay);
    // A QNException inside is logged and swallowed.
    static void getCrossReferenceLine(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                      jobject overlay);
    // Four green lines of a cross hair, or the cursor's icon (addThreeDCursor).
    static void getThreeDCursor(JNIEnv* env, jobject cursor, QNAnnotationCollection* collection, jobject overlay);
    static void addThreeDCursor(JNIEnv* env, jobject cursor, QNAnnotationCollection* collection, jobject overlay);
    static void addROIAnnotation(JNIEnv* env, jobject roi, QNAnnotationCollection* collection, jobject overlay);
    // A circle marker of size 8 at (x, y); null when it cannot be allocated.
    static QNPoint* makeHighlightMarker(int x, int y);

    // Texts, arrows and graphics.
    static void addTextAnnotation(JNIEnv* env, jobject text, QNAnnotationCollection* collection, jobject overlay);
    static void addTextObject(JNIEnv* env, jobject text, QNAnnotationCollection* collection, jobject overlay);
    // By name.
    static void addArrowAnnotation(JNIEnv* env, jobject arrow, QNAnnotationCollection* collection,
                                   jobject overlay);
    // One GraphicObject (by name), drawn with the thickness; as a CAD marking white, and without the shapes
    // that touch the clip rectangle (the magnifier's area).
    static void addGraphicAnnotation(JNIEnv* env, jobject graphic, QNAnnotationCollection* collection,
                                     jobject overlay, int thickness, bool asCADMarking, const RECT& clip);
    // A vector of graphic objects as CAD markings of thickness 3. Exceptions are logged and passed on.
    static void getCADMarkings(JNIEnv* env, jobject vector, QNAnnotationCollection* collection, jobject overlay,
                               const RECT& clip);
    // The CADMarkingSummary (by name): font, corner and text lines of the summary overlay.
    static void getCADMarkingSummaryOverlay(JNIEnv* env, jclass stateClass, jobject state, jobject summary,
                                            QNCADMarkingSummaryOverlay* target, jobject overlay);

    // Spine labels (by name): vertebrae, up to and including the first disk label. A QNException inside is
    // logged and swallowed; the element readers log theirs and pass them on.
    static void getSpineAnnotations(JNIEnv* env, jobject vector, QNAnnotationCollection* collection,
                                    jobject overlay);
    static void addVertebraAnnotation(JNIEnv* env, jobject vertebra, QNAnnotationCollection* collection,
                                      jobject overlay);
    static void setDiskLabelAnnotation(JNIEnv* env, jobject disk, QNAnnotationCollection* collection,
                                       jobject overlay);

    // An IWOverlayIcon (by name), its bitmap from the process-wide icon cache.
    static void addImageIcon(JNIEnv* env, jobject icon, QNAnnotationCollection* collection, jobject overlay);
    // A new icon node from the object's 32-bit ARGB pixels ("getPixelData", by name); the first form reads
    // "getWidth" and "getHeight" itself. Null for a size below 1, a missing method, a null array or one shorter
    // than width x height.
    static QNIconNode* getImageIconNode(JNIEnv* env, jobject icon, const RWCString& name);
    static QNIconNode* getImageIconNode(JNIEnv* env, jobject icon, int width, int height, const RWCString& name);

    // Ultrasound regions: the state's three vectors (by name) and their elements (by name).
    static void convertUSRegionAnnotations(JNIEnv* env, jclass stateClass, jobject state,
                                           QNAnnotationCollection* collection, jobject overlay);
    static void convertUSRegionArrowAnnotations(JNIEnv* env, jclass stateClass, jobject state,
                                                QNAnnotationCollection* collection, jobject overlay);
    static void convertUSRegionLineAnnotations(JNIEnv* env, jclass stateClass, jobject state,
                                               QNAnnotationCollection* collection, jobject overlay);
    static void addUSRegionAnnotation(JNIEnv* env, jobject region, QNAnnotationCollection* collection,
                                      jobject overlay);
    static void addUSRegionArrowAnnotation(JNIEnv* env, jobject arrow, QNAnnotationCollection* collection,
                                           jobject overlay);
    static void addUSRegionLineAnnotation(JNIEnv* env, jobject line, QNAnnotationCollection* collection,
                                          jobject overlay);

private:
    // The icon node of the name from the process-wide icon cache, built from the object's pixels and added to
    // the cache ("Icon Cache : Added overlay icon <name>") when the cache has none; null, with the warning
    // "addImageIcon Unable to add the icon to the annotation collection.", when none can be had.
    static QNIconNode* cachedIconNode(JNIEnv* env, jobject icon, int width, int height, const RWCString& name);
};
