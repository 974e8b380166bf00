#pragma once

#include "tagcore/foundation/TagcoreApi.h"

class InstanceSpecificDataDictionary;
class TransferSyntaxType;

// The base of every element reader and writer: the per-object dictionary that types elements on input
// and places private blocks on output, owned or borrowed.
class TAGCORE_API TransferSyntax {
public:
    // Owns a new dictionary over the default data dictionary and private catalog.
    TransferSyntax();
    // Borrows the dictionary, which must outlive this object.
    explicit TransferSyntax(InstanceSpecificDataDictionary& dictionary);
    // Owns the dictionary.
    explicit TransferSyntax(InstanceSpecificDataDictionary* dictionary);
    // Owns a copy.
    explicit TransferSyntax(const InstanceSpecificDataDictionary& dictionary);
    TransferSyntax(const TransferSyntax&) = delete;
    TransferSyntax& operator=(const TransferSyntax&) = delete;
    virtual ~TransferSyntax();

    virtual const TransferSyntaxType& GetTransferSyntaxType() const = 0;
    virtual const InstanceSpecificDataDictionary& GetDataDictionary() const;
    virtual void SetDataDictionary(InstanceSpecificDataDictionary& dictionary);
    virtual void SetDataDictionary(const InstanceSpecificDataDictionary& dictionary);
    virtual void SetDataDictionary(InstanceSpecificDataDictionary* dictionary);
    InstanceSpecificDataDictionary& GetDataDictionary();

private:
    void DropDictionary();

    InstanceSpecificDataDictionary* itsDataDictionary;
    int itsOwnsDictionary;
};
