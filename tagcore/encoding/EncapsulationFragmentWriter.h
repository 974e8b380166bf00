#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class PixelDataFragment;

// Writes encapsulated pixel data fragment by fragment: the elements before the pixel data with SaveVR, the
// basic offset table as the first fragment (none is written for the caller), every fragment of the
// codestreams, FinishEncapsulation, then the elements after the pixel data. Obtained from a writer's
// GetEncapsulationFragmentWriter(); it cannot be copied.
class TAGCORE_API EncapsulationFragmentWriter {
public:
    virtual ~EncapsulationFragmentWriter();
    // Writes the fragment and takes ownership of it (deleted also when writing throws).
    virtual void SavePixelDataFragment(PixelDataFragment* fragment, int padToEven) = 0;
    // Writes the fragment; a non-zero padToEven pads an odd fragment with the writer's pad byte. The first
    // fragment also writes the Pixel Data element header.
    virtual void SavePixelDataFragment(PixelDataFragment& fragment, int padToEven) = 0;
    // Ends the element with the sequence delimiter; nothing when no fragment was written.
    virtual void FinishEncapsulation() = 0;
    virtual int GetEncapsulationInProgress() const = 0;

protected:
    EncapsulationFragmentWriter() = default;
    // Both throw TagcoreException: a fragment writer is never copied.
    EncapsulationFragmentWriter(const EncapsulationFragmentWriter&);
    EncapsulationFragmentWriter& operator=(const EncapsulationFragmentWriter&);
};
