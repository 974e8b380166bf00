#pragma once

// What the fuzz targets share: the toolkit set up once per process (dictionaries, a silent error log),
// a walk over every element of an object (sequence items, fragments and frames included) and a write of
// the object back through a transfer syntax's writer.

#include <cstddef>
#include <cstdint>

#include "tagcore/io/MemoryInputStream.h"

class DICOMDataObject;
class DICOMObject;
class InputStream;
class PDU_Service;
class TransferSyntaxType;

namespace fuzz {

// Loads the shipped data, UID and private dictionaries and sends the error log and the tracer to a sink
// that formats every entry and keeps nothing. Safe to call more than once.
void Init();

// Touches every byte of every element value, walks sequence items depth-first, the fragments and frame
// table of encapsulated pixel data, and dumps the object as text (the dumper reads every value again).
void Walk(const DICOMObject& object);

// Writes the object through the syntax's writer into a sink; a writer's refusal (StreamIOException) is an
// expected outcome for input it cannot encode.
void WriteBack(DICOMObject& object, const TransferSyntaxType& type);

// Reads a bare data set from the stream with the syntax's reader, walks it, and writes it back in that
// syntax and in explicit VR little endian. A reader's refusal (StreamIOException) passes to the caller.
void ReadWalkWriteBack(InputStream& stream, const TransferSyntaxType& type);

// Reads up to 16 messages of an established association (each command, and its data set when it
// announces one), walks them, and writes each data set back in explicit VR little endian when asked.
void ReadMessages(PDU_Service& service, bool writeBackDataSets);

// A stream over the caller's bytes that cannot seek and cannot tell how much it still holds, as a pipe or a
// network message: readers must not allocate by lengths they cannot check against it.
class UnsizedInputStream : public InputStream {
public:
    UnsizedInputStream(const unsigned char* data, unsigned int length) : itsSource(data, length) {}
    unsigned int Read(unsigned char* buffer, unsigned int count) override {
        return itsSource.Read(buffer, count);
    }
    unsigned int GetStreamPosition() const override { return itsSource.GetStreamPosition(); }
    void Close() override {}

private:
    MemoryInputStream itsSource;
};

// The transfer syntax type of a UID of the default registry, or null.
const TransferSyntaxType* Syntax(const char* uid);

// The uncompressed syntax a selector byte names (modulo 3: implicit little endian, explicit little endian,
// explicit big endian).
const TransferSyntaxType* UncompressedSyntax(unsigned char selector);

// Reads a bare data set in the syntax into the object (of the syntax's byte order); what the reader takes
// before it refuses the rest stays in the object, as a caller that catches the refusal keeps it.
void ReadDataSet(const uint8_t* data, size_t size, const TransferSyntaxType& type, DICOMDataObject& object);

// Loads a Part 10 file from memory into the object as DICOMObject::LoadFromFile loads a file: the meta
// information, then the data set in the syntax it names, the data set's end checked. False when it refuses
// the input (nothing of it is to be used then).
bool LoadPart10(const uint8_t* data, size_t size, DICOMDataObject& object);

} // namespace fuzz
