/*
 * Adds three optional palette pointers to the shared object and guards them with the object's
 * lock. The public accessors pass the slot of their colour to a common helper, so the locking and
 * ownership rules sit in GetPalette, SetPalette and RemovePalette. Reset and the destructor free
 * the palettes through DeletePalettes, under the same lock.
 */
#include "tagcore/datamodel/DICOMDataObject.h"

#include <memory>

#include "tagcore/datamodel/ColorPalette.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"

namespace {
ColorPalette* CopyOf(const ColorPalette* palette) { return palette ? new ColorPalette(*palette) : nullptr; }
} // namespace

DICOMDataObject::DICOMDataObject(TCEndian::EndianType endian)
    : DICOMObject(endian), itsRedPalette(nullptr), itsGreenPalette(nullptr), itsBluePalette(nullptr) {}

DICOMDataObject::DICOMDataObject(const DICOMDataObject& other)
    : DICOMObject(other), itsRedPalette(nullptr), itsGreenPalette(nullptr), itsBluePalette(nullptr) {
    other.Lock();
    try {
        // The copies stay in local owners until the third has succeeded: a constructor that throws
        // does not run its own destructor, so raw members would leak.
        std::unique_ptr<ColorPalette> red(CopyOf(other.itsRedPalette));
        std::unique_ptr<ColorPalette> green(CopyOf(other.itsGreenPalette));
        std::unique_ptr<ColorPalette> blue(CopyOf(other.itsBluePalette));
        itsRedPalette = red.release();
        itsGreenPalette = green.release();
        itsBluePalette = blue.release();
    } catch (...) {
        other.Unlock();
        throw;
    }
    other.Unlock();
}

DICOMDataObject::~DICOMDataObject() {
    Lock();
    DeletePalettes();
    Unlock();
}

// Expects the caller to hold the lock. Clearing the pointers leaves the object usable after Reset.
void DICOMDataObject::DeletePalettes() {
    delete itsRedPalette;
    delete itsGreenPalette;
    delete itsBluePalette;
    itsRedPalette = itsGreenPalette = itsBluePalette = nullptr;
}

int DICOMDataObject::Reset() {
    Lock();
    DeletePalettes();
    int result = DICOMObject::Reset();
    Unlock();
    return result;
}

// The slot comes by reference so that it is read after the lock is taken, not while the argument
// is passed.
ColorPalette* DICOMDataObject::GetPalette(ColorPalette* const& slot) const {
    Lock();
    ColorPalette* palette = slot;
    Unlock();
    return palette;
}

void DICOMDataObject::SetPalette(ColorPalette*& slot, ColorPalette* palette) {
    Lock();
    // Setting the palette already held must not delete it.
    if (slot != palette) {
        delete slot;
        slot = palette;
    }
    Unlock();
}

ColorPalette* DICOMDataObject::RemovePalette(ColorPalette*& slot) {
    Lock();
    ColorPalette* palette = slot;
    slot = nullptr;
    Unlock();
    return palette;
}

ColorPalette* DICOMDataObject::GetRedColorPalette() const { return GetPalette(itsRedPalette); }
ColorPalette* DICOMDataObject::GetGreenColorPalette() const { return GetPalette(itsGreenPalette); }
ColorPalette* DICOMDataObject::GetBlueColorPalette() const { return GetPalette(itsBluePalette); }
void DICOMDataObject::SetRedColorPalette(ColorPalette* palette) { SetPalette(itsRedPalette, palette); }
void DICOMDataObject::SetGreenColorPalette(ColorPalette* palette) { SetPalette(itsGreenPalette, palette); }
void DICOMDataObject::SetBlueColorPalette(ColorPalette* palette) { SetPalette(itsBluePalette, palette); }
ColorPalette* DICOMDataObject::RemoveRedColorPalette() { return RemovePalette(itsRedPalette); }
ColorPalette* DICOMDataObject::RemoveGreenColorPalette() { return RemovePalette(itsGreenPalette); }
ColorPalette* DICOMDataObject::RemoveBlueColorPalette() { return RemovePalette(itsBluePalette); }
