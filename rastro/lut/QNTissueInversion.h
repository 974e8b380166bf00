#pragma once

class DICOMDataObject;
class QNDisplayTable;
class QNImage;
class QNObject;

// The tissue-only inversion that mammogram readers switch on (auto-invert): the grey scale is turned over
// inside the breast only, using the image's row-wise tissue edges (first and last tissue column of every
// row). An image without edges is given them by the body-part detector's skin-line mode on its data set
// (edges stored in the data set are taken from there).
class QNTissueInversion {
public:
    // Which pixels of a row with start column s and end column e lie inside the tissue:
    enum Rule {
        kStartBeforeEnd, // s < e and s <= column <= e (window-level and sigmoid tables)
        kInsideImage,    // s < width, 0 < e < width and s <= column <= e (VOI lookup-table sequences)
    };

    // True when the image has row edges, found now when it had none. A detection that fails or throws
    // counts as none; theLogger logs "Failed to find the body part region." for it.
    static bool findRowEdges(QNImage* theImage, DICOMDataObject* theDataSet, const QNObject& theLogger);
    // Turns every display pixel v inside the tissue of its row into 255 - v. theDisplay is the 8-bit image
    // made from theSource, whose edges are read.
    static void invertInside(QNImage& theDisplay, const QNImage& theSource, Rule theRule);
    // The source mapped through the filled display table into a new 8-bit image (owned by the caller; null
    // on failure), the grey scale turned over inside the tissue by the rule, or everywhere when the image
    // has no edges and none can be found (theEdgesFound, when given, tells which).
    static QNImage* applyInverting(QNImage* theSource, QNDisplayTable& theTable, Rule theRule,
                                   DICOMDataObject* theDataSet, const QNObject& theLogger,
                                   bool* theEdgesFound = nullptr);
};
