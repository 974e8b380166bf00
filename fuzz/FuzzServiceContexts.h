#pragma once

// The contexts the service targets (services: our requester, providers: our providers) propose after those
// of fuzz/FuzzAssociation.h, in this order; their IDs in the seeds follow from it. fuzz/make_seeds.py holds
// the same list (CONTEXTS) to move captured exchanges onto these contexts.
//
//   13 Study Root FIND, 15 Study Root MOVE, 17 Basic Grayscale Print Management Meta, 19 Printer,
//   21 Basic Film Session, 23 Modality Worklist FIND                         (implicit VR little endian)
//   25 Study Root FIND, 27 Study Root MOVE, 29 Grayscale Print Meta, 31 Printer, 33 Modality Worklist FIND
//                                                                            (explicit VR little endian)
//   35/37 Patient Root FIND, 39/41 Patient Root MOVE, 43/45 Presentation LUT (implicit / explicit each)
//   47 Patient/Study Only FIND, 49 Patient/Study Only MOVE                   (implicit VR little endian)

#include <utility>
#include <vector>

namespace fuzz {

inline std::vector<std::pair<const char*, const char*>> ServiceContexts() {
    const char* const implicitLE = "1.2.840.10008.1.2";
    const char* const explicitLE = "1.2.840.10008.1.2.1";
    const char* const studyFind = "1.2.840.10008.5.1.4.1.2.2.1";
    const char* const studyMove = "1.2.840.10008.5.1.4.1.2.2.2";
    const char* const grayscaleMeta = "1.2.840.10008.5.1.1.9";
    const char* const printer = "1.2.840.10008.5.1.1.16";
    const char* const worklist = "1.2.840.10008.5.1.4.31";
    const char* const patientFind = "1.2.840.10008.5.1.4.1.2.1.1";
    const char* const patientMove = "1.2.840.10008.5.1.4.1.2.1.2";
    const char* const presentationLUT = "1.2.840.10008.5.1.1.23";
    return {{studyFind, implicitLE},      {studyMove, implicitLE},       {grayscaleMeta, implicitLE},
            {printer, implicitLE},        {"1.2.840.10008.5.1.1.1", implicitLE}, {worklist, implicitLE},
            {studyFind, explicitLE},      {studyMove, explicitLE},       {grayscaleMeta, explicitLE},
            {printer, explicitLE},        {worklist, explicitLE},        {patientFind, implicitLE},
            {patientFind, explicitLE},    {patientMove, implicitLE},     {patientMove, explicitLE},
            {presentationLUT, implicitLE}, {presentationLUT, explicitLE},
            {"1.2.840.10008.5.1.4.1.2.3.1", implicitLE}, {"1.2.840.10008.5.1.4.1.2.3.2", implicitLE}};
}

} // namespace fuzz
