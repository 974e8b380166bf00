#pragma once

#include <cstdint>

#include "platform/gdi/GdiTypes.h"
#include "rastro/base/QNRLogType.h"
#include "rastro/base/RastroApi.h"

struct Renderable;

// The pixel format of a QNImage. Whether 16-bit samples are signed is the image's own flag.
enum QNCOLORMODEL {
    MONOCHROME1_8 = 1,  // 8-bit grey, DICOM MONOCHROME1
    MONOCHROME2_8 = 2,  // 8-bit grey, MONOCHROME2
    MONOCHROME1_16 = 3, // 16-bit grey, MONOCHROME1
    MONOCHROME2_16 = 4, // 16-bit grey, MONOCHROME2
    RGB_24 = 5,         // 24-bit colour, three bytes per pixel
    RGB_24_ALT = 6,     // handled exactly like RGB_24
    PALETTE_COLOR = 7,  // palette colour as the decompression library delivers it; no buffer layout
};

// The renderer's one image type: a buffer of 8-bit or 16-bit grey or 24-bit colour pixels, rows
// itsStepBytes apart, with the pixel-module facts the lookup-table steps need and, for mammograms, the
// tissue edge columns of every row. The buffer is owned (made by the imaging primitives' allocator and
// released with it) or borrowed (never freed here). The edge arrays are always owned (array delete).
// An image is handled by pointer and never copied.
//
// The pixel queries answer true on success. Their argument faults are logged as warnings with the prefix
// "QNImage::" and leave the image unchanged. Statistics and the minimum/maximum scan read grey images
// only; their sums are kept in 64 bits (squares in 128), so mammogram-sized regions do not overflow.
class RASTRO_API QNImage {
public:
    QNImage();
    QNImage(const QNImage&) = delete;
    QNImage& operator=(const QNImage&) = delete;
    virtual ~QNImage();

    // Each frees the old buffer first when it was owned and differs from the new one.
    void setData(void* theData);              // owned
    void setData(const void* theData);        // borrowed
    void setData(void* theData, bool owns);
    // Stores the model and derives the grey and colour flags, the bitmap bit depth, the bytes per pixel and
    // the step pixel count from it and from the current step (so set the step first). A model outside 1 to
    // 6 clears the derived values and leaves the step pixel count unchanged.
    void setColorModel(QNCOLORMODEL theColorModel);
    // width x height x bytes per pixel for models 1 to 6 (row padding not counted); 0 otherwise.
    std::int64_t getSize() const;

    QNCOLORMODEL getColorModel() const { return itsColorModel; }
    int getStepBytes() const { return itsStepBytes; }
    void setStepBytes(int theStepBytes) { itsStepBytes = theStepBytes; }
    unsigned int getStepPixelCount() const { return itsStepPixelCount; }
    int getWidth() const { return itsWidth; }
    void setWidth(int theWidth) { itsWidth = theWidth; }
    int getHeight() const { return itsHeight; }
    void setHeight(int theHeight) { itsHeight = theHeight; }
    void* getData() const { return itsData; }
    bool ownsData() const { return itsOwnsData; }
    int getHighBit() const { return itsHighBit; }
    void setHighBit(int theHighBit) { itsHighBit = theHighBit; }
    int getBitsAllocated() const { return itsBitsAllocated; }
    void setBitsAllocated(int theBitsAllocated) { itsBitsAllocated = theBitsAllocated; }
    int getBitsStored() const { return itsBitsStored; }
    void setBitsStored(int theBitsStored) { itsBitsStored = theBitsStored; }
    std::uint8_t getBitsPerPixelForBitmap() const { return itsBitsPerPixelForBitmap; }
    std::uint8_t getBytesPerPixel() const { return itsBytesPerPixel; }
    bool isSigned() const { return itsSigned; }
    void setSigned(bool theSigned) { itsSigned = theSigned; }
    bool isGrayscale() const { return itsGrayscale; }
    bool isColor() const { return itsColor; }
    int getPixelPaddingValue() const { return itsPixelPaddingValue; }
    void setPixelPaddingValue(int thePixelPaddingValue) { itsPixelPaddingValue = thePixelPaddingValue; }
    int getMinPixelValue() const { return itsMinPixelValue; }
    int getMaxPixelValue() const { return itsMaxPixelValue; }
    void setMinMaxPixelValues(int theMin, int theMax) {
        itsMinPixelValue = theMin;
        itsMaxPixelValue = theMax;
    }
    std::uint16_t* getRowwiseEdgeStartPoints() const { return itsRowwiseEdgeStartPoints; }
    void setRowwiseEdgeStartPoints(std::uint16_t* thePoints);
    std::uint16_t* getRowwiseEdgeEndPoints() const { return itsRowwiseEdgeEndPoints; }
    void setRowwiseEdgeEndPoints(std::uint16_t* thePoints);

    // The grey value at a pixel index counted in steps of the step pixel count per row, read with the
    // image's signedness; theValue is 0 on any failure.
    bool getPixelValue(int thePixelIndex, long& theValue);
    bool getPixelValue(int theX, int theY, long& theValue);
    // Minimum, maximum, mean and standard deviation (rounded half up) of the pixels in the ellipse
    // inscribed in the box, or in the box itself, whose top-left pixel is (theX, theY). The ellipse gives
    // the population deviation and counts padding pixels as the stored minimum or maximum when the
    // padding value lies outside them; the rectangle gives the sample deviation and replaces nothing.
    // A box as wide or as high as the image is refused.
    bool getStatisticsInEllipse(int theX, int theY, int theWidth, int theHeight, int* theStats);
    bool getStatisticsInRectangle(int theX, int theY, int theWidth, int theHeight, int* theStats);
    // Scans the whole buffer and stores its minimum and maximum.
    bool updateMinMaxPixelValue();
    // Copies the renderable's pixels into this image's buffer keeping only the bits up to the high bit
    // (sign-extended from it when signed), and stores the minimum and maximum copied.
    bool copyAndTrimPixelData(const Renderable* theRenderable);
    // Writes the image as 24-bit blue-green-red pixels into a bitmap whose rows are theDestStride bytes
    // apart: grey pixels through the palette (256 entries) or as grey, colour pixels copied.
    bool copyToRGBBitmap(void* theDest, int theDestStride, const RGBQUAD* thePalette);

    // Logs "QNImage::<formatted text>" at the level.
    void addLog(QNRLogType theType, const char* theFormat, ...) const __attribute__((format(printf, 3, 4)));

private:
    void freeData();
    // The argument faults both region statistics refuse, logged with the operation's name; true when none.
    bool checkRegion(const char* theOperation, int theX, int theY, int theWidth, int theHeight, const int* theStats,
                     bool theEllipse) const;
    template <class T> bool getStatisticsInEllipseT(int theX, int theY, int theWidth, int theHeight, int* theStats);
    template <class T> bool getStatisticsInRectangleT(int theX, int theY, int theWidth, int theHeight, int* theStats);
    template <class T> bool updateMinMaxPixelValueT();
    template <class T> bool copyAndTrimPixelDataT(const Renderable* theRenderable);
    template <class T> T* row(int y) const;

    int itsStepBytes;
    int itsWidth;
    int itsHeight;
    int itsHighBit;
    int itsBitsStored;
    int itsBitsAllocated;
    QNCOLORMODEL itsColorModel;
    bool itsSigned;
    int itsPixelPaddingValue;
    void* itsData;
    bool itsOwnsData;
    std::uint16_t* itsRowwiseEdgeStartPoints;
    std::uint16_t* itsRowwiseEdgeEndPoints;
    bool itsGrayscale;
    bool itsColor;
    std::uint8_t itsBitsPerPixelForBitmap;
    std::uint8_t itsBytesPerPixel;
    int itsMinPixelValue;
    int itsMaxPixelValue;
    unsigned int itsStepPixelCount;
};
