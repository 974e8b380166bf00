#pragma once

// A DICOMDIR as the DICOMDIR writer builds one, for the tests of the DICOMDIR containers.

#include "modulon/directory/BasicDirectoryCompositeIOD.h"
#include "modulon/directory/DirectoryInformationEntity.h"
#include "modulon/directory/DirectoryInformationModule.h"
#include "modulon/directory/DirectoryRecordSequence.h"
#include "modulon/directory/FileSetIdentificationModule.h"
#include "modulon/patient/FileInformationEntity.h"
#include "modulon/patient/FileMetaInformationModule.h"

#include <memory>
#include <vector>

namespace containers {

// An empty file meta information module (the file's header is written by the file save), the file-set ID,
// the consistency flag 0 and the records, each given to the record sequence.
inline std::unique_ptr<BasicDirectoryCompositeIOD>
BuildDirectory(const char* fileSetID, const std::vector<DirectoryRecordSequenceItem*>& records) {
    auto made = std::make_unique<BasicDirectoryCompositeIOD>();
    auto* file = new FileInformationEntity;
    file->setFileMetaInformationModule(new FileMetaInformationModule);
    made->setFileInformationEntity(file);
    auto* directory = new DirectoryInformationEntity;
    auto* identification = new FileSetIdentificationModule;
    identification->setFileSetIDElement(fileSetID);
    directory->setFileSetIdentificationModule(identification);
    auto* information = new DirectoryInformationModule;
    information->setFileSetConsistencyFlagElement(0);
    for (DirectoryRecordSequenceItem* record : records)
        information->getDirectoryRecordSequenceElement().addItem(record);
    directory->setDirectoryInformationModule(information);
    made->setDirectoryInformationEntity(directory);
    return made;
}

inline DirectoryInformationModule& InformationOf(BasicDirectoryCompositeIOD& directory) {
    return *directory.getDirectoryInformationEntity()->getDirectoryInformationModule();
}

inline DirectoryRecordSequence& RecordsOf(BasicDirectoryCompositeIOD& directory) {
    return InformationOf(directory).getDirectoryRecordSequenceElement();
}

} // namespace containers
