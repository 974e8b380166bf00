#pragma once

#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTPtrOrderedVector.h"

class DICOMDataObject;

// Static helpers of the containers: DS and IS text to numbers and back, copies of value arrays,
// escaping for toString, and sizes for the image indexes. Text arguments are the raw bytes of an
// element value (not NUL-terminated, maybe padded with a trailing blank); values are separated by
// backslashes. Numbers are read and written the same whatever the process locale.
class MODULON_API ContainerUtils {
public:
    ContainerUtils& operator=(const ContainerUtils&) { return *this; }

    // Decimal text of value; "<conversion error>" if it cannot be formatted.
    static RWCString toString(int value);

    // A new array (delete[] by the receiver) with a copy of count elements; null for count 0 or a
    // null source. The void form counts bytes and allocates unsigned char[]. A byte size beyond
    // 32 bits throws std::bad_alloc.
    static void* copyArray(const void* source, unsigned count);
    static unsigned char* copyArray(const unsigned char* source, unsigned count);
    static short* copyArray(const short* source, unsigned count);
    static unsigned short* copyArray(const unsigned short* source, unsigned count);
    static int* copyArray(const int* source, unsigned count);
    static unsigned int* copyArray(const unsigned int* source, unsigned count);
    static float* copyArray(const float* source, unsigned count);
    static double* copyArray(const double* source, unsigned count);

    // The first value of a DS text: 1, or 0 with value 0 (null, empty, odd length, blanks only, not
    // a decimal number - "inf", "nan" and hexadecimal numbers are not -, out of range).
    static int parseDS(const char* text, unsigned length, double& value);
    // Every value of a DS text into a new array: 1 (null/empty/odd-length text: no array, count 0),
    // or 0 with no array and count 0 (a value that is not a decimal number). Empty values add nothing.
    static int parseDSToArray(const char* text, unsigned length, double*& values, unsigned& count);
    // One signed 32-bit integer after optional blanks and sign. 1 with *end after the digits; on
    // overflow 1 with the value clamped, errno ERANGE and *end at the digit that overflowed; 0 with
    // value 0 when there is no number or it is followed by other than a blank or a backslash.
    static int stringToINT32(const char* text, unsigned length, int& value, const char** end);
    // The first value of an IS text: 1, or 0 with value 0.
    static int parseIS(const char* text, unsigned length, int& value);
    // Every value of an IS text into a new array: 1 (null/empty text: no array, count 0), or 0 with
    // no array and count 0. An empty value fails.
    static int parseISToArray(const char* text, unsigned length, int*& values, unsigned& count);

    // The values as "%d", joined by backslashes; empty for no values.
    static RWCString INT32ArrayToIS(const int* values, unsigned count);
    // The values in the "%G" style with 15 significant digits, fewer when needed to fit the 16
    // characters a DS value may have; joined by backslashes; empty for no values.
    static RWCString doubleArrayToDS(const double* values, unsigned count);
    // One value as doubleArrayToDS writes it.
    static RWCString doubleToDS(double value);

    // Control bytes as C escapes (\a \b \t \n \v \f \r), a double quote as \", other bytes outside
    // 32..126 as a backslash and three octal digits; a backslash stays as it is. In double quotes
    // when quote is true.
    static RWCString escapeString(RWCString value, bool quote);
    // Appends a backslash and the byte's value in three octal digits.
    static void appendOctal(RWCString& out, unsigned char byte);

    // The number of images and frames that Referenced Image Sequence items reference: 1 for an item
    // without frame numbers, else the number of its frame numbers.
    static unsigned computeSuggestedReferencedImageSequenceItemIndexSize(const RWTPtrOrderedVector<DICOMDataObject>& items);
    // The same summed over the Referenced Image Sequences of the given items.
    static unsigned computeSuggestedSequenceIndexSize(const RWTPtrOrderedVector<DICOMDataObject>& items);
};
