#include "tagcore/files/DICOMDirUtilities.h"

#include <memory>
#include <string>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/DICOMDataObjectInputStreamVR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/LittleEndianExplicitOutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/encoding/VRInputStreamVR.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/files/Part10InputStream.h"
#include "tagcore/files/Part10OutputStreamOutputStream.h"
#include "tagcore/foundation/BadAllocException.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/NullOutputStream.h"

namespace {

const unsigned short DirectoryGroup = 0x0004;
const unsigned short DirectoryRecordSequence = 0x1220;

void LogEntry(const std::string& text) {
    startentry(gTCErrorLog);
    gTCErrorLog << text.c_str();
    endentry(gTCErrorLog);
}

std::string Describe(TCResultCode code, int systemError) {
    std::string text = TCResult::Describe(code).data();
    if (code == TCSystemCallFailed)
        text += " errno = " + std::to_string(systemError);
    return text;
}

// One tag and 32-bit length in explicit VR little endian, optionally with a value representation.
void WriteHeader(OutputStream& stream, unsigned short group, unsigned short element, const char* vr,
                 unsigned int length) {
    unsigned char bytes[12];
    unsigned int n = 0;
    bytes[n++] = static_cast<unsigned char>(group);
    bytes[n++] = static_cast<unsigned char>(group >> 8);
    bytes[n++] = static_cast<unsigned char>(element);
    bytes[n++] = static_cast<unsigned char>(element >> 8);
    if (vr) {
        bytes[n++] = static_cast<unsigned char>(vr[0]);
        bytes[n++] = static_cast<unsigned char>(vr[1]);
        bytes[n++] = 0;
        bytes[n++] = 0;
    }
    for (int i = 0; i < 4; ++i)
        bytes[n++] = static_cast<unsigned char>(length >> (8 * i));
    stream.Write(bytes, n);
}

} // namespace

int DICOMDirUtilities::CalculateDirectoryRecordOffsets(DICOMDataObject& object, const RWCString& sopInstanceUID,
                                                       TCResultCode& result, int& systemError,
                                                       RWTPtrOrderedVector<RWInteger>& offsets) {
    static const char Head[] = "DICOMDirUtilities::CalculateDirectoryRecordOffsets";
    NullOutputStream counter;
    std::unique_ptr<Part10OutputStreamOutputStream> stream;
    std::unique_ptr<OutputTransferSyntax> writer;
    int calculated = 0;
    try {
        stream.reset(new Part10OutputStreamOutputStream(
            new Part10Header("1.2.840.10008.1.3.10", sopInstanceUID, TransferSyntaxType::TSLEExplicitUID,
                             "1.2.840.987654.7.7.2000", "2.5WIN32-22SEP00", "OFFSETCALC")));
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(TransferSyntaxType::TSLEExplicitUID);
        stream->Open(counter);
        if (!type)
            throw StreamIOException("Unable to create output transfer syntax type!", TCTransferSyntaxNotSupported, 0);
        writer.reset(type->CreateOutputTransferSyntax(*stream));
        if (!writer)
            throw StreamIOException("Unable to create output transfer!", TCInternalError, 0);
        writer->SetDataDictionary(object.GetDataDictionary());
        DICOMObjectIterator walk(object, ExplicitGroups0To2);
        for (VR* element = walk.First(); element; element = walk.Next()) {
            if (element->GetElement() == 0x0000)
                continue;
            SequenceVR* records = element->GetAsSequenceVR();
            if (records && element->GetGroup() == DirectoryGroup && element->GetElement() == DirectoryRecordSequence)
                SaveDirectoryRecordSequenceVR(*records, *writer, *stream, offsets);
            else
                writer->SaveVR(*element);
        }
        calculated = 1;
    } catch (const StreamIOException& failure) {
        result = failure.GetResultCode();
        systemError = failure.GetSystemErrorCode();
        LogEntry(std::string(Head) + "(: Error: " + failure.ToString().data() + " Result: " +
                 Describe(result, systemError));
    }
    if (stream) {
        try {
            stream->Flush();
        } catch (const StreamIOException& failure) {
            if (calculated)
                LogEntry(std::string(Head) + ": anOutputStream->Flush() Error: " + failure.ToString().data() +
                         " Result: " + Describe(result, systemError));
        }
        try {
            stream->Close();
        } catch (const StreamIOException& failure) {
            if (calculated)
                LogEntry(std::string(Head) + ": anOutputStream->Close() Error: " + failure.ToString().data() +
                         " Result: " + Describe(result, systemError));
        }
    }
    writer.reset();
    stream.reset();
    return calculated;
}

void DICOMDirUtilities::SaveDirectoryRecordSequenceVR(SequenceVR& sequence, OutputTransferSyntax& writer,
                                                      OutputStream& stream, RWTPtrOrderedVector<RWInteger>& offsets) {
    // What the explicit VR little-endian writer writes for a sequence, with the position of every item.
    WriteHeader(stream, sequence.GetGroup(), sequence.GetElement(), "SQ", VR::UndefinedLength);
    if (const RWTPtrOrderedVector<DICOMDataObject>* items = sequence.GetSequenceArray()) {
        for (size_t i = 0; i < items->entries(); ++i) {
            DICOMDataObject* item = (*items)[i];
            offsets.append(new RWInteger(static_cast<int>(stream.GetStreamPosition())));
            WriteHeader(stream, 0xFFFE, 0xE000, nullptr, VR::UndefinedLength);
            if (item) {
                // Each item through a fresh writer of the same syntax, as the writer's own clones do.
                LittleEndianExplicitOutputTransferSyntax itemWriter(stream);
                itemWriter.SaveDICOMObject(*item);
            }
            WriteHeader(stream, 0xFFFE, 0xE00D, nullptr, 0);
        }
    }
    WriteHeader(stream, 0xFFFE, 0xE0DD, nullptr, 0);
    (void)writer;
}

int DICOMDirUtilities::LoadFromStream(DICOMDataObject& object, Part10InputStream& stream, TCResultCode& result,
                                      int& systemError, RWTPtrOrderedVector<RWInteger>& offsets) {
    result = TCNoError;
    systemError = 0;
    object.Reset();
    object.SetEndian(TCEndian::LittleEndian);
    const TransferSyntaxType* type =
        TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(stream.GetTransferSyntaxUID());
    if (!type) {
        result = TCTransferSyntaxNotSupported;
        LogEntry(std::string("DICOMDirUtilities::LoadFromStream: Unknown transfer syntax type: ") +
                 Describe(result, 0));
        stream.Close();
        return 0;
    }
    std::unique_ptr<InputTransferSyntax> reader(type->CreateInputTransferSyntax(static_cast<InputStream&>(stream)));
    if (!reader) {
        // No reader is a failure of ours, never "no error".
        result = TCInternalError;
        stream.Close();
        return 0;
    }
    VR* element = nullptr;
    try {
        while ((element = reader->NextVR()) != nullptr) {
            DICOMDataObjectInputStreamVR* lazy = element->GetAsDICOMDataObjectInputStreamVR();
            if (lazy && element->GetGroup() == DirectoryGroup && element->GetElement() == DirectoryRecordSequence) {
                SequenceVR* records = GetDirectoryRecordSequenceVR(*lazy, stream, offsets);
                delete element;
                element = nullptr;
                object.Push(records);
            } else {
                VR* pushed = element;
                element = nullptr;
                // A source that ends inside an element fails the load.
                object.PushReading(pushed);
            }
        }
    } catch (const StreamIOException& failure) {
        delete element;
        result = failure.GetResultCode();
        systemError = failure.GetSystemErrorCode();
        LogEntry(std::string("DICOMDirUtilities::LoadFromStream: read() failed: ") + Describe(result, systemError));
        return 0;
    }
    reader.reset();
    stream.Close();
    // The values keep the byte order of the file, and the typed getters read them in it.
    object.SetEndian(type->GetEndian());
    return 1;
}

SequenceVR* DICOMDirUtilities::GetDirectoryRecordSequenceVR(DICOMDataObjectInputStreamVR& lazy, InputStream& stream,
                                                            RWTPtrOrderedVector<RWInteger>& offsets) {
    std::unique_ptr<SequenceVR> sequence(
        new SequenceVR(lazy.GetGroup(), lazy.GetElement(), lazy.GetEndian(), lazy.GetMemoryAllocater()));
    for (;;) {
        const unsigned int position = stream.GetStreamPosition();
        std::unique_ptr<VRInputStreamVR> item(lazy.NextDICOMDataObject());
        if (!item)
            break;
        offsets.append(new RWInteger(static_cast<int>(position)));
        std::unique_ptr<DICOMDataObject> record(new DICOMDataObject(lazy.GetEndian()));
        while (VR* element = item->NextVR()) {
            if (!record->PushReading(element))
                throw StreamIOException(
                    "DICOMDataObjectInputStreamVR::GetVR(): error while saving VR to DICOMDataObject", TCParseFailed,
                    0);
        }
        item.reset();
        sequence->AddSequenceItem(record.release());
    }
    return sequence.release();
}
