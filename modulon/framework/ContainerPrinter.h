#pragma once

#include "modulon/framework/ContainerArray.h"
#include "modulon/framework/ContainerDataArray.h"
#include "modulon/framework/ModulonApi.h"
#include "modulon/framework/PSChangeHandler.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWTValOrderedVector.h"
#include "tagcore/dictionary/AETitle.h"

#include <utility>

class Module;

// Builds the toString text of a container, one entry per member: entries after the first start on
// a new line indented by 2 x indent blanks. Members are named as printed ("itsCodeValueElement").
//   absent member:  its<X> = <not present>
//   text:           its<X> = "escaped value"
//   number:         its<X> = 12.5                 (standard stream formatting)
//   title:          its<X> = (16 bytes) STATION           (the title's length and its characters)
//   text list:      its<X> = \n{ \n  its<X>[0] = "a", ... \n}
//   number rows:    its<X> = \n{ rows of ten values, ", " between, ",\n" ending a row \n}
//                   (bytes print as the characters they code: printable ASCII as itself, a zero byte
//                   as nothing, any other byte as a backslash and three octal digits)
//   sequence:       its<X> = \n{\n item blocks }
//   child:          its<X> = <not present> | <empty> | its<X> =\n{\n  child.toString(indent + 1)\n}
class MODULON_API ContainerPrinter {
public:
    explicit ContainerPrinter(int indent);

    ContainerPrinter& absent(const char* member);
    ContainerPrinter& text(const char* member, const RWCString& value, bool present);
    ContainerPrinter& number(const char* member, int value, bool present);
    ContainerPrinter& number(const char* member, unsigned value, bool present);
    ContainerPrinter& number(const char* member, double value, bool present);
    // An application entity title: its length, " bytes) " and its characters (control bytes escaped).
    ContainerPrinter& title(const char* member, const AETitle& value, bool present);
    ContainerPrinter& texts(const char* member, const RWCString* values, unsigned count, bool present);
    ContainerPrinter& texts(const char* member, const RWTValOrderedVector<RWCString>& values, bool present) {
        return texts(member, values.data(), static_cast<unsigned>(values.entries()), present);
    }
    ContainerPrinter& numbers(const char* member, const int* values, unsigned count, bool present);
    ContainerPrinter& numbers(const char* member, const unsigned* values, unsigned count, bool present);
    ContainerPrinter& numbers(const char* member, const short* values, unsigned count, bool present);
    ContainerPrinter& numbers(const char* member, const unsigned short* values, unsigned count, bool present);
    ContainerPrinter& numbers(const char* member, const float* values, unsigned count, bool present);
    ContainerPrinter& numbers(const char* member, const double* values, unsigned count, bool present);
    // Bytes print as the characters they code: a zero byte prints nothing, a byte outside printable
    // ASCII a backslash and three octal digits.
    ContainerPrinter& numbers(const char* member, const unsigned char* values, unsigned count, bool present);
    // A value array a container holds.
    template <class T> ContainerPrinter& numbers(const char* member, const ContainerArray<T>& values, bool present) {
        return numbers(member, values.data(), values.length(), present);
    }
    // A data array a container holds: its whole values (16-bit data of length L lists L / 2 words).
    template <class T> ContainerPrinter& numbers(const char* member, const ContainerDataArray<T>& values, bool present) {
        return numbers(member, values.data(), values.count(), present);
    }
    // A sequence attribute: S is a Sequence<T> (isPresent, itemsToString).
    template <class S> ContainerPrinter& sequence(const char* member, const S& seq) {
        return sequenceBlock(member, seq.isPresent() != 0, seq.itemsToString(itsIndent));
    }
    // An owned child container; `empty` gives "<empty>" for a child that holds nothing.
    ContainerPrinter& child(const char* member, const PSChangeHandler* child, bool empty = false);
    // A module of an information entity: "<not present>" when null, "<empty>" when it holds nothing.
    ContainerPrinter& module(const char* member, const Module* module);

    // The text built; it is moved out, so str() ends the printer's work.
    RWCString str() { return std::move(itsText); }

private:
    void start(const char* member);
    ContainerPrinter& sequenceBlock(const char* member, bool present, const RWCString& items);
    template <class N> ContainerPrinter& rows(const char* member, const N* values, unsigned count, bool present);

    int itsIndent;
    RWCString itsPad;
    RWCString itsText;
    bool itsFirst;
};
