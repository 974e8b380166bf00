#pragma once

#include "modulon/framework/ContainerPresence.h"
#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/element/VR.h"

class DICOMDataObject;

// Reading attribute values from a data set in the containers' create, and writing them into a data
// set in their save. The readers answer true and fill the value when the data set holds a readable
// element; false leaves the attribute absent and never throws for content. The writers build the
// element with the given factory (the target's byte order and dictionary) and replace any element
// of that tag; the factory's typing errors pass to the caller.
class MODULON_API ContainerIO {
public:
    // The element's value bytes and their count, or null (no element, or no value in memory).
    // A present element with an empty value gives a non-null pointer and length 0.
    static const char* rawValue(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                unsigned& length);

    // The string value, without trailing blanks and 0 bytes.
    static bool readText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                         RWCString& value);
    // The same, setting the attribute's presence flag when the value was read. A present element of
    // length 0 gives an empty, present value.
    static void readText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                         RWCString& value, ContainerBit present);
    // The values of a multi-valued string, appended to `values`: a value with k backslashes gives k + 1
    // entries (so "A\" gives "A" and "", and "\" two empty entries), an empty value none. Room for
    // every entry is made before the first is appended. The flag is set when the element was read.
    static void readTexts(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                          RWTValOrderedVector<RWCString>& values, ContainerBit present);
    // The values of a multi-valued string set by a caller: the target becomes a copy of the source, its
    // entries, their number and its room.
    static void assignTexts(RWTValOrderedVector<RWCString>& target, const RWTValOrderedVector<RWCString>& source);
    // Splits a string value as readTexts does.
    static void splitTexts(const RWCString& text, RWTValOrderedVector<RWCString>& values);
    static bool readIS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, int& value);
    static bool readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, double& value);
    // New arrays (delete[] by the receiver); an empty value gives no array and count 0.
    static bool readISArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            int*& values, unsigned& count);
    static bool readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            double*& values, unsigned& count);

    // A string element padded with a blank (a 0 byte for UI).
    static void writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const RWCString& value);
    // A present value as writeText writes it; an absent one is written only when `always` is set, as
    // an element without value (writeEmpty). Otherwise an element of the tag in the data set stays.
    static void writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                          unsigned short element, const RWCString& value, bool present, bool always);
    // The values joined by backslashes, padded as writeText pads (no value: an element without value);
    // absent values as for writeText.
    static void writeTexts(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                           unsigned short element, const RWTValOrderedVector<RWCString>& values, bool present,
                           bool always);
    // An element without value, in the data set's byte order, typed by the data set's dictionary (UN for
    // a tag it does not know) without a check; it replaces an element of that tag.
    static void writeEmpty(DICOMDataObject& dataSet, unsigned short group, unsigned short element);
    static void writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const int* values, unsigned count);
    // Each value in at most 16 characters.
    static void writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const double* values, unsigned count);
    // Places an element the factory made; a null element is skipped.
    static void put(DICOMDataObject& dataSet, VR* element);
};
