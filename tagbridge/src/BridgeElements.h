#pragma once

#include <jni.h>

#include "platform/rw/RWCString.h"

class DICOMObject;
class InstanceSpecificDataDictionary;
class VR;

namespace tagbridge {

// How a value text from Java becomes an element of a type code: 10 US/AT, 20 SS, 30 UL, 40 SL, 50 FL,
// 60 FD, 70 text padded with a blank, 75 UI padded with NUL, 80 binary (not settable), 0 SQ and the rest
// (not settable).
int GetModificationValueKind(unsigned short typeCode);

// A new com.quorin.dicomproxy.DICOMElement for the element (description from the dictionary, value text,
// value bytes, data byte order, group, element), or null. elementClass may be null: it is then looked up.
jobject MakeDICOMElement(JNIEnv* env, VR& element, jclass elementClass, const InstanceSpecificDataDictionary& dictionary);

// The value text of an element as the toolkit's dumps print it.
RWCString ValueText(VR& element);

// Applies an array of com.quorin.dicomproxy.DICOMAttributeModification to the object in order; returns the
// number of entries processed. Toolkit exceptions (VRTypingError, VRAttributeNotFoundException) pass on.
// An entry of group 0000 or 0002 (a command's element, the file meta information) is refused before anything
// changes: a DICOMProxyException naming the tag is pending and the result is 0.
int ApplyModifications(JNIEnv* env, DICOMObject& object, jobjectArray modifications);

} // namespace tagbridge
