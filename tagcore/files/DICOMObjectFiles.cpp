// Loading a DICOMObject from a file and saving it to one.

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_set>

#include "tagcore/datamodel/DICOMCluster.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/PrivateDataDictionaryCatalog.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/encoding/TransferSyntaxManager.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10FileInputStream.h"
#include "tagcore/files/Part10FileOutputStream.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/CriticalSectionWhileInScope.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCTrace.h"
#include "tagcore/io/NullOutputStream.h"

namespace {

const char ImplementationClassUID[] = "1.2.840.987654.7.7.2000";
// The SOP class of a DICOMDIR. SaveToFile falls back on it when a directory names no class, and
// relinks the records only under this class.
const char MediaStorageDirectory[] = "1.2.840.10008.1.3.10";
const char ImplementationVersionName[] = "2.5WIN32-22SEP00";

// One call makes one entry: the text has to stand between the start and the end of the entry.
void LogEntry(const std::string& text) {
    startentry(gTCErrorLog);
    gTCErrorLog << text.c_str();
    endentry(gTCErrorLog);
}

std::string Head(const char* operation, const RWCString& path) {
    return std::string(operation) + "(\"" + path.data() + "\"): ";
}

std::string Describe(TCResultCode code, int systemError) {
    std::string text = TCResult::Describe(code).data();
    // The system error is added only for a failed system call; with the other codes the number
    // would mean nothing.
    if (code == TCSystemCallFailed)
        text += " errno = " + std::to_string(systemError);
    return text;
}

// Waits until the file can be opened for reading: up to 8 attempts, 300 ms apart. 0 when it can, else the
// system's error of the last attempt.
int WaitUntilReadable(const char* path) {
    int error = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The first attempt is made at once, so a readable file costs no wait, while a missing one
        // costs seven pauses, about 2.1 seconds. Every kind of error is tried again.
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Opened only as a test and closed again; the stream that does the reading opens the file
        // for itself.
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        // 0 means success to the caller, so a failure that leaves no errno is reported as EIO.
        error = errno ? errno : EIO;
    }
    return error;
}

// The private blocks of creators the default catalog knows, met while loading.
class KnownTagFilter {
public:
    bool Passes(const VR& element) {
        const unsigned short group = element.GetGroup();
        const unsigned short number = element.GetElement();
        // Standard groups are even and pass, as do the two odd groups named here. All other
        // private elements depend on their creator.
        if ((group & 1) == 0 || group == 0x1021 || group == 0x0123)
            return true;
        const unsigned int length = element.GetLength();
        // An element 0010 to 00FF of a private group names the creator that reserves a block. An
        // empty one fails this test and, as block 00 is never stored, is dropped by the last line.
        if (number >= 0x0010 && number <= 0x00FF && length >= 1 && length <= 265 && element.GetData()) {
            RWCString creator(reinterpret_cast<const char*>(element.GetData()), length);
            // The zeros go first because they may stand outside the blanks: a name followed by a
            // blank and a 0 would otherwise keep its blank and not be found in the catalog.
            creator = creator.strip(RWCString::both, '\0').strip(RWCString::both, ' ');
            if (!PrivateDataDictionaryCatalog::itsDefaultPrivateDataDictionaryCatalog.Find(creator))
                return false;
            // The key is the group and the high byte of the elements in the block. Creator
            // (0029,0010) stores 0x00291000, and element (0029,1005) masks to the same key. This
            // needs the creator to arrive before its elements, as it does in tag order; use one
            // filter for one load.
            itsBlocks.insert((static_cast<unsigned int>(group) << 16) + (static_cast<unsigned int>(number) << 8));
            return true;
        }
        return itsBlocks.count((static_cast<unsigned int>(group) << 16) + (number & 0xFF00u)) != 0;
    }

private:
    std::unordered_set<unsigned int> itsBlocks;
};

// The elements of standard groups (0008 and above) whose value representation is unknown (UN), at every
// depth. An implicit VR file read with no data dictionary set holds nothing else.
unsigned long long UntypedStandardElements(DICOMObject& object) {
    static const unsigned short kUN = VR::MakeTypeCode('U', 'N');
    unsigned long long count = 0;
    DICOMObjectIterator walk(object, ExplicitGroups0To2);
    for (VR* element = walk.First(); element; element = walk.Next()) {
        // A sequence is not counted itself, whatever its type; only what its items hold counts. A
        // sequence without an array and a null item add nothing.
        if (SequenceVR* sequence = element->GetAsSequenceVR()) {
            if (const RWTPtrOrderedVector<DICOMDataObject>* items = sequence->GetSequenceArray())
                for (size_t i = 0; i < items->entries(); ++i)
                    if ((*items)[i])
                        count += UntypedStandardElements(*(*items)[i]);
        } else if (element->GetGroup() >= 0x0008 && (element->GetGroup() & 1) == 0 &&
                   element->GetTypeCode() == kUN) {
            ++count;
        }
    }
    return count;
}

// An object read without a data dictionary cannot tell the value representations of its elements: all of
// them are UN. Explicit VR little endian keeps their bytes, which readers type with their own dictionaries
// (a warning in the error log says what was lost); explicit VR big endian would hold little-endian numbers
// that readers take for big-endian ones (64 rows read as 16384), so it is refused. With a dictionary set,
// an element left UN is one no dictionary knows, kept as the standard keeps UN: its bytes as they are.
void CheckValueRepresentationsKnown(DICOMObject& object, const RWCString& syntax, const RWCString& target) {
    // Implicit VR writes no value representations, so none can be lost. The lookup of the SOP
    // Class UID (0008,0016) serves as the test for a dictionary: any standard one knows it.
    if (syntax == TransferSyntaxType::TSLEImplicitUID ||
        object.GetDataDictionary().Find(MAttributeTag(0x0008, 0x0016)))
        return;
    const unsigned long long untyped = UntypedStandardElements(object);
    if (untyped == 0)
        return;
    const std::string what = std::to_string(untyped) +
                             " elements have an unknown value representation (UN): no data dictionary is set "
                             "(TCKInitializer::SetDataDictionary)";
    if (syntax == TransferSyntaxType::TSBEExplicitUID)
        throw StreamIOException(("DICOMObject::SaveToFile(): " + what +
                                 "; their byte order cannot be changed to big endian")
                                    .c_str(),
                                TCInvalidEncoding, 0);
    // Not a failure: the save goes on after this entry.
    LogEntry(Head("DICOMObject::SaveToFile", target) + "Warning: " + what + "; they are written as UN");
}

} // namespace

int DICOMObject::LoadFromFile(const RWCString& path, unsigned& fileSize, TCResultCode& result, int& systemError,
                              unsigned short stopGroup, unsigned short stopElement, int knownTagsOnly,
                              DICOMCluster* cluster) {
    RWCString explanation;
    // For callers that do not want the explanation; the codes and the log entry still tell them
    // why a load failed.
    return LoadFromFile(path, fileSize, result, systemError, stopGroup, stopElement, knownTagsOnly, cluster,
                        explanation);
}

int DICOMObject::LoadFromFile(const RWCString& path, unsigned& fileSize, TCResultCode& result, int& systemError,
                              unsigned short stopGroup, unsigned short stopElement, int knownTagsOnly,
                              DICOMCluster* cluster, RWCString& explanation) {
    static const char Operation[] = "DICOMObject::LoadFromFile";
    result = TCNoError;
    systemError = 0;
    explanation = RWCString();

    // Done before the lock is taken and the object is reset. A file that cannot be opened thus
    // leaves the old elements in place, and other threads are not held up by the retries. fileSize
    // is not set on this way out.
    if (int error = WaitUntilReadable(path.data())) {
        // The file cannot be read at all: report why.
        result = TCSystemCallFailed;
        systemError = error;
        LogEntry(Head(Operation, path) + "read() failed: " + Describe(result, systemError));
        return 0;
    }

    CriticalSectionWhileInScope hold(itsLock);
    // From here on the old elements are gone. A later failure returns 0 but leaves the elements
    // pushed so far in the object.
    Reset();
    int loaded = 0;
    std::unique_ptr<Part10FileInputStream> stream;
    std::unique_ptr<InputTransferSyntax> reader;
    try {
        stream.reset(new Part10FileInputStream(path, 1, 1));
        fileSize = stream->GetFileSize();
        const TransferSyntaxType* type =
            TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(stream->GetTransferSyntaxUID());
        // Without a known syntax the elements cannot be decoded, so the load ends before the first
        // one with the UID in the explanation.
        if (!type) {
            result = TCTransferSyntaxNotSupported;
            explanation = RWCString("Unknown transfer syntax ") + stream->GetTransferSyntaxUID();
            LogEntry(Head(Operation, path) + "Unknown transfer syntax type: " + Describe(result, 0));
            stream->Close();
            return 0;
        }
        reader.reset(type->CreateInputTransferSyntax(static_cast<InputStream&>(*stream)));
        // The stop tag and the dictionary have to be in place before the first NextVR, as they
        // govern how the elements are read.
        reader->SetStopAtGroup(stopGroup);
        reader->SetStopAtElement(stopElement);
        reader->SetDataDictionary(GetDataDictionary());
        NullOutputStream sink;
        // Writes in the file's own syntax to a sink that keeps nothing. It serves to read past the
        // values of unwanted elements that are still on the input stream.
        std::unique_ptr<OutputTransferSyntax> skipper(type->CreateOutputTransferSyntax(sink));
        KnownTagFilter filter;
        int elements = 0;
        try {
            while (VR* element = reader->NextVR()) {
                // Group lengths do not count, so a file that holds nothing else is reported to
                // FinishDataSet as having no elements.
                if (element->GetElement() != 0x0000)
                    ++elements;
                if (!knownTagsOnly || filter.Passes(*element)) {
                    // A source that ends inside an element fails the load.
                    PushReading(element);
                } else if (element->IsStreamBuffered()) {
                    // The value has not been read yet. Writing it to the sink consumes it, so that
                    // the next NextVR starts at the following element and not in the middle of
                    // this value.
                    skipper->SaveVR(element);
                } else {
                    delete element;
                }
            }
            stream->FinishDataSet(*this, *reader, elements != 0);
        } catch (...) {
            // Clears up while the stream still exists, then passes the exception on to the
            // handlers below, which turn it into a result code.
            skipper.reset();
            stream->Close();
            throw;
        }
        skipper.reset();
        stream->Close();
        // Set only after the stream has closed without an exception. A failure in Normalize still
        // turns the result back to 0.
        loaded = 1;
        if (cluster)
            cluster->Normalize(GetNode());
    } catch (const StreamIOException& failure) {
        // The only handler with a cause to report: code, system error and explanation all come
        // from the exception. The two below can give no more than an internal error.
        result = failure.GetResultCode();
        systemError = failure.GetSystemErrorCode();
        explanation = failure.Why();
        LogEntry(Head(Operation, path) + "read() failed: " + Describe(result, systemError));
        loaded = 0;
    } catch (const ExceptionBase& failure) {
        LogEntry(Head(Operation, path) + "read() failed: Unknown exception");
        result = TCInternalError;
        explanation = failure.why();
        loaded = 0;
    } catch (...) {
        LogEntry(Head(Operation, path) + "read() failed: Unknown exception");
        if (result == TCNoError)
            result = TCInternalError;
        loaded = 0;
    }
    // The reader works on the stream, so it has to go first.
    reader.reset();
    stream.reset();
    return loaded;
}

int DICOMObject::LoadFromFile(const RWCString& path, TCResultCode& result, int& systemError, unsigned short stopGroup,
                              unsigned short stopElement) {
    unsigned size = 0;
    return LoadFromFile(path, size, result, systemError, stopGroup, stopElement, 0, nullptr);
}

int DICOMObject::LoadFromFile(const char* path, unsigned short stopGroup, unsigned short stopElement) {
    TCResultCode result;
    int systemError;
    // A null path is taken as an empty one, which cannot be opened, so the call returns 0 after
    // the retries. The codes are dropped here; the error log holds the reason.
    return LoadFromFile(RWCString(path ? path : ""), result, systemError, stopGroup, stopElement);
}

int DICOMObject::SaveToFile(const char* path, DICOMFileType type, const RWCString& sourceAETitle,
                            TCResultCode& result, int& systemError, const RWCString& sopClassUID,
                            const RWCString& sopInstanceUID, const UID* transferSyntax) {
    static const char Operation[] = "DICOMObject::SaveToFile";
    const RWCString target(path ? path : "");
    result = TCNoError;
    systemError = 0;
    CriticalSectionWhileInScope hold(itsLock);
    std::unique_ptr<Part10FileOutputStream> stream;
    std::unique_ptr<OutputTransferSyntax> writer;
    int saved = 0;
    try {
        try {
            RWCString syntax;
            // Turns the file type, and the syntax the caller may have given, into the UID to
            // write; an unknown file type ends the save before any file is touched.
            if (!TransferSyntaxOfFileType(static_cast<int>(type), transferSyntax, syntax))
                throw StreamIOException("DICOMObject::SaveToFile(): Error: Invalid file type specifier argument",
                                        TCInternalError, 0);
            RWCString sopClass = sopClassUID;
            // A directory names its class in its meta information only.
            const bool directory = DICOMDirUtilities::HoldsDirectoryRecords(*this);
            // The class comes from the argument, else from the object, else, for a directory, from
            // the constant above. The instance UID below has no such last resort.
            if (sopClass.isNull() && !GetString(0x0008, 0x0016, sopClass) && directory)
                sopClass = MediaStorageDirectory;
            if (sopClass.isNull())
                throw StreamIOException("Input file has no SOP Class UID!", TCNoSOPClassUID, 0);
            RWCString sopInstance = sopInstanceUID;
            if (sopInstance.isNull() && !GetString(0x0008, 0x0018, sopInstance))
                throw StreamIOException("Input file has no SOP Instance UID!", TCNoSOPInstanceUID, 0);
            // Must come before the output stream is made, so that a refused save leaves no trace
            // at the target.
            CheckValueRepresentationsKnown(*this, syntax, target);
            Part10Header* header =
                new Part10Header(sopClass, sopInstance, syntax, ImplementationClassUID, ImplementationVersionName);
            header->SetSourceAETitle(sourceAETitle);
            // Holds the header until the stream takes it over, so that an exception in between
            // does not leak it. The plain pointer serves the steps before that.
            std::unique_ptr<Part10Header> owned(header);
            const TransferSyntaxType* syntaxType =
                TransferSyntaxManager::GetDefaultInstance().GetTransferSyntaxType(header->GetTransferSyntaxUID());
            if (!syntaxType)
                throw StreamIOException("Unable to create output transfer syntax type!", TCTransferSyntaxNotSupported,
                                        0);
            // The links between a directory's records name where the records land in this file.
            if (directory && sopClass == MediaStorageDirectory)
                DICOMDirUtilities::RelinkDirectoryRecords(*this, *header, *syntaxType);
            // Made only after relinking, since the links are values of elements and must be final
            // before they are written. With release() the header passes to the stream.
            stream.reset(new Part10FileOutputStream(target, owned.release()));
            writer.reset(syntaxType->CreateOutputTransferSyntax(*stream));
            if (!writer)
                throw StreamIOException("Unable to create output transfer!", TCInternalError, 0);
            writer->SetDataDictionary(GetDataDictionary());
            DICOMObjectIterator walk(*this, ExplicitGroups0To2);
            for (VR* element = walk.First(); element; element = walk.Next())
                if (element->GetElement() != 0x0000)
                    writer->SaveVR(*element);
            // The writer works on the stream and has to be finished with it before the stream
            // closes.
            writer.reset();
            // The written file takes the target's place only now.
            stream->Close();
            saved = 1;
        } catch (...) {
            // The same order on failure: the writer first, then the unfinished output is
            // discarded. The stream is still null when a check before it threw.
            writer.reset();
            if (stream)
                stream->Discard();
            throw;
        }
    } catch (const StreamIOException& failure) {
        // Only this kind of exception becomes a code and a 0. Any other passes on to the caller
        // after the output is discarded, unlike in LoadFromFile, which catches them all.
        result = failure.GetResultCode();
        systemError = failure.GetSystemErrorCode();
        LogEntry(Head(Operation, target) + "Error: " + failure.GetMessageA().data() +
                 " Result: " + Describe(result, systemError));
        saved = 0;
    }
    return saved;
}

int DICOMObject::SaveToFile(const char* path, DICOMFileType type, const RWCString& sourceAETitle,
                            TCResultCode& result, int& systemError, unsigned, const UID* transferSyntax) {
    // The empty UIDs make the full version take class and instance from the object itself; the
    // overloads below do the same.
    return SaveToFile(path, type, sourceAETitle, result, systemError, RWCString(), RWCString(), transferSyntax);
}

int DICOMObject::SaveToFile(const char* path, DICOMFileType type, TCResultCode& result, int& systemError, unsigned,
                            const UID* transferSyntax) {
    return SaveToFile(path, type, RWCString(), result, systemError, RWCString(), RWCString(), transferSyntax);
}

int DICOMObject::SaveToFile(const char* path, DICOMFileType type, const RWCString& sourceAETitle, unsigned,
                            const UID* transferSyntax) {
    // The codes end here, so the caller learns only that the save failed; the reason is in the
    // error log.
    TCResultCode result;
    int systemError;
    return SaveToFile(path, type, sourceAETitle, result, systemError, RWCString(), RWCString(), transferSyntax);
}

int DICOMObject::SaveToFile(const char* path, DICOMFileType type, unsigned, const UID* transferSyntax) {
    TCResultCode result;
    int systemError;
    return SaveToFile(path, type, RWCString(), result, systemError, RWCString(), RWCString(), transferSyntax);
}
