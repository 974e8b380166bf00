#pragma once

#include <cstdio>
#include <string>

#include "cadtrans/src/CadtransApi.h"
#include "platform/rw/RWCString.h"

class DICOMObject;
class DICOMDataObject;
class InstanceSpecificDataDictionary;
class VR;

// Dumps a Mammography CAD structured report as XML, element by element with the data dictionary's names,
// for the viewer, which reads its CAD marks from the dump. The dump of a file or an object goes to the path
// followed by ".xml":
//
//   <DICOM-IOD>, <meta-header> (the file meta information) and <data-set> (the data set), each on a line of
//   its own; an element with a value as <Egggg_eeee len="length" name="description">value</Egggg_eeee>, one
//   after another on a line; a sequence as <Sgggg_eeee card="items" name="description">, its items as
//   <card number="n"> lines holding their elements, and </Sgggg_eeee>. Lines end with CR LF; the document
//   ends with </DICOM-IOD> and no line end.
//
// Values: texts (AE AS CS DA DS DT IS LO LT PN SH ST TM UI UT) as their first 64 bytes up to the first NUL;
// US, SS (its first 40 bytes), UL, SL and OW as decimal numbers, FL and FD rounded to whole numbers, numbers
// joined by ":"; every other type shows no value. The markup characters & < > " and control bytes and
// bytes of 0x80 and above are written as character references, so the dump is well-formed XML (with no
// declaration: it is ASCII) while every other byte is written as it is. A dump cut short by bad input ends
// without its closing tags.
//
// An exporter has no state; one is made for each call.
class CADTRANS_API Cadtrans {
public:
    static const char* const MammographyCADSRStorageUID; // "1.2.840.10008.5.1.4.1.1.88.50"

    Cadtrans();
    virtual ~Cadtrans();

    // Whether the file's SOP Class UID (0008,0016) is Mammography CAD SR Storage; false when the file cannot
    // be read up to that element.
    bool IsMGCADSRFile(const RWCString& path);
    // Writes the dump of a Mammography CAD SR file: its meta information and its data set as read from the
    // file. False, and nothing written, for another file or an empty path; false also when the output cannot
    // be written or the source ends early (the output then keeps what was written).
    bool WriteFileAsXML(const RWCString& path);
    // Writes the dump of an object, with an empty meta header and a group-length element ahead of each
    // group. The object stays the caller's and is held locked while it is walked. False when nothing could
    // be written (an empty path, an output that cannot be opened) or the walk failed.
    bool WriteObjectAsXML(DICOMDataObject& object, const RWCString& path);
    // Writes the elements of an item or of the meta information, with a group-length element ahead of each
    // group, names from the object's own dictionary.
    void WriteDataSet(DICOMObject& object, std::FILE* file);

    // The same renderings into text (CR LF line ends as in the file).
    static void AppendDataSet(DICOMObject& object, std::string& out);
    // One element of a document's top level (an untyped element shows no value there), with its sequence
    // items; names come from the dictionary given.
    static void AppendTopLevelElement(VR& element, const InstanceSpecificDataDictionary& dictionary,
                                      std::string& out);
};
