/*
 * Keeps the data dictionary used by a transfer syntax, together with a flag telling whether it
 * must be deleted here. The argument form decides ownership: a non-const reference is borrowed, a
 * pointer is taken over and a const reference is copied. Replacing a dictionary first releases the
 * old one through DropDictionary.
 */
#include "tagcore/encoding/TransferSyntax.h"

#include "tagcore/dictionary/InstanceSpecificDataDictionary.h"

TransferSyntax::TransferSyntax() : itsDataDictionary(new InstanceSpecificDataDictionary), itsOwnsDictionary(1) {}

TransferSyntax::TransferSyntax(InstanceSpecificDataDictionary& dictionary)
    : itsDataDictionary(&dictionary), itsOwnsDictionary(0) {}

TransferSyntax::TransferSyntax(InstanceSpecificDataDictionary* dictionary)
    : itsDataDictionary(dictionary), itsOwnsDictionary(1) {}

TransferSyntax::TransferSyntax(const InstanceSpecificDataDictionary& dictionary)
    : itsDataDictionary(new InstanceSpecificDataDictionary(dictionary)), itsOwnsDictionary(1) {}

TransferSyntax::~TransferSyntax() { DropDictionary(); }

// Leaves no dictionary set; the setters store a new one straight afterwards, because
// GetDataDictionary dereferences the pointer unchecked.
void TransferSyntax::DropDictionary() {
    if (itsOwnsDictionary)
        delete itsDataDictionary;
    itsDataDictionary = nullptr;
    itsOwnsDictionary = 0;
}

const InstanceSpecificDataDictionary& TransferSyntax::GetDataDictionary() const { return *itsDataDictionary; }

InstanceSpecificDataDictionary& TransferSyntax::GetDataDictionary() { return *itsDataDictionary; }

void TransferSyntax::SetDataDictionary(InstanceSpecificDataDictionary& dictionary) {
    // Passing the current dictionary changes nothing, ownership included; dropping it first could
    // delete the very object being set.
    if (&dictionary == itsDataDictionary)
        return;
    DropDictionary();
    itsDataDictionary = &dictionary;
}

void TransferSyntax::SetDataDictionary(const InstanceSpecificDataDictionary& dictionary) {
    // Copy first: the given dictionary may be the one about to be deleted.
    InstanceSpecificDataDictionary* copy = new InstanceSpecificDataDictionary(dictionary);
    DropDictionary();
    itsDataDictionary = copy;
    itsOwnsDictionary = 1;
}

void TransferSyntax::SetDataDictionary(InstanceSpecificDataDictionary* dictionary) {
    // The same object is kept and only its ownership changes, from borrowed to owned.
    if (dictionary == itsDataDictionary) {
        itsOwnsDictionary = 1;
        return;
    }
    DropDictionary();
    itsDataDictionary = dictionary;
    itsOwnsDictionary = 1;
}
