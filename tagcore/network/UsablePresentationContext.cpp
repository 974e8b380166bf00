/*
 * Gives a negotiated context plain value behaviour. Copying takes over the ID and both UIDs, and
 * equality comes in two strengths: over all three fields, or over the abstract syntax alone, so a
 * caller can match one exact context or merely a SOP class.
 */
#include "tagcore/network/UsablePresentationContext.h"

UsablePresentationContext::UsablePresentationContext() : itsPresentationContextID(0) {}

UsablePresentationContext::UsablePresentationContext(unsigned char id, const UID& abstractSyntax,
                                                     const UID& transferSyntax)
    : itsPresentationContextID(id), itsAbstractSyntaxUID(abstractSyntax), itsTransferSyntaxUID(transferSyntax) {}

UsablePresentationContext::UsablePresentationContext(const UsablePresentationContext& other)
    : itsPresentationContextID(other.itsPresentationContextID), itsAbstractSyntaxUID(other.itsAbstractSyntaxUID),
      itsTransferSyntaxUID(other.itsTransferSyntaxUID) {}

UsablePresentationContext& UsablePresentationContext::operator=(const UsablePresentationContext& other) {
    // Assigning an object to itself skips the copies, so the outcome does not depend on how UID
    // copes with being its own source.
    if (this != &other) {
        itsPresentationContextID = other.itsPresentationContextID;
        itsAbstractSyntaxUID = other.itsAbstractSyntaxUID;
        itsTransferSyntaxUID = other.itsTransferSyntaxUID;
    }
    return *this;
}

UsablePresentationContext::~UsablePresentationContext() = default;

void UsablePresentationContext::SetAbstractSyntaxUID(const UID& uid) { itsAbstractSyntaxUID = uid; }

void UsablePresentationContext::SetTransferSyntaxUID(const UID& uid) { itsTransferSyntaxUID = uid; }

int UsablePresentationContext::operator==(const UsablePresentationContext& other) const {
    return itsPresentationContextID == other.itsPresentationContextID &&
                   itsAbstractSyntaxUID == other.itsAbstractSyntaxUID &&
                   itsTransferSyntaxUID == other.itsTransferSyntaxUID
               ? 1
               : 0;
}

// Contexts 1 and 3 for the same abstract syntax both equal that UID here, although they differ
// from each other in the comparison above.
int UsablePresentationContext::operator==(const UID& abstractSyntax) const {
    return itsAbstractSyntaxUID == abstractSyntax ? 1 : 0;
}
