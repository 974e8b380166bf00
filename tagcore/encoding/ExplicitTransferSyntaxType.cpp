/*
 * Decides which explicit VR header layout a type needs; a type code is the first letter in the
 * high byte and the second in the low one, so OB is 0x4F42, and unlisted codes get the 16-bit
 * form.
 */
#include "tagcore/encoding/ExplicitTransferSyntaxType.h"

ExplicitTransferSyntaxType::~ExplicitTransferSyntaxType() = default;

int ExplicitTransferSyntaxType::IsExplicit() const { return 1; }

int ExplicitTransferSyntaxType::HasLongLengthForm(unsigned short typeCode) {
    switch (typeCode) {
    case ('O' << 8) | 'B':
    case ('O' << 8) | 'F':
    case ('O' << 8) | 'W':
    case ('S' << 8) | 'Q':
    case ('U' << 8) | 'N':
    case ('U' << 8) | 'T':
    case ('O' << 8) | 'D':
    case ('O' << 8) | 'L':
    case ('O' << 8) | 'V':
    case ('S' << 8) | 'V':
    case ('U' << 8) | 'C':
    case ('U' << 8) | 'R':
    case ('U' << 8) | 'V':
        return 1;
    default:
        return 0;
    }
}
