/*
 * Ties Enter and Leave to a C++ scope, so early returns and exceptions leave the section too. The
 * section is kept by pointer and must outlive the guard.
 */
#pragma once

#include "tagcore/foundation/CriticalSection.h"
#include "tagcore/foundation/TagcoreApi.h"

// Enters a CriticalSection for as long as it lives.
class TAGCORE_API CriticalSectionWhileInScope {
public:
    explicit CriticalSectionWhileInScope(CriticalSection& section) : itsSection(&section) { itsSection->Enter(); }
    ~CriticalSectionWhileInScope() { itsSection->Leave(); }
    CriticalSectionWhileInScope(const CriticalSectionWhileInScope&) = delete;
    CriticalSectionWhileInScope& operator=(const CriticalSectionWhileInScope&) = delete;

private:
    CriticalSection* itsSection;
};
