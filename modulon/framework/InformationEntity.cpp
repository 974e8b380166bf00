/*
 * Supplies the defaults shared by information entities: assignment only detaches from the parent,
 * and self-assignment changes nothing.
 */
#include "modulon/framework/InformationEntity.h"

InformationEntity& InformationEntity::operator=(const InformationEntity& other) {
    if (this != &other)
        leavePSChangeHandler();
    return *this;
}

InformationEntity::~InformationEntity() = default;

RWCString InformationEntity::toString(int) const { return "Unspecialized InformationEntity"; }
