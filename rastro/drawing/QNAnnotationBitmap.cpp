/*
 * Makes a drawing surface from an image's width and height alone: create fills a fresh header and
 * hands over to the base class's createSection, which stores the handle and the pixel pointer.
 */
#include "rastro/drawing/QNAnnotationBitmap.h"

#include "rastro/image/QNImage.h"

QNAnnotationBitmap::QNAnnotationBitmap() { setClassName("QNAnnotationBitmap"); }

QNAnnotationBitmap::~QNAnnotationBitmap() = default;

bool QNAnnotationBitmap::create(const QNImage* theImage) {
    if (!theImage || !theImage->getData())
        return false;
    try {
        // 24-bit pixels hold their own colours, so the block needs no colour table behind the
        // header.
        BITMAPINFO* info = allocateInfo(sizeof(BITMAPINFOHEADER));
        if (!info)
            return false;
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = theImage->getWidth();
        // A negative height makes the first row in memory the top one.
        info->bmiHeader.biHeight = -theImage->getHeight();
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = 24;
        createSection(nullptr);
        return itsBitmapData != nullptr;
    } catch (...) {
        logFatal("create : Caught unhandled exception while creating  a device independent bitmap for the image.");
        throw;
    }
}
