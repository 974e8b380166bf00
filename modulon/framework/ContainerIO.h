#pragma once

#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"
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
    static void writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const int* values, unsigned count);
    // Each value in at most 16 characters.
    static void writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const double* values, unsigned count);
    // Places an element the factory made; a null element is skipped.
    static void put(DICOMDataObject& dataSet, VR* element);
};
