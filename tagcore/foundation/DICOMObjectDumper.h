#pragma once

#include <ostream>

#include "platform/rw/RWCString.h"
#include "tagcore/foundation/LogStream.h"
#include "tagcore/foundation/TCEndian.h"
#include "tagcore/foundation/TagcoreApi.h"

class DICOMCommandObject;
class DICOMDataObject;
class DICOMObject;
class EncapsulatedPixelVR;
class InstanceSpecificDataDictionary;
class VR;

// Writes human-readable text about DICOM data to a LogStream: its own stream when it has one,
// otherwise the class's default stream; with neither it writes nothing. Whole objects are written one
// element a line with sequences and items nested and indented. Text taken from the data is made
// printable: control bytes and bytes of 0x80 and above are escaped.
// The class stands here because the tracer holds one; what it writes about objects, elements and files is
// defined with the files (tagcore/files/DICOMObjectDumperText.cpp).
class TAGCORE_API DICOMObjectDumper {
public:
    DICOMObjectDumper();
    // Writes to stream, which the caller keeps.
    explicit DICOMObjectDumper(const LogStream& stream);
    ~DICOMObjectDumper();
    // Lets its own stream go, then writes to the other's stream without owning it.
    DICOMObjectDumper& operator=(const DICOMObjectDumper& other);

    // Each lets an owned stream go first.
    // Writes to stream from now on (not owned).
    void SetStream(const LogStream& stream);
    // Writes through a LogStream of its own over the caller's output stream.
    void SetStream(const std::ostream& stream);
    // Appends to an existing file through a LogStream of its own; no stream when the name is empty
    // or the file does not exist.
    void SetStream(const RWCString& fileName);

    // The same three for the default stream of every dumper that has none of its own.
    static void SetDefaultStream(const LogStream& stream);
    static void SetDefaultStream(const std::ostream& stream);
    static void SetDefaultStream(const RWCString& fileName);

    // Where this dumper writes now: its own stream, else the default stream, else null.
    LogStream* GetStream() const;

    // A whole object under the title "DICOM Object", "DICOM Data Object" or "DICOM Command Object".
    void Dump(const DICOMObject& object) const;
    void Dump(const DICOMDataObject& object) const;
    void Dump(const DICOMCommandObject& object) const;
    // Loads the file into a new little-endian data set, says whether that worked, and dumps what was read.
    void Dump(const RWCString& fileName) const;
    // The object framed by start and end lines under the title, its lines indented by two blanks per
    // indent level and marked with one '>' per depth level (the depth of sequence items).
    void DumpDOInternal(const DICOMObject& object, const char* title, unsigned int indent, unsigned int depth) const;

    // One element line: tag, length, type, dictionary description, value and, for command elements,
    // what the value means. Numbers of the value are read in byte order (1: as stored).
    void DumpVR(const VR& element, TCEndian::EndianType byteOrder, const InstanceSpecificDataDictionary& dictionary) const;
    void Dump(const VR& element, TCEndian::EndianType byteOrder, const InstanceSpecificDataDictionary& dictionary) const {
        DumpVR(element, byteOrder, dictionary);
    }
    // In the element's own data byte order.
    void DumpVR(const VR& element, const InstanceSpecificDataDictionary& dictionary) const;
    void Dump(const VR& element, const InstanceSpecificDataDictionary& dictionary) const { DumpVR(element, dictionary); }

    // The value text of length bytes at data read as the value representation typeCode (type code 0:
    // unknown). With textIfPrintable, data of unknown type or OB that looks like text is written as text.
    void PrintData(unsigned int length, const void* data, unsigned short typeCode, TCEndian::EndianType byteOrder,
                   int textIfPrintable) const;

    // What a DIMSE status means, as a dumped command's (0000,0900) says it ("No such attribute" for 0x0105).
    static const char* StatusText(unsigned short status);

private:
    friend class TCTrace;
    DICOMObjectDumper(const DICOMObjectDumper&);
    // Lets an owned stream go and keeps none.
    void ClearStream();
    static LogStream* OpenFile(const RWCString& fileName);

    static bool IsAlpha(unsigned char c) { return c == 0 || (c >= 32 && c <= 126); }
    static bool IsDataAlpha(unsigned int length, const unsigned char* data);

    LogStream* itsStream = nullptr;
    bool itsOwnsStream = false;

    static LogStream* itsDefaultStream;
    static bool itsDestroyDefaultStreamFlag;
};
