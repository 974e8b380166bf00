/*
 * Prepares and writes the output of an edit. The main work is a merge of two element sequences in
 * tag order, one popped from the edited object and one continued from a source reader, in which
 * the edited element wins on equal tags. Popping uses the object up, so a header that needs its
 * UIDs must be built before the merge starts.
 */
#include "tagbridge/src/BridgeFiles.h"

#include <sys/stat.h>

#include "tagcore/datamodel/DICOMObject.h"
#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/InputTransferSyntax.h"
#include "tagcore/encoding/OutputTransferSyntax.h"
#include "tagcore/files/Part10Header.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/io/NullOutputStream.h"

namespace tagbridge {

namespace {

// A missing value gives an empty string, which the header code treats as an error. Padding is
// stripped, so "1.2" followed by a NUL becomes "1.2".
RWCString UIDText(const DICOMObject& object, unsigned short group, unsigned short element) {
    RWCString value;
    if (!object.GetString(group, element, value))
        return RWCString();
    return value.strip(RWCString::both, '\0').strip(RWCString::both, ' ');
}

} // namespace

bool IsSameExistingFile(const RWCString& first, const RWCString& second) {
    struct stat a, b;
    // A path that cannot be examined counts as different. Links are followed, so two names of one
    // file compare as the same.
    if (::stat(first.data(), &a) != 0 || ::stat(second.data(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Part10Header* NewPart10Header(const DICOMObject& object, const char* implementationClassUID,
                              const char* implementationVersionName) {
    RWCString sopClass = UIDText(object, 0x0008, 0x0016);
    if (sopClass.isNull())
        throw StreamIOException("Input file has no SOP Class UID!", TCNoSOPClassUID, 0);
    RWCString sopInstance = UIDText(object, 0x0008, 0x0018);
    if (sopInstance.isNull())
        throw StreamIOException("Input file has no SOP Instance UID!", TCNoSOPInstanceUID, 0);
    return new Part10Header(sopClass, sopInstance, TransferSyntaxType::TSLEExplicitUID, RWCString(implementationClassUID),
                            RWCString(implementationVersionName));
}

VR* PopDataElement(DICOMObject& object) {
    for (;;) {
        VR* element = object.Pop();
        // Element 0000 holds a group's length, which an edit may have made stale, so it is
        // dropped.
        if (!element || element->GetElement() != 0x0000)
            return element;
        delete element;
    }
}

namespace {

void Save(OutputTransferSyntax& writer, InstanceSpecificDataDictionary& dictionary, VR* element) {
    if (element->GetTypeCode() == 0)
        dictionary.TypeVR(*element);
    writer.SaveVR(element);
}

} // namespace

void WriteObjectAndRest(DICOMObject& object, OutputTransferSyntax& writer, VR* first, InputTransferSyntax* reader,
                        const std::function<bool(VR&)>& copied) {
    // Both sides keep their current element in an owning pointer, so neither leaks if a write
    // throws.
    std::unique_ptr<VR> source(first);
    InstanceSpecificDataDictionary& dictionary = object.GetDataDictionary();
    auto saveEdited = [&](VR* element) {
        // If the callback returns true it has dealt with the element, which is freed here and not
        // saved.
        std::unique_ptr<VR> hold(element);
        if (copied && copied(*hold))
            return;
        Save(writer, dictionary, hold.release());
    };
    std::unique_ptr<VR> edited(PopDataElement(object));
    // A source element that an edited one replaces is read through into nothing, so that the reader stands
    // after it.
    NullOutputStream nowhere;
    std::unique_ptr<OutputTransferSyntax> drain;

    while (source) {
        // With edited 0008,0018 and 0010,0010 against source 0010,0010 and 0020,000D, the first
        // edited element goes out here, the second replaces its source twin, and 0020,000D follows
        // from the source.
        while (edited && edited->GetTag() < source->GetTag()) {
            saveEdited(edited.release());
            edited.reset(PopDataElement(object));
        }
        if (edited && edited->GetTag() == source->GetTag()) {
            saveEdited(edited.release());
            edited.reset(PopDataElement(object));
            if (source->IsStreamBuffered()) {
                if (!drain)
                    drain.reset(reader->GetTransferSyntaxType().CreateOutputTransferSyntax(nowhere));
                drain->SaveVR(source.release());
            }
            source.reset();
        } else {
            // Private blocks of the rest are known to the writer before their elements.
            if (InstanceSpecificDataDictionary::IsValidPrivateCreatorAllocation(*source))
                dictionary.RegisterPrivateCreator(*source);
            Save(writer, dictionary, source.release());
        }
        // Without a reader only the first source element takes part.
        source.reset(reader ? reader->NextVR() : nullptr);
    }
    // Edited elements with tags beyond the last source element are still waiting here.
    while (edited) {
        saveEdited(edited.release());
        edited.reset(PopDataElement(object));
    }
}

} // namespace tagbridge
