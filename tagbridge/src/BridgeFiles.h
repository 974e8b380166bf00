#pragma once

#include <functional>
#include <memory>

#include "platform/rw/RWCString.h"

class DICOMObject;
class InputTransferSyntax;
class OutputTransferSyntax;
class Part10Header;
class VR;

// What the natives that write a new file from an edited object and the rest of a source share.
namespace tagbridge {

// True when both paths name one existing file (after links), so that writing the one would wait for the
// lock held on the other.
bool IsSameExistingFile(const RWCString& first, const RWCString& second);

// Meta information, in explicit VR little endian, for a file written from an object whose source had none:
// the object's SOP class and instance UIDs and the given implementation identity. Throws StreamIOException
// with TCNoSOPClassUID or TCNoSOPInstanceUID when the object lacks the one or the other.
Part10Header* NewPart10Header(const DICOMObject& object, const char* implementationClassUID,
                              const char* implementationVersionName);

// The object's first element in tag order, handed to the caller; group lengths (gggg,0000) are deleted on
// the way, since the writer has no use for them. Null when the object is empty.
VR* PopDataElement(DICOMObject& object);

// Writes an edited object followed by the rest of a source in one tag order.
//
// The object's elements below the first element of the rest are written first; then every element of the
// rest as it was read (after reading), each preceded by the object's elements that sort before it. An
// object element with the tag of an element of the rest takes its place (the source's element is read
// through and dropped). Object elements left at the end follow. first may be null (no rest); reader
// supplies the elements after it and may be null when first is.
//
// Private creators of the rest are registered in the object's dictionary, which the writer uses, and
// untyped elements are typed from it.
//
// copied, when given, is asked first for every element of the object: when it has put the element's bytes
// on the output itself it answers true, and the element is deleted instead of written.
void WriteObjectAndRest(DICOMObject& object, OutputTransferSyntax& writer, VR* first, InputTransferSyntax* reader,
                        const std::function<bool(VR&)>& copied = nullptr);

} // namespace tagbridge
