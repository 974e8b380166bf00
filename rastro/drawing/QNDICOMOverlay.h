#pragma once

#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"

class QNText;

// The DICOM text overlay: the corner and edge texts of an image in eight screen areas (0 top left, 1 top
// right, 2 bottom left, 3 bottom right, 4 left middle, 5 top centre, 6 right middle, 7 bottom centre),
// the overlay font, and the ruler's display settings. It owns its texts.
class QNDICOMOverlay {
public:
    static constexpr int kAreaCount = 8;

    // The ruler settings, as the drawing reads them.
    struct DisplaySettings {
        enum Value {
            kVerticalRulerX = 0,
            kVerticalRulerTopY = 1,
            kHorizontalRulerLeftX = 2,
            kHorizontalRulerY = 3,
            kHorizontalRulerLength = 4,
            kVerticalRulerLength = 5,
            kRulerDivisions = 6,
            kRulerTickLength = 7,
        };
        enum Flag {
            kHorizontalTicksDown = 0, // else up
            kVerticalTicksRight = 1,  // else left
            kCarried = 2,             // kept, not read by the drawing
            kRulerShown = 3,
        };
        int values[8] = {};
        bool flags[4] = {};
    };

    QNDICOMOverlay();
    QNDICOMOverlay(const QNDICOMOverlay&) = delete;
    QNDICOMOverlay& operator=(const QNDICOMOverlay&) = delete;
    virtual ~QNDICOMOverlay();

    // A new text of the area, after its style prefix is applied; the first text with a colour that is not
    // grey marks the overlay as coloured. A text for an area outside 0 to 7 is dropped.
    void addText(int theArea, const RWCString& theText);
    // 0 for an area outside 0 to 7.
    int getTextCount(int theArea) const;
    // Null for an area outside 0 to 7; an index outside the area's texts throws RWBoundsErr.
    QNText* getText(int theArea, int theIndex) const;

    const RWCString& getFontName() const { return itsFontName; }
    void setFontName(const RWCString& theFontName) { itsFontName = theFontName; }
    int getFontSize() const { return itsFontSize; }
    void setFontSize(int theFontSize) { itsFontSize = theFontSize; }
    int getFontStyle() const { return itsFontStyle; }
    void setFontStyle(int theFontStyle) { itsFontStyle = theFontStyle; }
    void setDisplaySettings(const DisplaySettings& theSettings) { itsDisplaySettings = theSettings; }
    DisplaySettings getDisplaySettings() const { return itsDisplaySettings; }
    bool hasColoredText() const { return itsColoredText; }

private:
    static bool isArea(int theArea) { return theArea >= 0 && theArea < kAreaCount; }

    RWTValOrderedVector<QNText*> itsTexts[kAreaCount];
    RWCString itsFontName;
    int itsFontSize;
    int itsFontStyle;
    DisplaySettings itsDisplaySettings;
    bool itsColoredText;
};
