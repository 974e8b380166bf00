/*
 * Assignment copies nothing from the other IOD, and assigning one to itself keeps its parent.
 */
#include "modulon/framework/CompositeIOD.h"

CompositeIOD& CompositeIOD::operator=(const CompositeIOD& other) {
    if (this != &other)
        leavePSChangeHandler();
    return *this;
}

CompositeIOD::~CompositeIOD() = default;

RWCString CompositeIOD::toString(int) const { return "Unspecialized CompositeIOD"; }
