/*
 * Turns a Java description of a DICOM directory into a flat list of native records, in the order
 * of the Java sequence. The constructor walks that sequence, picks a builder by each item's type
 * text and appends what the builder returns. A builder sets the common attributes first and then
 * copies values from the Java getters; image and other instance records share FillInstance, which
 * also opens the described file for its transfer syntax. Text raises a per-thread repertoire mark
 * that the constructor resets before each record and reads after it. An exception during the build
 * deletes the records gathered so far and leaves the constructor.
 */
#include "mediaindex/DicomDirData.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

#include "mediaindex/JavaHelpers.h"
#include "mediaindex/logbridge/JniLocalRef.h"
#include "modulon/directory/DirectoryRecordSequenceItem.h"
#include "modulon/framework/ReferencedImageSequence.h"
#include "modulon/patient/ReferencedSeriesSequence.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/files/Part10FileInputStream.h"

namespace {

const char kClass[] = "DicomDirData";
const char kTransferSyntaxMissing[] = "Error while getting the Transfer Syntax UID in File value from the Part 10 Header";

using LocalRef = JniLocalRef;

// JNI does not allow GetObjectClass on a null reference, so null gives null here. The class comes
// back as a new local reference, which the callers wrap in a LocalRef.
jclass ClassOf(JNIEnv* env, jobject object) { return object ? env->GetObjectClass(object) : nullptr; }

// A failed lookup leaves a Java exception pending, and further JNI calls are not permitted in that
// state. It is therefore cleared, and a null result is the only sign of failure, so callers must
// test for it.
jclass FindClass(JNIEnv* env, const char* name) {
    jclass cls = env->FindClass(name);
    if (!cls)
        env->ExceptionClear();
    return cls;
}

// The widest character repertoire the texts of the record under construction need: 0 ASCII, 1 Latin-1
// (ISO_IR 100), 2 beyond (ISO_IR 192, UTF-8). One record is built at a time on a thread.
thread_local int tRepertoire = 0;

// A Java text as the record stores it: ASCII as it is, Latin-1 characters as their ISO_IR 100 bytes, and
// anything beyond as UTF-8, so that the record's Specific Character Set can name what it holds.
RWCString Text(JNIEnv* env, jobject item, jclass cls, const char* getter) {
    // Works on the UTF-8 form and builds the Latin-1 form beside it, because only the end of the
    // text shows whether the shorter form is enough.
    const std::string utf = GetStringFromJava(env, item, cls, getter);
    std::string latin;
    int needed = 0;
    for (size_t i = 0; i < utf.size(); ++i) {
        // Plain char may be signed, and 0xC3 would then read as -61 and pass the ASCII test below.
        const auto byte = static_cast<unsigned char>(utf[i]);
        if (byte < 0x80) {
            latin += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf.size()) {
            // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. The low two bits of the lead
            // become the top two bits of the character: é is C3 A9, so 3 << 6 gives C0, A9 & 3F
            // gives 29, and together they make E9. The ++i consumes the second byte.
            latin += static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(utf[++i]) & 0x3F));
            needed = std::max(needed, 1);
        } else {
            // One character outside Latin-1, such as the euro sign E2 82 AC, settles the whole
            // text: what was converted so far is dropped and the UTF-8 original is returned. A C2
            // or C3 with no byte after it also ends up here.
            needed = 2;
            break;
        }
    }
    // The mark only rises while a record is being built, so a later ASCII text cannot lower what
    // an earlier one needed.
    tRepertoire = std::max(tRepertoire, needed);
    return needed == 2 ? RWCString(utf.c_str()) : RWCString(latin.c_str(), latin.size());
}

// Wraps a text for elements that take a list of values. An empty text still gives a list of one
// value, not an empty list.
RWTValOrderedVector<RWCString> OneValue(const RWCString& text) {
    RWTValOrderedVector<RWCString> values;
    values.append(text);
    return values;
}

} // namespace

// Parses without ever failing: "12abc" gives 12, " -7/3" gives -7, and "", "abc" and "- 5" all
// give 0. A caller cannot tell a real 0 from a text without a number.
int DecimalPrefix(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    // At most one sign is taken. In "--5" the second one is not a digit, so the loop below stops
    // at once and the result is 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that the negative side can still reach INT_MIN. Holding
        // the value there on each pass also keeps the next multiplication by 10 well inside long
        // long, however many digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturates instead of overflowing
    }
    if (negative)
        value = -value;
    // Only a positive number can still be one too large here. "3000000000" was held at 2147483648
    // and becomes 2147483647, while "-3000000000" is already -2147483648, which fits.
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

DicomDirData::DicomDirData(JNIEnv* env, jobject dicomDirIOD) : DDRObject("DicomDirData") {
    try {
        // The returns inside the lambda leave only the lambda, so an absent environment,
        // description or sequence still yields a constructed object, with no records.
        Guarded("DicomDirData", "Error while constructing and filling the Directory Record Sequence object", [&] {
            if (!env || !dicomDirIOD)
                return;
            LocalRef iodClass(env, ClassOf(env, dicomDirIOD));
            if (!iodClass.get())
                return;
            // The last argument is a JNI method descriptor. It has to match the Java method's
            // parameter and return types exactly, so a change on the Java side must be repeated
            // here.
            LocalRef sequence(env, GetObjectFromJava(env, dicomDirIOD, iodClass.cls(), "getDirectoryRecordSequence",
                                                     "()Lcom/quorin/dicomdir/DirectoryRecordSequence;"));
            if (!sequence.get())
                return;
            LocalRef sequenceClass(env, ClassOf(env, sequence.get()));
            if (!sequenceClass.get())
                return;
            const int count = GetIntFromJava(env, sequence.get(), sequenceClass.cls(), "getItemCount");
            for (int index = 0; index < count; ++index) {
                // These wrappers are declared inside the loop, so they end with each item instead
                // of lasting for the whole sequence. The trailing index is the argument for the
                // (I) in the descriptor.
                LocalRef item(env, GetObjectFromJava(env, sequence.get(), sequenceClass.cls(),
                                                     "getDirectoryRecordSequenceItem",
                                                     "(I)Lcom/quorin/dicomdir/DirectoryRecordSequenceItem;", index));
                // A null item is passed over without leaving a gap, so positions in the native
                // list can be lower than the Java indexes: if Java item 1 is null, item 2 becomes
                // record 1.
                if (!item.get())
                    continue;
                LocalRef itemClass(env, ClassOf(env, item.get()));
                if (!itemClass.get())
                    continue;
                const std::string type = GetStringFromJava(env, item.get(), itemClass.cls(), "getType");
                DirectoryRecordSequenceItem* record = nullptr;
                // Must come before the builder runs, since Text only raises the mark; otherwise
                // one record with an umlaut would label every later one on this thread.
                tRepertoire = 0;
                // The match is exact, including case and spaces. "PRESENTATION" takes its values,
                // transfer syntax included, from Java, while "DICOM_PRESENTATION" is stored under
                // the same record type but filled like other non-image instances, from the file's
                // header. An unknown type ends the whole build, not just this record.
                if (type == "PATIENT")
                    record = CreatePatientDirectoryRecordItem(env, item.get(), itemClass.cls());
                else if (type == "STUDY")
                    record = CreateStudyDirectoryRecordItem(env, item.get(), itemClass.cls());
                else if (type == "SERIES")
                    record = CreateSeriesDirectoryRecordItem(env, item.get(), itemClass.cls());
                else if (type == "PRESENTATION")
                    record = CreatePresentationDirectoryRecordItem(env, item.get(), itemClass.cls());
                else if (type == "IMAGE")
                    record = CreateImageDirectoryRecordItem(env, item.get(), itemClass.cls());
                else if (type == "SR DOCUMENT" || type == "KEY OBJECT DOC" || type == "ENCAP DOC")
                    record = CreateNonImageDirectoryRecordItem(env, item.get(), itemClass.cls(), type.c_str());
                else if (type == "DICOM_PRESENTATION")
                    record = CreateNonImageDirectoryRecordItem(env, item.get(), itemClass.cls(), "PRESENTATION");
                else
                    throw DDRException("Directory record type is not supported", kClass, "DicomDirData");
                // The mark is known only once the builder has read all its texts, so the character
                // set is set last. A pure ASCII record gets no such element; one whose only
                // special character is é ends at 1 and gets ISO_IR 100.
                if (record && tRepertoire > 0)
                    record->setSpecificCharacterSetElement(OneValue(tRepertoire == 1 ? "ISO_IR 100" : "ISO_IR 192"));
                AddRecord(record);
            }
        });
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the records
        // already listed are deleted here before the exception goes on.
        for (DirectoryRecordSequenceItem* record : itsRecords)
            delete record;
        throw;
    }
}

// After ReleaseRecords the list still holds the pointers, but deleting them here as well would
// free them twice.
DicomDirData::~DicomDirData() {
    if (itsOwnsRecords)
        for (DirectoryRecordSequenceItem* record : itsRecords)
            delete record;
}

// The pointer is only lent, so the caller must not delete it. An index equal to the count already
// gives null.
DirectoryRecordSequenceItem* DicomDirData::GetRecord(unsigned index) const {
    return index < itsRecords.size() ? itsRecords[index] : nullptr;
}

// The list takes ownership even when appending fails, so a caller must not delete the record after
// this call.
void DicomDirData::AddRecord(DirectoryRecordSequenceItem* record) {
    if (!record)
        return;
    // push_back may throw when it has to grow. Until it has succeeded this guard owns the record
    // and would delete it; the release afterwards leaves the list as the only owner.
    std::unique_ptr<DirectoryRecordSequenceItem> owned(record);
    itsRecords.push_back(record);
    owned.release();
}

// Each builder calls this before setting its own values. A null record raises DDRException.
void DicomDirData::AddCommonAttributes(DirectoryRecordSequenceItem* record, const char* type) const {
    Guarded("AddCommonAttributes", "Error while adding the common attributes", [&] {
        if (!record)
            throw DDRException("Error while adding the common attributes", kClass, "AddCommonAttributes");
        // Zero in the two offset fields means that no record follows and none lies below. Real
        // offsets cannot be known here, since they depend on the written file.
        record->setNextDirectoryRecordOffsetElement(0);
        record->setRecordInUseFlagElement(0xFFFF);
        record->setLowerLevelDirectoryOffsetElement(0);
        record->setDirectoryRecordTypeElement(type);
    });
}

DirectoryRecordSequenceItem* DicomDirData::CreatePatientDirectoryRecordItem(JNIEnv* env, jobject item,
                                                                           jclass cls) const {
    return Guarded("CreatePatientDirectoryRecordItem",
                   "Error while constructing the Patient type Directory Record Item object", [&] {
                       // The record stays in a unique_ptr while the getters run, so an exception
                       // from any of them frees it. The release hands it to the constructor, which
                       // appends it. The other builders work the same way.
                       auto record = std::make_unique<DirectoryRecordSequenceItem>();
                       AddCommonAttributes(record.get(), "PATIENT");
                       record->setPatientNameElement(Text(env, item, cls, "getPatientName"));
                       record->setPatientIDElement(Text(env, item, cls, "getPatientID"));
                       record->setPatientBirthDateElement(Text(env, item, cls, "getPatientBirthDate"));
                       record->setPatientSexElement(Text(env, item, cls, "getPatientSex"));
                       return record.release();
                   });
}

DirectoryRecordSequenceItem* DicomDirData::CreateStudyDirectoryRecordItem(JNIEnv* env, jobject item,
                                                                         jclass cls) const {
    return Guarded("CreateStudyDirectoryRecordItem",
                   "Error while constructing the Study type Directory Record Item object", [&] {
                       auto record = std::make_unique<DirectoryRecordSequenceItem>();
                       AddCommonAttributes(record.get(), "STUDY");
                       record->setStudyDateElement(Text(env, item, cls, "getStudyDate"));
                       record->setStudyTimeElement(Text(env, item, cls, "getStudyTime"));
                       record->setAccessionNumberElement(Text(env, item, cls, "getAccessionNumber"));
                       record->setStudyDescriptionElement(Text(env, item, cls, "getStudyDescription"));
                       record->setReferringPhysicianNameElement(Text(env, item, cls, "getReferPhysician"));
                       record->setPatientAgeElement(Text(env, item, cls, "getPatientAge"));
                       record->setStudyInstanceUIDElement(Text(env, item, cls, "getStudyInstanceUID"));
                       record->setStudyIDElement(Text(env, item, cls, "getStudyID"));
                       return record.release();
                   });
}

DirectoryRecordSequenceItem* DicomDirData::CreateSeriesDirectoryRecordItem(JNIEnv* env, jobject item,
                                                                          jclass cls) const {
    return Guarded("CreateSeriesDirectoryRecordItem",
                   "Error while constructing the Series type Directory Record Item object", [&] {
                       auto record = std::make_unique<DirectoryRecordSequenceItem>();
                       AddCommonAttributes(record.get(), "SERIES");
                       record->setSeriesDateElement(Text(env, item, cls, "getSeriesDate"));
                       record->setSeriesTimeElement(Text(env, item, cls, "getSeriesTime"));
                       record->setModalityElement(Text(env, item, cls, "getModality"));
                       record->setManufacturerElement(Text(env, item, cls, "getManufacturer"));
                       record->setInstitutionNameElement(Text(env, item, cls, "getInstitutionName"));
                       record->setInstitutionAddressElement(Text(env, item, cls, "getInstitutionAddress"));
                       record->setSeriesDescriptionElement(Text(env, item, cls, "getSeriesDescription"));
                       record->setSeriesInstanceUIDElement(Text(env, item, cls, "getSeriesInstanceUID"));
                       // The Java side gives the series number as text, so a missing or
                       // non-numeric one is stored as 0. It is read directly rather than through
                       // Text, and so does not affect the record's character set.
                       record->setSeriesNumberElement(
                           DecimalPrefix(GetStringFromJava(env, item, cls, "getSeriesNumber")));
                       return record.release();
                   });
}

DirectoryRecordSequenceItem* DicomDirData::CreatePresentationDirectoryRecordItem(JNIEnv* env, jobject item,
                                                                                jclass cls) const {
    return Guarded(
        "CreatePresentationDirectoryRecordItem",
        "Error while constructing the Presentation type Directory Record Item object", [&] {
            auto record = std::make_unique<DirectoryRecordSequenceItem>();
            AddCommonAttributes(record.get(), "PRESENTATION");
            record->setReferencedFileIDElement(OneValue(Text(env, item, cls, "getReferencedFileID")));
            record->setReferencedSOPInstanceUIDInFileElement(Text(env, item, cls, "getReferencedSOPInstanceUIDInFile"));
            record->setReferencedSOPClassUIDInFileElement(Text(env, item, cls, "getReferencedSOPClassUIDInFile"));
            // Here the transfer syntax comes from the Java description and the referenced file is
            // not opened, unlike in FillInstance.
            record->setReferencedTransferSyntaxUIDInFileElement(
                Text(env, item, cls, "getReferencedTransferSyntaxUIDInFile"));
            record->setInstanceNumberElement(GetIntFromJava(env, item, cls, "getInstanceNumber"));
            record->setContentLabelElement(Text(env, item, cls, "getContentLabel"));
            record->setPresentationCreationDateElement(Text(env, item, cls, "getPresentationCreationDate"));
            record->setPresentationCreationTimeElement(Text(env, item, cls, "getPresentationCreationTime"));
            RWCString description = Text(env, item, cls, "getContentDescription");
            // An empty description, and likewise an empty creator name below, is replaced by a
            // fixed text, so neither element is stored blank.
            record->setContentDescriptionElement(description.length() ? description
                                                                      : RWCString("QUORIN PACS V6 DICOMDIR"));
            RWCString creator = Text(env, item, cls, "getContentCreatorName");
            record->setContentCreatorsNameElement(creator.length() ? creator : RWCString("QUORIN Inc"));
            // Fills the sequence inside the record, which keeps owning it. Texts read there also
            // raise the repertoire mark, so they count towards this record's character set.
            AddReferencedSeriesSequence(env, item, cls, &record->getReferencedSeriesSequenceElement());
            return record.release();
        });
}

DirectoryRecordSequenceItem* DicomDirData::CreateImageDirectoryRecordItem(JNIEnv* env, jobject item,
                                                                         jclass cls) const {
    return Guarded("CreateImageDirectoryRecordItem",
                   "Error while constructing the Image type Directory Record Item object", [&] {
                       auto record = std::make_unique<DirectoryRecordSequenceItem>();
                       AddCommonAttributes(record.get(), "IMAGE");
                       // The true flag adds the Image Type element, the one value that non-image
                       // instances do not get. The method name is passed along so that an
                       // exception names this builder rather than the shared helper.
                       FillInstance(env, item, cls, *record, true, "CreateImageDirectoryRecordItem");
                       return record.release();
                   });
}

DirectoryRecordSequenceItem* DicomDirData::CreateNonImageDirectoryRecordItem(JNIEnv* env, jobject item, jclass cls,
                                                                            const char* type) const {
    return Guarded("CreateNonImageDirectoryRecordItem",
                   "Error while constructing the Image type Directory Record Item object", [&] {
                       auto record = std::make_unique<DirectoryRecordSequenceItem>();
                       AddCommonAttributes(record.get(), type);
                       FillInstance(env, item, cls, *record, false, "CreateNonImageDirectoryRecordItem");
                       return record.release();
                   });
}

// Sets values on a record owned by the caller and raises DDRException when the file yields no
// transfer syntax. The record is then only partly filled, and the caller's unique_ptr discards it.
void DicomDirData::FillInstance(JNIEnv* env, jobject item, jclass cls, DirectoryRecordSequenceItem& record,
                                bool image, const char* method) const {
    record.setReferencedFileIDElement(OneValue(Text(env, item, cls, "getReferencedFileID")));
    record.setReferencedSOPInstanceUIDInFileElement(Text(env, item, cls, "getReferencedSOPInstanceUIDInFile"));
    record.setReferencedSOPClassUIDInFileElement(Text(env, item, cls, "getReferencedSOPClassUIDInFile"));
    // This path is used only to open the file and is not stored; the record itself carries the
    // Referenced File ID set above.
    const std::string path = GetStringFromJava(env, item, cls, "getDicomImageFilePath");
    record.setInstanceNumberElement(DecimalPrefix(GetStringFromJava(env, item, cls, "getImageNumber")));
    if (image)
        record.setImageTypeElement(OneValue(Text(env, item, cls, "getImageType")));
    record.setSOPInstanceUIDElement(Text(env, item, cls, "getImageSOPInstanceUID"));
    record.setContentDateElement(Text(env, item, cls, "getContentDate"));
    record.setContentTimeElement(Text(env, item, cls, "getContentTime"));

    RWCString syntax;
    // Any ExceptionBase raised while opening, reading or closing the file is turned into a
    // DDRException with the same reason text and the calling builder's name.
    try {
        Part10FileInputStream file(RWCString(path.c_str()), 1, 1);
        if (file.GetPart10Header())
            syntax = file.GetTransferSyntaxUID();
        file.Close();
    } catch (const ExceptionBase& e) {
        throw DDRException(e.why(), kClass, method);
    }
    // Catches both a header that could not be read, where syntax was never assigned, and a header
    // that holds no transfer syntax. Either one stops the build of the entire list.
    if (syntax.length() == 0)
        throw DDRException(kTransferSyntaxMissing, kClass, method);
    record.setReferencedTransferSyntaxUIDInFileElement(syntax);
}

void DicomDirData::AddReferencedSeriesSequence(JNIEnv* env, jobject item, jclass cls,
                                               ReferencedSeriesSequence* sequence) const {
    // An invalid argument is only logged and leaves the sequence as it was, whereas an exception
    // further down is logged and passed on, which ends the record.
    if (!env || !item || !cls || !sequence) {
        LogWarn("AddReferencedSeriesSequence : Invalid Argument.");
        return;
    }
    try {
        LocalRef series(env, GetVectorFromJava(env, item, cls, "getReferencedSeriesSequence"));
        if (!series.get())
            return;
        // If either class cannot be found, the method returns quietly and the presentation record
        // is kept without series references.
        LocalRef vector(env, FindClass(env, "java/util/Vector"));
        LocalRef elementClass(env, FindClass(env, "com/quorin/renderer/presentation/ReferencedSeriesSequenceElement"));
        if (!vector.get() || !elementClass.get())
            return;
        const int size = GetIntFromJava(env, series.get(), vector.cls(), "size");
        for (int index = 0; index < size; ++index) {
            LocalRef element(env, GetObjectFromJava(env, series.get(), vector.cls(), "elementAt",
                                                    "(I)Ljava/lang/Object;", index));
            // The vector holds plain Objects, so the type is checked before the getters of the
            // element class are called on one. The null test has to come first, because JNI's
            // IsInstanceOf answers true for a null reference.
            if (!element.get() || !env->IsInstanceOf(element.get(), elementClass.cls()))
                continue;
            auto referenced = std::make_unique<ReferencedSeriesSequenceItem>();
            referenced->setSeriesInstanceUIDElement(Text(env, element.get(), elementClass.cls(), "getSeriesInstanceUID"));
            LocalRef images(env, GetVectorFromJava(env, element.get(), elementClass.cls(), "getReferencedImages"));
            // The images are added while the series item is still held by its unique_ptr, so an
            // exception here frees the item instead of leaving a half-filled one in the sequence.
            AddReferencedImageSequence(env, images.get(), &referenced->getReferencedImageSequenceElement());
            sequence->addItem(referenced.release());
        }
    } catch (const ExceptionBase& e) {
        // This handler comes first because only an ExceptionBase has a reason text to log. Both
        // handlers rethrow, so the failure still reaches the presentation builder.
        LogError("AddReferencedSeriesSequence : Caught exception %s.", e.why());
        throw;
    } catch (...) {
        LogFatal("AddReferencedSeriesSequence : Caught unhandled exception while adding referenced series sequence item.");
        throw;
    }
}

// Has no handler of its own: an exception passes to AddReferencedSeriesSequence, which logs it.
// That caller has also checked env already.
void DicomDirData::AddReferencedImageSequence(JNIEnv* env, jobject images, ReferencedImageSequence* sequence) const {
    // A series without an image vector is no error; its item is still added, with an empty image
    // list.
    if (!images || !sequence)
        return;
    LocalRef vector(env, FindClass(env, "java/util/Vector"));
    LocalRef imageClass(env, FindClass(env, "com/quorin/renderer/presentation/ReferencedImage"));
    if (!vector.get() || !imageClass.get())
        return;
    const int size = GetIntFromJava(env, images, vector.cls(), "size");
    for (int index = 0; index < size; ++index) {
        LocalRef element(env, GetObjectFromJava(env, images, vector.cls(), "elementAt", "(I)Ljava/lang/Object;", index));
        // Foreign or null elements are skipped one by one, so the sequence may end up shorter than
        // the vector.
        if (!element.get() || !env->IsInstanceOf(element.get(), imageClass.cls()))
            continue;
        auto image = std::make_unique<ReferencedImageSequenceItem>();
        image->setReferencedSOPClassUIDElement(Text(env, element.get(), imageClass.cls(), "getSOPClassUID"));
        image->setReferencedSOPInstanceUIDElement(Text(env, element.get(), imageClass.cls(), "getSOPInstanceUID"));
        // Ownership passes to the sequence only after both UIDs are set.
        sequence->addItem(image.release());
    }
}
