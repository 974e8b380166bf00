// How DICOMObject::Push reads an element that stands for data still in an input stream: the element
// readers of this folder make such elements, so this folder tells the object model how to read them.

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"
#include "tagcore/encoding/PixelDataFragmentInputStreamVR.h"
#include "tagcore/encoding/PixelInputStreamVR.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/foundation/StreamIOException.h"

namespace {

VR* ResolveStreamBuffered(VR& element) {
    if (DICOMDataObjectInputStreamVR* sequence = element.GetAsDICOMDataObjectInputStreamVR())
        return sequence->GetVR();
    if (PixelDataFragmentInputStreamVR* fragments = element.GetAsPixelDataFragmentInputStreamVR())
        return fragments->GetVR();
    if (PixelInputStreamVR* pixels = element.GetAsPixelInputStreamVR())
        return pixels->GetVR();
    // A lone item where a data set element was expected.
    VRInputStreamVR::RefuseOutsideSequence();
}

// Set at load, before any object can be given such an element.
const bool kRegistered = (DICOMObject::SetStreamBufferedResolver(&ResolveStreamBuffered), true);

} // namespace
