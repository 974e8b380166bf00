#pragma once

#include "modulon/framework/ContainerArray.h"
#include "modulon/framework/ContainerDataArray.h"
#include "modulon/framework/ContainerPresence.h"
#include "modulon/framework/ModulonApi.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/element/VR.h"
#include "tagcore/dictionary/AETitle.h"

class DICOMDataObject;

// Reading attribute values from a data set in the containers' create, and writing them into a data
// set in their save. The readers answer true and fill the value when the data set holds a readable
// element; false leaves the attribute absent and never throws for content. The writers build the
// element with the given factory (the target's byte order and dictionary) and replace any element
// of that tag; the factory's typing errors pass to the caller.
class MODULON_API ContainerIO {
public:
    // A private attribute: its private creator, the group of the creator's block and the element byte
    // within the block (0x00 to 0xFF). The data set decides the block: (group, block x 256 + byte).
    struct PrivateTag {
        const char* creator;
        unsigned short group;
        unsigned short elementByte;
    };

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
    // The value bytes of an element that may hold numbers as text (IS, DS): as rawValue, but null also for
    // an element whose value representation is binary (US or OB bytes are no decimal text, even when
    // they happen to look like digits). Untyped and UN elements are taken as text.
    static const char* numberText(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                  unsigned& length);
    static bool readIS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, int& value);
    // The first value of an IS element into `value`, setting the flag; an element that does not parse (odd
    // or zero length, blanks only, no integer, outside the signed 32-bit range, other than a blank or a
    // backslash after the digits) leaves value 0 and the flag clear, and no element leaves both as they were.
    static void readIS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, int& value,
                       ContainerBit present);
    static bool readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, double& value);
    // The first value of a DS element into `value`, setting the flag; an element that does not parse
    // leaves value 0 and the flag clear, and no element leaves both as they were.
    static void readDS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, double& value,
                       ContainerBit present);
    // New arrays (delete[] by the receiver); an empty value gives no array and count 0.
    static bool readISArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            int*& values, unsigned& count);
    static bool readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            double*& values, unsigned& count);
    // Every value of a DS element into the array, setting the flag: an empty or odd-length value is present
    // without values; one that does not parse leaves no array and the flag clear.
    static void readDSArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            ContainerArray<double>& values, ContainerBit present);

    // Every reader of binary numbers below (16- and 32-bit values, words, floats, signed longs) takes the
    // bytes of an element whose value representation holds such numbers of that width (US, SS, OW, OB, AT;
    // UL, SL, OL; FL, OF), of a UN or untyped element; converts an IS or DS text (a number the type cannot
    // hold, such as a fraction for an integer, leaves the value absent); and leaves the value of any other
    // value representation absent, logging the VRTypingError it makes: bytes are never read as another
    // type's.
    //
    // One 16- or 32-bit value, read only from a value of exactly 2 or 4 bytes, in the byte order the
    // element records; otherwise the value and the flag stay as they were.
    static void readUS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                       unsigned short& value, ContainerBit present);
    static void readUL(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                       unsigned int& value, ContainerBit present);
    // A 16-bit value as readUS, and with it the value representation of the element it was read from
    // ("US", "SS", ...), as the value's type code.
    static void readTypedUS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            unsigned short& value, RWCString& code, ContainerBit present);
    // The 16-bit words of a value (AT: group and element of each tag), converted from the element's byte
    // order. A value of odd length, of length 0, of undefined length, or whose bytes are not in memory
    // is absent, and nothing is allocated for it.
    static void readWords(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                          ContainerArray<unsigned short>& values, ContainerBit present);
    // The bytes of a value as they are, any length but 0; absent as for readWords.
    static void readBytes(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                          ContainerArray<unsigned char>& values, ContainerBit present);
    // Every value of an IS element into the array, setting the flag: an empty value is present without
    // values; one that does not parse leaves no array and the flag clear.
    static void readISArray(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                            ContainerArray<int>& values, ContainerBit present);
    // 16-bit values as readWords reads them, and the value representation of the element ("US", "SS", ...)
    // as their type code whenever the element exists, also when its value cannot be read.
    static void readTypedWords(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                               ContainerArray<unsigned short>& values, RWCString& code, ContainerBit present);
    // 16-bit data counted in bytes (OW): every byte of the value, converted from the element's byte order
    // into whole words; an odd count of bytes is held in ceil(length / 2) words, the byte after the last 0.
    // A value of length 0, of undefined length, or whose bytes are not in memory is absent, and nothing is
    // allocated for it.
    static void readWordData(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                             ContainerDataArray<unsigned short>& data, ContainerBit present);
    // The bytes of a value as they are (OB data); absent as for readWordData.
    static void readByteData(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                             ContainerDataArray<unsigned char>& data, ContainerBit present);
    // Pixel data: its bytes, the 16-bit units of OW data converted from the element's byte order into the
    // machine's; the element's value representation ("OB", "OW", ...) as the type code whenever the element
    // exists. Encapsulated pixel data (undefined length) is absent, its code kept; absent otherwise as for
    // readWordData.
    static void readPixelData(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                              ContainerDataArray<unsigned char>& data, RWCString& code, ContainerBit present);
    // An application entity title: the text without its leading blanks, cut to 16 characters.
    static void readTitle(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                          AETitle& value, ContainerBit present);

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
    // One value as "%d" (a blank pads an odd length); absent values as for writeText.
    static void writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, int value, bool present, bool always);
    // Each value in at most 16 characters.
    static void writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const double* values, unsigned count);
    // One value, or every value of the array (none: an element without value); absent values as for
    // writeText.
    static void writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, double value, bool present, bool always);
    static void writeDS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const ContainerArray<double>& values, bool present, bool always);
    // One 16-bit or 32-bit value in the data set's byte order, made by the factory (US or UL; UN for a
    // tag the dictionary types so); absent values as for writeText.
    static void writeUS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, unsigned short value, bool present, bool always);
    static void writeUL(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, unsigned int value, bool present, bool always);
    // A 16-bit value with its type code: "SS" writes the same 16 bits as SS, "US" as US, where the
    // dictionary types the tag US, SS or UN (or does not know it); any other code writes it as writeUS
    // does. A dictionary type that holds no 16-bit value throws VRTypingError.
    static void writeTypedUS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, unsigned short value, const RWCString& code, bool present,
                             bool always);
    // 16-bit words, built in the data set's byte order and recorded so, typed by the dictionary without a
    // check (AT for Data Elements Signed). No words: an element without value.
    static void writeWords(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                           unsigned short element, const ContainerArray<unsigned short>& values, bool present,
                           bool always);
    static void writeWords(DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                           const ContainerArray<unsigned short>& values);
    // Bytes (OB, OF, OW or UN by the dictionary), an odd count padded with a 0 byte; no bytes: an element
    // without value.
    static void writeBytes(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                           unsigned short element, const ContainerArray<unsigned char>& values, bool present,
                           bool always);
    // The values as IS text ("%d" joined by backslashes; no values: an element without value); absent
    // values as for writeText.
    static void writeIS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, const ContainerArray<int>& values, bool present, bool always);
    // Values whose value representation the dictionary leaves open are typed by their code: the writers
    // below take the attribute's name (as "RedPaletteColorLookupTableDescriptor") for their message. An
    // empty code throws TCRuntimeException "Unable to create VR for element <name> due to ambiguous type
    // (US_OR_SS) and unset member its<name>ElementActualDataTypeCode"; a code other than the kind's two and
    // UN (what an implicit-VR read of a tag no dictionary knows gives) throws the same with "invalid
    // member ... \"<code>\"", so that no element is written that a peer could not read.
    //
    // 16-bit values typed US, SS (or UN) by their code, built in the data set's byte order.
    static void writeTypedWords(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                                unsigned short element, const ContainerArray<unsigned short>& values,
                                const RWCString& code, const char* name, bool present, bool always);
    // 16-bit data counted in bytes: the words that hold its bytes, built in the data set's byte order and
    // typed by the dictionary without a check (OW).
    static void writeWordData(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                              unsigned short element, const ContainerDataArray<unsigned short>& data, bool present,
                              bool always);
    // Bytes as writeBytes writes them (OB, OF, OW or UN by the dictionary).
    static void writeByteData(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                              unsigned short element, const ContainerDataArray<unsigned char>& data, bool present,
                              bool always);
    // Pixel data typed OB, OW (or UN) by its code, an odd count padded with a 0 byte: OB and UN bytes as
    // they are, OW swapped in 16-bit units into a big-endian data set.
    static void writePixelData(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                               unsigned short element, const ContainerDataArray<unsigned char>& data,
                               const RWCString& code, const char* name, bool present, bool always);
    // The title's 16 characters as a text element.
    static void writeTitle(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                           unsigned short element, const AETitle& value, bool present, bool always);

    // ---- Floats, signed longs and lookup tables (presentation states) ----
    //
    // One FL value, read only from a value of exactly 4 bytes, in the byte order the element records;
    // otherwise the value and the flag stay as they were.
    static void readFL(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, float& value,
                       ContainerBit present);
    // One FL value in the data set's byte order, made by the factory (FL; a tag the dictionary does not
    // know or types UN is written as FL); absent values as for writeText.
    static void writeFL(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, float value, bool present, bool always);
    // Every 4-byte value of an FL or SL element, converted from the element's byte order. A value whose
    // length is not a whole number of values, of length 0, of undefined length, or whose bytes are not
    // in memory is absent, and nothing is allocated for it.
    static void readFloats(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                           ContainerArray<float>& values, ContainerBit present);
    static void readSignedLongs(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                                ContainerArray<int>& values, ContainerBit present);
    // The values, built in the data set's byte order and recorded so, typed by the dictionary without a
    // check (FL, SL). No values: an element without value; absent values as for writeText.
    static void writeFloats(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                            unsigned short element, const ContainerArray<float>& values, bool present, bool always);
    static void writeSignedLongs(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                                 unsigned short element, const ContainerArray<int>& values, bool present,
                                 bool always);
    // Lookup-table data (LUT Data): 16-bit values, counted in values, read as readTypedWords reads them and
    // typed US, SS or OW (or UN) by their code; the message of an empty or other code names
    // OW_OR_US_OR_SS. Data of more than 0xFFFE bytes coded US or SS is written as OW: an explicit US or
    // SS element cannot hold it (a 65536-entry table read from implicit VR, where the dictionary says US).
    static void writeLUTData(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                             unsigned short element, const ContainerArray<unsigned short>& values,
                             const RWCString& code, const char* name, bool present, bool always);

    // Places an element the factory made; a null element is skipped.
    static void put(DICOMDataObject& dataSet, VR* element);

    // ---- Private attributes (the viewer's own state in a presentation state) ----
    //
    // Read as the plain readers read the element the creator's block holds; a data set in which the creator
    // holds no block in the group, or whose block lacks the element, leaves the value and the flag as they
    // were.
    static void readText(const DICOMDataObject& dataSet, const PrivateTag& tag, RWCString& value, ContainerBit present);
    static void readUS(const DICOMDataObject& dataSet, const PrivateTag& tag, unsigned short& value,
                       ContainerBit present);
    static void readFloats(const DICOMDataObject& dataSet, const PrivateTag& tag, ContainerArray<float>& values,
                           ContainerBit present);
    // A present value, made by the factory from the creator's private dictionary (a text padded with a
    // blank, one 16-bit value, or the floats in the data set's byte order) and placed in the creator's block,
    // which the data set allocates (with its creator element) when it has none. A creator or element byte
    // the private dictionaries do not know throws VRAttributeNotFoundException, a dictionary type that does
    // not hold the value VRTypingError, and an element the data set refuses (no free block left in the
    // group) TCRuntimeException naming the creator and the element byte. Private attributes are never
    // written when absent.
    static void writeText(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, const PrivateTag& tag,
                          const RWCString& value, bool present, bool always);
    static void writeUS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, const PrivateTag& tag,
                        unsigned short value, bool present, bool always);
    static void writeFloats(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, const PrivateTag& tag,
                            const ContainerArray<float>& values, bool present, bool always);

    // ---- Signed 16-bit values of the presentation states: a TID offset, an overlay origin ----

    // One SS value (TID Offset), read only from a value of exactly 2 bytes, in the byte order the element
    // records; otherwise the value and the flag stay as they were.
    static void readSS(const DICOMDataObject& dataSet, unsigned short group, unsigned short element, short& value,
                       ContainerBit present);
    // One SS value in the data set's byte order, made by the factory (SS; UN for a tag the dictionary types
    // so; any other type throws VRTypingError); absent values as for writeText.
    static void writeSS(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                        unsigned short element, short value, bool present, bool always);
    // Every value of an SS element (an overlay origin), counted in values, read and written as readWords and
    // writeWords read and write 16-bit words (US values, such as CIELab values and frame ranges, are read and
    // written by those): converted from the element's byte order, a value of odd length, of length 0, of
    // undefined length, or whose bytes are not in memory absent, with nothing allocated for it; written in
    // the data set's byte order, typed by its dictionary without a check, no values giving an element
    // without value.
    static void readWords(const DICOMDataObject& dataSet, unsigned short group, unsigned short element,
                          ContainerArray<short>& values, ContainerBit present);
    static void writeWords(DICOMDataObject& dataSet, const MVRFactory<VR>& factory, unsigned short group,
                           unsigned short element, const ContainerArray<short>& values, bool present, bool always);
};
