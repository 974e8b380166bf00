/*
 * Supplies the defaults shared by modules and builds the dotted paths under which they report
 * sequence changes.
 */
#include "modulon/framework/Module.h"

Module& Module::operator=(const Module& other) {
    if (this != &other)
        leavePSChangeHandler();
    return *this;
}

Module::~Module() = default;

RWCString Module::toString(int) const { return "Unspecialized Module"; }

void Module::reportSequenceChange(const char* module, const RWCString& name, const ReferencedImageSequence* images) {
    RWCString path(module);
    // The extra 8 covers the dot and the seven letters of "Element".
    path.reserve(path.length() + name.length() + 8);
    path += '.';
    path += name;
    path += "Element";
    PSChangeHandler::elementUpdated(path, images);
}
