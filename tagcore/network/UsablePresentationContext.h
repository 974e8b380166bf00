#pragma once

#include "tagcore/dictionary/UID.h"
#include "tagcore/foundation/TagcoreApi.h"

// One presentation context that a negotiation accepted: its ID, its abstract syntax and the one
// transfer syntax the peer accepted for it. The UIDs are copies of at most 64 characters.
class TAGCORE_API UsablePresentationContext {
public:
    // ID 0, empty UIDs.
    UsablePresentationContext();
    UsablePresentationContext(unsigned char id, const UID& abstractSyntax, const UID& transferSyntax);
    UsablePresentationContext(const UsablePresentationContext& other);
    UsablePresentationContext& operator=(const UsablePresentationContext& other);
    ~UsablePresentationContext();

    unsigned char GetPresentationContextID() const { return itsPresentationContextID; }
    void SetPresentationContextID(unsigned char id) { itsPresentationContextID = id; }
    const UID& GetAbstractSyntaxUID() const { return itsAbstractSyntaxUID; }
    void SetAbstractSyntaxUID(const UID& uid);
    const UID& GetTransferSyntaxUID() const { return itsTransferSyntaxUID; }
    void SetTransferSyntaxUID(const UID& uid);

    // Equal ID and equal abstract and transfer syntaxes.
    int operator==(const UsablePresentationContext& other) const;
    int operator!=(const UsablePresentationContext& other) const { return !(*this == other); }
    // Compares the abstract syntax alone.
    int operator==(const UID& abstractSyntax) const;

private:
    unsigned char itsPresentationContextID;
    UID itsAbstractSyntaxUID;
    UID itsTransferSyntaxUID;
};
