/*
 * Writes a DICOMDIR from a list of directory records and reads one back into study UIDs and file
 * paths. On the way out the Generate methods build the composite object,
 * FillDirectoryRecordSequence links the records by list position, and CreateDicomDir saves once to
 * learn the byte offsets, swaps them in for the positions and saves again before writing. On the
 * way in GetReferencedFiles loads the file, has its links checked and then goes through the
 * records in stored order. VerifyOffsetValues is a stricter check that the link chains reach every
 * record exactly once. Writing and reading report file failures through the DicomDirResult, while
 * faults in the records to be written are thrown.
 */
#include "mediaindex/DicomDir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "mediaindex/DicomDirData.h"
#include "mediaindex/DicomDirRequest.h"
#include "mediaindex/DicomDirResult.h"
#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/directory/DirectoryInformationEntity.h"
#include "modulon/directory/DirectoryInformationModule.h"
#include "modulon/directory/DirectoryRecordSequence.h"
#include "modulon/directory/FileSetIdentificationModule.h"
#include "modulon/patient/FileInformationEntity.h"
#include "modulon/patient/FileMetaInformationModule.h"
#include "platform/disc/RecorderTable.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/DICOMObjectIterator.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MUIDFactory.h"
#include "tagcore/files/DICOMDirUtilities.h"
#include "tagcore/files/Part10InputStreamInputStream.h"
#include "tagcore/foundation/StreamIOException.h"
#include "tagcore/foundation/TCRuntimeException.h"
#include "tagcore/io/LFInputStream.h"

namespace {

const char kClass[] = "DicomDir";
const char kMediaStorageDirectory[] = "1.2.840.10008.1.3.10";

// Frees the integers of an offset table at the end of the scope.
struct OffsetTable {
    // The vector holds pointers and does not delete them itself, hence the destructor. Pass the
    // table by reference, since a copy would be a second owner of the same integers.
    RWTPtrOrderedVector<RWInteger> offsets;
    ~OffsetTable() { offsets.clearAndDestroy(); }
    // The inner cast uses the integer's conversion to int and the outer one makes it unsigned, so
    // an offset beyond the int range that is held as a negative number comes back whole: -2 reads
    // as 4294967294.
    unsigned at(size_t i) const { return static_cast<unsigned>(static_cast<int>(*offsets[i])); }
};

// Being noreturn, it lets callers use a search result straight after the check that would have
// failed.
[[noreturn]] void Fail(const std::string& message) { throw TCRuntimeException(message.c_str()); }

// What went wrong with a DICOMDIR file, for the result's message: "Unable to <action> the DICOMDIR <path>: "
// and the system's words for a failed system call, else the toolkit's text of the code followed by its
// own account of the failure when there is one (the account alone when there is no code).
std::string FileFailure(const char* action, const std::string& path, TCResultCode code, int systemError,
                        const std::string& account = std::string()) {
    std::string reason;
    // A failed system call without an error number falls through to the toolkit's description.
    // With one, the system's words stand alone and the account is dropped: action "write" and
    // ENOENT end in ": No such file or directory".
    if (code == TCNoError)
        reason = account;
    else if (code == TCSystemCallFailed && systemError != 0)
        reason = std::strerror(systemError);
    else {
        reason = code == TCEndOfFile ? "the file ends early" : TCResult::Describe(code).data();
        if (!account.empty())
            reason += " (" + account + ")";
    }
    return std::string("Unable to ") + action + " the DICOMDIR " + path + ": " + reason;
}

// The first element of the object, at any depth, that the data dictionary could not type.
const VR* FirstUntyped(const DICOMObject& object) {
    // Type code 0 is treated like UN below: either means that the element has no usable value
    // representation.
    static const unsigned short kUN = VR::MakeTypeCode('U', 'N');
    DICOMObjectIterator walk(object, ExplicitGroups0To2);
    for (const VR* element = walk.First(); element; element = walk.Next()) {
        if (element->GetTypeCode() == kUN || element->GetTypeCode() == 0)
            return element;
        // Sequences are searched depth first, so an untyped element nested in an item is returned
        // before a later one at this level. Null items are passed over.
        const SequenceVR* sequence = element->GetAsSequenceVR();
        const RWTPtrOrderedVector<DICOMDataObject>* items = sequence ? sequence->GetSequenceArray() : nullptr;
        for (size_t i = 0; items && i < items->entries(); ++i)
            if (const VR* found = (*items)[i] ? FirstUntyped(*(*items)[i]) : nullptr)
                return found;
    }
    return nullptr;
}

// A DICOM file ID: 1 to 8 components separated by backslashes, each 1 to 8 characters of A-Z, 0-9 and _.
bool IsDicomFileID(const std::string& id) {
    // Counts the components before the current one, because the increment runs only when the loop
    // goes round. For "A\B" it is 1 when the last component is reached, and the final test of less
    // than 8 therefore admits eight components.
    size_t components = 0;
    for (size_t start = 0;; ++components) {
        // find gives npos for the last component, which min turns into the end of the text. An
        // empty component, as in "A\\B", after a trailing backslash or in an empty ID, shows up as
        // end equal to start.
        const size_t end = std::min(id.find('\\', start), id.size());
        if (end == start || end - start > 8)
            return false;
        for (size_t i = start; i < end; ++i)
            if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9') || id[i] == '_'))
                return false;
        if (end == id.size())
            return components < 8;
        start = end + 1;
    }
}

// The values of a Referenced File ID as the file holds them: joined by backslashes.
std::string Joined(const RWTValOrderedVector<RWCString>& values) {
    // Values are appended by length rather than as C strings, so an embedded null character stays
    // in the ID and is refused by IsDicomFileID.
    std::string joined;
    for (size_t v = 0; v < values.entries(); ++v)
        joined.append(v ? "\\" : "").append(values[v].data(), values[v].length());
    return joined;
}

// The text of a mountinfo field: "\040" and the other octal escapes decoded.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits one byte: \377 is 3*64 + 7*8 + 7 =
        // 255. A backslash without three such digits is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() + 0 && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            // For \040 this is 0*64 + 4*8 + 0 = 32, a space. The index then skips the three digits
            // and the loop steps over the backslash.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string WithoutTrailingSlashes(std::string path) {
    // The size test keeps the root folder "/" from becoming empty, while "/media/cd//" becomes
    // "/media/cd".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A Referenced File ID value that stays inside the folder: not empty, ".", "..", absolute or with a "/".
bool IsSafeComponent(const RWCString& value) {
    // Built with its length so that an embedded null stays in the text and can be found; a C
    // string would end there and hide the rest.
    const std::string text(value.data(), value.length());
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\0') == std::string::npos;
}

// What makes a directory that was read unusable: a Directory Information module without its record
// sequence, or a link that names no place where a record begins. Empty when there is none; the code says
// which it is. No Directory Information module at all, or an empty sequence, is a sound empty file set.
std::string DirectoryFault(const DirectoryInformationModule& information, bool holdsRecords,
                           const OffsetTable& table, TCResultCode& code) {
    if (!holdsRecords) {
        // Any one of these three elements proves that the module is there, which makes the absent
        // sequence a fault. With none of them the file set counts as empty and the code is left
        // untouched.
        const bool module = information.isRootDirectoryFirstRecordElementPresent() ||
                            information.isRootDirectoryLastRecordElementPresent() ||
                            information.isFileSetConsistencyFlagElementPresent();
        if (!module)
            return std::string();
        code = TCRequiredElementMissing;
        return "the Directory Information module has no Directory Record Sequence (0004,1220)";
    }
    std::vector<unsigned> begins; // where the records begin, as the loader found them
    begins.reserve(table.offsets.entries());
    for (size_t i = 0; i < table.offsets.entries(); ++i)
        begins.push_back(table.at(i));
    // binary_search below needs the offsets in ascending order.
    std::sort(begins.begin(), begins.end());
    auto nowhere = [&](unsigned offset, const std::string& link) {
        // Offset 0 means "no link" and passes. With records beginning at 400 and 520, a link to
        // 520 passes too, but 460 sets the code and yields the account of the fault.
        if (offset == 0 || std::binary_search(begins.begin(), begins.end(), offset))
            return std::string();
        code = TCInvalidEncoding;
        return link + " is " + std::to_string(offset) + ", where no record begins";
    };
    // The root links are checked first, then each record's next and lower links. Every later check
    // waits on an empty fault, so the first one found is the one reported, and the code belongs to
    // it.
    std::string fault =
        nowhere(information.getRootDirectoryFirstRecordElement(),
                "the Offset of the First Directory Record of the Root Directory Entity (0004,1200)");
    if (fault.empty())
        fault = nowhere(information.getRootDirectoryLastRecordElement(),
                        "the Offset of the Last Directory Record of the Root Directory Entity (0004,1202)");
    const DirectoryRecordSequence& sequence = information.getDirectoryRecordSequenceElement();
    for (unsigned i = 0; fault.empty() && i < sequence.length(); ++i) {
        const DirectoryRecordSequenceItem* record = sequence.at(i);
        if (!record)
            continue;
        fault = nowhere(record->getNextDirectoryRecordOffsetElement(),
                        "the Offset of the Next Directory Record (0004,1400) of record " + std::to_string(i));
        if (fault.empty())
            fault = nowhere(record->getLowerLevelDirectoryOffsetElement(),
                            "the Offset of Referenced Lower-Level Directory Entity (0004,1420) of record " +
                                std::to_string(i));
    }
    return fault;
}

} // namespace

// Looks first in the mount table and then among the configured recorders. Paths are compared as
// text apart from trailing slashes, so a folder below the mount point or a symbolic link to it
// does not match. A mount table that cannot be opened yields no lines, and the recorders are still
// asked.
bool IsOpticalMountPoint(const std::string& location, const std::string& mountTable) {
    const std::string wanted = WithoutTrailingSlashes(location);
    std::ifstream table(mountTable);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // The number of optional fields before the lone "-" varies, so the type and source are
        // found relative to it. In "36 25 11:0 / /media/cd ro shared:1 - iso9660 /dev/sr0 ro" the
        // dash is word 7, the type word 8, the source word 9, and the mount point is word 4.
        size_t dash = 0;
        while (dash < words.size() && words[dash] != "-")
            ++dash;
        // Keeps words[4] and the two words after the dash in range. A line without a dash leaves
        // the index at the word count and is skipped here as well.
        if (words.size() < 5 || dash + 2 >= words.size())
            continue;
        const std::string& type = words[dash + 1];
        const std::string source = Unescape(words[dash + 2]);
        // rfind with position 0 tests for a prefix, so a disc in an sr drive counts whatever its
        // file system.
        const bool optical = type == "iso9660" || type == "udf" || source.rfind("/dev/sr", 0) == 0;
        if (optical && WithoutTrailingSlashes(Unescape(words[4])) == wanted)
            return true;
    }
    // A recorder table that fails to load is treated as naming no recorders; its error text is not
    // passed on.
    RecorderTable recorders;
    std::string error;
    if (recorders.load(RecorderTable::path(), error))
        for (const RecorderEntry& recorder : recorders.entries())
            if (WithoutTrailingSlashes(recorder.mount) == wanted)
                return true;
    return false;
}

bool DicomDir::IsLocationOpticalDrive(const DicomDirRequest* request) const {
    try {
        if (!request || request->GetDDRLocation().empty())
            return false;
        // The environment variable replaces the kernel's table when it is set and not empty.
        const char* table = std::getenv("QN_MOUNT_TABLE");
        return IsOpticalMountPoint(request->GetDDRLocation(), table && *table ? table : "/proc/self/mountinfo");
    } catch (const DDRException& e) {
        LogError("IsLocationOpticalDrive(DicomDirRequest *theRequest) : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        LogFatal("IsLocationOpticalDrive(DicomDirRequest *theRequest) : Caught unhandled exception %s",
                 "Error while checking the drive type");
        throw;
    }
}

// ---- Writing ------------------------------------------------------------------------------------------

void DicomDir::CreateDicomDir(DicomDirData* records, const DicomDirRequest* request, DicomDirResult* result) const {
    Guarded("CreateDicomDir", "Error while creating the dicomdir file", [&] {
        // The result decides the target: for an export to a recorder its staging folder is used
        // and the request's location is ignored.
        const bool toRecorder = result && result->IsLocationBurner();
        const std::string folder = toRecorder ? result->GetBurnTempPath()
                                   : request  ? request->GetDDRLocation()
                                              : std::string();
        // A missing folder is told through the result and not thrown. Without a result the method
        // returns with nothing written or reported.
        if (folder.empty()) {
            if (result) {
                result->SetResultCode(TCInvalidArgument);
                result->SetMessage(toRecorder ? "Unable to write the DICOMDIR: the export goes to a recorder but "
                                                "names no staging folder"
                                              : "Unable to write the DICOMDIR: the export names no folder");
            }
            return;
        }
        DICOMDataObject dataSet(TCEndian::LittleEndian);
        // The offsets are calculated for this UID and the file is written with the same one. UIDs
        // differ in length, so a fresh one at the write could move the records away from their
        // offsets.
        const RWCString uid = MUIDFactory::GetInstance().GetUID();
        std::unique_ptr<BasicDirectoryCompositeIOD> iod(GenerateBasicDirectoryCompositeIOD(records));
        if (!iod)
            return;
        // First of two saves: the layout needs a complete data set, although the links in it are
        // still list positions.
        iod->save(dataSet);
        // An element the data dictionary does not know would go out without its value representation (UN).
        if (const VR* untyped = FirstUntyped(dataSet)) {
            // The text "(0004,1220)" takes 11 characters and its null, well within the buffer.
            char tag[16];
            std::snprintf(tag, sizeof tag, "(%04X,%04X)", untyped->GetGroup(), untyped->GetElement());
            // An empty dictionary would make the first element look at fault, so that case gets
            // its own message.
            const std::string text = MDataDictionary::GetDefaultDataDictionary().Entries() == 0
                                         ? std::string("No data dictionary is loaded: the elements of a DICOMDIR "
                                                       "cannot be given their value representations")
                                         : std::string("The data dictionary has no entry for ") + tag;
            throw DDRException(text.c_str(), kClass, "CreateDicomDir");
        }

        const std::string path = folder + "/DICOMDIR";
        OffsetTable table;
        TCResultCode code = TCNoError;
        int systemError = 0;
        // Reads the code and system error when called, so it describes the step that has just
        // failed. The system error is passed on only for a failed system call, where it has a
        // meaning.
        auto report = [&](const char* action) {
            if (!result)
                return;
            result->SetResultCode(code);
            if (code == TCSystemCallFailed)
                result->SetSystemError(systemError);
            result->SetMessage(FileFailure(action, path, code, systemError));
        };
        if (!DICOMDirUtilities::CalculateDirectoryRecordOffsets(dataSet, uid, code, systemError, table.offsets)) {
            report("lay out");
            return;
        }

        // The links hold list positions; each becomes the offset of the record it names.
        DirectoryInformationModule* information =
            iod->getDirectoryInformationEntity()->getDirectoryInformationModule();
        // This is a reference into the composite object, so the links changed below are what the
        // second save writes.
        DirectoryRecordSequence& sequence = information->getDirectoryRecordSequenceElement();
        const unsigned count = sequence.length();
        // Every record index is used to look up the table below. Fewer offsets would read past its
        // end; extra ones do no harm.
        if (table.offsets.entries() < count)
            throw DDRException("The offset calculation gave fewer offsets than records", kClass, "CreateDicomDir");
        // With no records the root offsets keep the 0 set in GenerateDirectoryInformationModule.
        if (count > 0) {
            unsigned last = 0;
            // Follows the next links from record 0 to the last record at the root level. This has
            // to come before the loop that replaces positions by offsets. For a patient at 0, a
            // study at 1 and a patient at 2, record 0 names 2 and record 2 names nothing, so last
            // becomes 2. The step limit ends the walk even if the links form a ring.
            for (unsigned steps = 0, next = sequence.at(0)->getNextDirectoryRecordOffsetElement();
                 next > 0 && next < count && steps < count; ++steps) {
                last = next;
                next = sequence.at(next)->getNextDirectoryRecordOffsetElement();
            }
            information->setRootDirectoryFirstRecordElement(table.at(0));
            information->setRootDirectoryLastRecordElement(table.at(last));
            for (unsigned i = 0; i < count; ++i) {
                DirectoryRecordSequenceItem* record = sequence.at(i);
                // Both links are still positions here, because each record is converted once. With
                // offsets 400, 520 and 700, next 2 becomes 700 and lower 1 becomes 520. Position 0
                // can stand for "no link" since FillDirectoryRecordSequence links only to later
                // records.
                const unsigned next = record->getNextDirectoryRecordOffsetElement();
                const unsigned lower = record->getLowerLevelDirectoryOffsetElement();
                if (next > 0 && next < count)
                    record->setNextDirectoryRecordOffsetElement(table.at(next));
                if (lower > 0 && lower < count)
                    record->setLowerLevelDirectoryOffsetElement(table.at(lower));
            }
        }
        // The second save carries the real offsets. Only links that were already set have changed,
        // and these elements are of fixed width, so the layout calculated above still holds.
        iod->save(dataSet);
        if (!dataSet.SaveToFile(path.c_str(), DICOMFileExplicitLittleEndian, RWCString("QUORIN"), code, systemError,
                                RWCString(kMediaStorageDirectory), uid, nullptr))
            report("write");
    });
}

BasicDirectoryCompositeIOD* DicomDir::GenerateBasicDirectoryCompositeIOD(DicomDirData* records) const {
    // Each nested Guarded logs an exception on its way out. An unsupported record type thrown in
    // FillDirectoryRecordSequence is logged there, in the two directory information methods, here
    // and in CreateDicomDir: five lines for one failure.
    return Guarded("GenerateBasicDirectoryCompositeIOD",
                   "Error while generating the Basic Directory Composite IOD object", [&] {
                       // The unique_ptr deletes the half-built object if a later step throws. On
                       // success release hands it to the caller, who must delete it.
                       auto iod = std::make_unique<BasicDirectoryCompositeIOD>();
                       FileInformationEntity* file = GenerateFileInformationEntity();
                       if (!file)
                           throw DDRException("Error while generating the File Information Entity object", kClass,
                                              "GenerateBasicDirectoryCompositeIOD");
                       iod->setFileInformationEntity(file);
                       iod->setDirectoryInformationEntity(GenerateDirectoryInformationEntity(records));
                       return iod.release();
                   });
}

FileInformationEntity* DicomDir::GenerateFileInformationEntity() const {
    return Guarded("GenerateFileInformationEntity", "Error while generating the File Information Entity object", [&] {
        auto entity = std::make_unique<FileInformationEntity>();
        entity->setFileMetaInformationModule(GenerateFileMetaInformationModule());
        return entity.release();
    });
}

FileMetaInformationModule* DicomDir::GenerateFileMetaInformationModule() const {
    try {
        // A failed allocation arrives in the second handler, is logged at fatal level and passed
        // on, so callers see an exception and not a null.
        return new FileMetaInformationModule;
    } catch (const TCRuntimeException& e) {
        LogError("GenerateFileMetaInformationModule : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        LogFatal("GenerateFileMetaInformationModule : Caught unhandled exception %s",
                 "Error while generating the File Information Module object");
        throw;
    }
}

DirectoryInformationEntity* DicomDir::GenerateDirectoryInformationEntity(DicomDirData* records) const {
    return Guarded("GenerateDirectoryInformationEntity",
                   "Error while generating the Directory Information Entity object", [&] {
                       auto entity = std::make_unique<DirectoryInformationEntity>();
                       auto identification = std::make_unique<FileSetIdentificationModule>();
                       identification->setFileSetIDElement("DICOMDIR");
                       entity->setFileSetIdentificationModule(identification.release());
                       DirectoryInformationModule* module = GenerateDirectoryInformationModule(records);
                       // Thrown inside Guarded, so it is logged like any failure of the module
                       // itself, and the entity is deleted on the way out.
                       if (!module)
                           throw TCRuntimeException("Error while generating the Directory Information Module object");
                       entity->setDirectoryInformationModule(module);
                       return entity.release();
                   });
}

DirectoryInformationModule* DicomDir::GenerateDirectoryInformationModule(DicomDirData* records) const {
    return Guarded("GenerateDirectoryInformationModule",
                   "Error while generating the Directory Information Module object", [&] {
                       auto module = std::make_unique<DirectoryInformationModule>();
                       // The zeros put both root offset elements into the first save, so that
                       // CreateDicomDir later changes only their values and not the size of the
                       // data set.
                       module->setRootDirectoryFirstRecordElement(0);
                       module->setRootDirectoryLastRecordElement(0);
                       module->setFileSetConsistencyFlagElement(0);
                       // A null record list only causes a warning there, so the module is still
                       // returned, with an empty sequence.
                       FillDirectoryRecordSequence(records, &module->getDirectoryRecordSequenceElement());
                       return module.release();
                   });
}

void DicomDir::FillDirectoryRecordSequence(DicomDirData* records, DirectoryRecordSequence* sequence) const {
    if (!records || !sequence) {
        LogWarn("FillDirectoryRecordSequence : Invalid Argument theDicomDirData == NULL || theDirectoryRecordSequence "
                "== NULL.");
        return;
    }
    Guarded("FillDirectoryRecordSequence", "Error while constructing and filling the Directory Record Sequence object",
            [&] {
                // The order is the depth in the tree. The values serve as indexes into last, and
                // level - 1 names the parent level.
                enum Level { Patient, Study, Series, Instance };
                auto levelOf = [](const RWCString& type) {
                    if (type == "PATIENT")
                        return Patient;
                    if (type == "STUDY")
                        return Study;
                    if (type == "SERIES")
                        return Series;
                    if (type == "PRESENTATION" || type == "IMAGE" || type == "SR DOCUMENT" ||
                        type == "KEY OBJECT DOC" || type == "ENCAP DOC")
                        return Instance;
                    throw DDRException("Directory record type is not supported", kClass,
                                       "FillDirectoryRecordSequence");
                };
                // Every type and file ID is checked before any record changes hands, so a failure leaves them
                // with the list.
                const unsigned count = records->GetRecordCount();
                for (unsigned i = 0; i < count; ++i) {
                    DirectoryRecordSequenceItem* record = records->GetRecord(i);
                    if (!record)
                        continue;
                    levelOf(record->getDirectoryRecordTypeElement());
                    if (!record->isReferencedFileIDElementPresent())
                        continue;
                    // The ID may have been split into several values at its backslashes; joining
                    // them restores the form that IsDicomFileID checks.
                    const std::string id = Joined(record->getReferencedFileIDElement());
                    if (!IsDicomFileID(id))
                        throw DDRException(("The Referenced File ID \"" + id + "\" of record " + std::to_string(i) +
                                            " is not a DICOM file ID: up to 8 components of 1 to 8 characters A-Z, "
                                            "0-9 and _, separated by backslashes")
                                               .c_str(),
                                           kClass, "FillDirectoryRecordSequence");
                }
                // The most recent record at each level on the current branch; null where the
                // branch has none yet.
                DirectoryRecordSequenceItem* last[4] = {nullptr, nullptr, nullptr, nullptr};
                for (unsigned i = 0; i < count; ++i) {
                    DirectoryRecordSequenceItem* record = records->GetRecord(i);
                    if (!record)
                        continue;
                    const Level level = levelOf(record->getDirectoryRecordTypeElement());
                    // A record with an earlier sibling is that sibling's next; the first one below
                    // a parent becomes the parent's lower link. For patient 0, study 1, series 2,
                    // images 3 and 4, patient 5: the lower links are 0 to 1, 1 to 2 and 2 to 3,
                    // and the next links are 3 to 4 and 0 to 5.
                    if (last[level])
                        last[level]->setNextDirectoryRecordOffsetElement(i);
                    else if (level > Patient && last[level - 1])
                        last[level - 1]->setLowerLevelDirectoryOffsetElement(i);
                    last[level] = record;
                    // Forgetting the deeper levels closes the old branch. Otherwise the first
                    // study of patient 5 would be chained to a study of patient 0 and not hang
                    // below its own patient.
                    for (int below = level + 1; below < 4; ++below)
                        last[below] = nullptr;
                }
                // The list gives up its ownership before the sequence receives the records, so
                // that they do not have two owners. The loop below relies on GetRecord still
                // answering after this call.
                records->ReleaseRecords();
                // Adding in list order keeps each record's index equal to the position held in the
                // links.
                for (unsigned i = 0; i < count; ++i)
                    sequence->addItem(records->GetRecord(i));
            });
}

// ---- Reading ------------------------------------------------------------------------------------------

bool DicomDir::GetReferencedFiles(const DicomDirRequest* request, DicomDirResult* result, const std::string& uid) const {
    // The return value does not tell whether the file was read. A missing or damaged DICOMDIR
    // still gives true, with its code and message in the result; false comes only from the
    // DDRException handler at the end.
    if (!request || !result) {
        LogWarn("GetReferencedFiles : Invalid Argument theRequest == NULL || theResult == NULL.");
        return true;
    }
    // Declared outside the try block so that the handlers can report what the loader had set
    // before an exception.
    TCResultCode code = TCNoError;
    int systemError = 0;
    const std::string& location = request->GetDDRLocation();
    const std::string path = location.empty() ? std::string() : location + "/DICOMDIR";
    // The failure goes into the result: the code, the system error of a failed system call, and a message.
    auto report = [&](const std::string& message) {
        // Takes the code as it stands at the call, so callers set it first.
        result->SetResultCode(code);
        if (code == TCSystemCallFailed)
            result->SetSystemError(systemError);
        result->SetMessage(message);
        LogError("GetReferencedFiles : Caught exception %s.", message.c_str());
    };
    // A fault of the file: the message names the file and what is wrong with it.
    auto fail = [&](const std::string& account) {
        report(location.empty() ? std::string("No DICOMDIR location was given")
                                : FileFailure("read", path, code, systemError, account));
    };
    try {
        DICOMDataObject dataSet(TCEndian::LittleEndian);
        OffsetTable table;
        int loaded = 0;
        {
            // An empty location leaves the path empty too; the open then fails and fail words it
            // as a missing location. The inner scope ends the stream before the records are
            // examined.
            LFInputStream file(path.c_str(), std::ios_base::in | std::ios_base::binary, LFStream::ShareDenyNone);
            if (!file.is_open()) {
                code = TCSystemCallFailed;
                // errno is taken at once, before building the message can make calls that
                // overwrite it.
                systemError = errno;
                fail(std::string());
                return true;
            }
            try {
                Part10InputStreamInputStream part10;
                part10.Open(file, 0, 0);
                loaded = DICOMDirUtilities::LoadFromStream(dataSet, part10, code, systemError, table.offsets);
            } catch (const StreamIOException& e) {
                // A code already set by the loader is kept; the stream's own code and system error
                // fill in only when there is none. The exception then goes on to the outer
                // handlers, which write the report.
                if (code == TCNoError) {
                    code = e.GetResultCode();
                    systemError = e.GetSystemErrorCode();
                }
                throw;
            }
        }
        // The loader can also fail without throwing; the code and system error it set then explain
        // why.
        if (!loaded) {
            fail(std::string());
            return true;
        }
        std::unique_ptr<BasicDirectoryCompositeIOD> iod(BasicDirectoryCompositeIOD::create(dataSet));
        DirectoryInformationEntity* entity = iod ? iod->getDirectoryInformationEntity() : nullptr;
        DirectoryInformationModule* information = entity ? entity->getDirectoryInformationModule() : nullptr;
        if (!information)
            return true;
        const std::string fault =
            DirectoryFault(*information, DICOMDirUtilities::HoldsDirectoryRecords(dataSet), table, code);
        if (!fault.empty()) {
            // TCNoError makes FileFailure give the account alone. The result still receives the
            // code that DirectoryFault chose, because report reads the outer variable.
            report(FileFailure("read", path, TCNoError, 0, fault));
            return true;
        }
        DirectoryRecordSequence& sequence = information->getDirectoryRecordSequenceElement();
        // Carries the choice of study from its record to the records stored after it, so this pass
        // depends on file order and not on the links. Asked for study 1.2, it takes the files
        // after that study's record and stops at the record of study 1.3. Files ahead of the first
        // study are never taken.
        bool selected = false;
        for (unsigned i = 0; i < sequence.length(); ++i) {
            const DirectoryRecordSequenceItem* record = sequence.at(i);
            if (!record)
                continue;
            if (record->isStudyInstanceUIDElementPresent()) {
                const RWCString& study = record->getStudyInstanceUIDElement();
                // An empty UID selects every study.
                selected = uid.empty() || std::string(study.data(), study.length()) == uid;
                if (selected)
                    result->addStudyInstanceUID(std::string(study.data(), study.length()));
            }
            if (!selected || !record->isReferencedFileIDElementPresent())
                continue;
            const RWTValOrderedVector<RWCString>& values = record->getReferencedFileIDElement();
            // Without values the path built below would be the folder itself.
            if (values.entries() == 0)
                continue;
            std::string referenced = location;
            bool safe = true;
            // Location "/media/cd" with the values "IMAGES" and "IM0001" gives
            // "/media/cd/IMAGES/IM0001". The first unacceptable value ends the loop, and the whole
            // record is dropped while the read goes on with the next.
            for (size_t v = 0; v < values.entries() && safe; ++v) {
                safe = IsSafeComponent(values[v]);
                referenced += "/";
                referenced.append(values[v].data(), values[v].length());
            }
            if (!safe) {
                LogWarn("GetReferencedFiles : Skipped the record at index %u: its Referenced File ID leads outside "
                        "the folder.",
                        i);
                continue;
            }
            result->addReferencedFile(referenced);
        }
        return true;
    } catch (const DDRException& e) {
        // A method of the Java result threw: the read stops there, and the result says why.
        code = TCInvalidArgument;
        // DDRException derives from ExceptionBase, so its handler has to stay ahead of the general
        // one, which would return true.
        report(e.why());
        return false;
    } catch (const ExceptionBase& e) {
        // If no code was set before the exception, the message consists of the exception's text
        // alone and the result carries TCNoError.
        fail(e.why());
        return true;
    }
}

// Throws unless the chains that start at the root reach each record once. The links must already
// be file offsets, not list positions, and entry i of the offsets must belong to record i. Null
// offsets make the first lookup fail.
void DicomDir::VerifyOffsetValues(BasicDirectoryCompositeIOD* iod,
                                  const RWTPtrOrderedVector<RWInteger>* offsets) const {
    if (!iod) {
        LogWarn("VerifyOffsetValues : Invalid Argument theBasicDirectoryIOD == NULL.");
        return;
    }
    try {
        DirectoryInformationEntity* entity = iod->getDirectoryInformationEntity();
        DirectoryInformationModule* information = entity ? entity->getDirectoryInformationModule() : nullptr;
        if (!information)
            Fail("First directory record offset is 0 in root directory entry");
        const DirectoryRecordSequence& sequence = information->getDirectoryRecordSequenceElement();
        const size_t count = sequence.length();
        std::map<unsigned, size_t> indexOfOffset;
        std::vector<unsigned> offsetOf;
        for (size_t i = 0; offsets && i < offsets->entries(); ++i) {
            const unsigned offset = static_cast<unsigned>(static_cast<int>(*(*offsets)[i]));
            // Offsets 400 and 520 give 400 to 0 and 520 to 1. If an offset occurs twice, emplace
            // keeps the first index.
            indexOfOffset.emplace(offset, i);
            offsetOf.push_back(offset);
        }
        const unsigned first = information->getRootDirectoryFirstRecordElement();
        // Zero is refused even when there are no records, so an empty file set does not pass this
        // check.
        if (first == 0)
            Fail("First directory record offset is 0 in root directory entry");
        auto found = indexOfOffset.find(first);
        if (found == indexOfOffset.end())
            Fail("Unable to find first directory record index for offset " + std::to_string(first) +
                 " in root directory record");
        // The table may hold more offsets than there are records, so an offset that is found can
        // still have an index outside the sequence.
        if (found->second >= count)
            Fail("First directory record index (" + std::to_string(found->second) +
                 ") is greater than or equal to number of records (" + std::to_string(count) + ") for offset " +
                 std::to_string(first) + " in root directory record");
        // Sized to the record count, which FollowDirectoryRecordChains takes as its upper bound.
        std::vector<bool> visited(count, false);
        FollowDirectoryRecordChains(indexOfOffset, sequence, found->second, visited);
        bool all = true;
        // All unreached records are printed before the single exception, so the output lists every
        // one of them. A record without an entry in the offsets is shown with offset 0.
        for (size_t i = 0; i < count; ++i) {
            if (visited[i])
                continue;
            all = false;
            std::printf("While verifying record chains: record %zu (Offset = %u) was never visited\n", i,
                        i < offsetOf.size() ? offsetOf[i] : 0u);
        }
        // Flushed before the throw so that the list is out even if the exception ends the program.
        std::fflush(stdout);
        if (!all)
            Fail("While verifying record chains: one or more records were not visited");
    } catch (const ExceptionBase& e) {
        LogError("VerifyOffsetValues : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        LogFatal("VerifyOffsetValues : Caught unhandled exception %s", "Error while verifying the offset values");
        throw;
    }
}

// Marks in visited what it reaches and leaves the search for gaps to the caller. A record can be
// entered once only, so the walk ends after at most visited.size() entries, whatever the links
// say.
void DicomDir::FollowDirectoryRecordChains(const std::map<unsigned, size_t>& indexOfOffset,
                                           const DirectoryRecordSequence& sequence, size_t index,
                                           std::vector<bool>& visited) const {
    const size_t count = visited.size();
    auto enter = [&](size_t at) {
        // The cast to a signed type makes the maximum read -1 when there are no records; unsigned
        // arithmetic would wrap to a huge number.
        if (at >= count)
            Fail("FollowDirectoryRecordChains for record at index " + std::to_string(at) +
                 ": record index out-of-bounds (max is " + std::to_string(static_cast<long long>(count) - 1) + ")");
        // Catches rings as well as two links to the same record, whether they come from next or
        // lower offsets.
        if (visited[at])
            Fail("FollowDirectoryRecordChains for record at index " + std::to_string(at) +
                 ": record was previously referred to (each record may be referred to only once)");
        visited[at] = true;
    };
    // The walk as a stack of chains rather than by recursion, so that deep trees cannot exhaust the stack:
    // each chain first descends into its current record's lower level, then moves on along next offsets.
    struct Chain {
        // Used only in the messages about a bad next offset, which therefore name the first record
        // of the chain and not the one holding the link.
        size_t start;
        size_t current;
        bool lowerPending;
    };
    enter(index);
    // If record 0 has lower 1 and next 3, and record 1 has lower 2, the order is 0, 1, 2, 3:
    // chains for 1 and 2 are pushed and popped before the first chain moves on to 3.
    std::vector<Chain> chains{{index, index, true}};
    while (!chains.empty()) {
        Chain& chain = chains.back();
        const DirectoryRecordSequenceItem* record = sequence.at(static_cast<unsigned>(chain.current));
        if (chain.lowerPending) {
            // Cleared before the push, so that the chain goes on to its next offset when it is on
            // top again and does not descend a second time.
            chain.lowerPending = false;
            const unsigned lower = record->getLowerLevelDirectoryOffsetElement();
            if (lower == 0)
                continue;
            auto found = indexOfOffset.find(lower);
            if (found == indexOfOffset.end())
                Fail("While following lower-level record chain: Unable to find lower level directory record index "
                     "for offset " +
                     std::to_string(lower) + " in directory record at index " + std::to_string(chain.current));
            // Checked ahead of enter, which would also refuse the index but could not name the
            // offset or the record that holds the link.
            if (found->second >= count)
                Fail("While following lower-level record chain: Lower level directory record index (" +
                     std::to_string(found->second) + ") is greater than or equal to number of records (" +
                     std::to_string(count) + ") for offset " + std::to_string(lower) +
                     " in directory record at index " + std::to_string(chain.current));
            enter(found->second);
            // The push may move the vector's storage and leave the chain reference dangling, so
            // the loop starts over and fetches it anew.
            chains.push_back({found->second, found->second, true});
            continue;
        }
        const unsigned next = record->getNextDirectoryRecordOffsetElement();
        if (next == 0) {
            // The end of a chain uncovers the one it hangs from, which resumes at its own next
            // offset. When the first chain ends the walk is over.
            chains.pop_back();
            continue;
        }
        auto found = indexOfOffset.find(next);
        if (found == indexOfOffset.end())
            Fail("While following next-record chain: Unable to find next directory record index for offset " +
                 std::to_string(next) + " in directory record at index " + std::to_string(chain.start));
        if (found->second >= count)
            Fail("While following next-record chain: Next directory record index (" + std::to_string(found->second) +
                 ") is greater than or equal to number of records (" + std::to_string(count) + ") for offset " +
                 std::to_string(next) + " in directory record at index " + std::to_string(chain.start));
        enter(found->second);
        // Siblings reuse the same stack entry, so the stack grows with the depth of the tree and
        // not with the number of records at a level.
        chain.current = found->second;
        chain.lowerPending = true;
    }
}
