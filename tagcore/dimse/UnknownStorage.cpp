/*
 * Answers the UID query with 0 and leaves the argument untouched.
 */
#include "tagcore/dimse/UnknownStorage.h"

UnknownStorage::~UnknownStorage() = default;

int UnknownStorage::uGetUID(UID&) const { return 0; }
