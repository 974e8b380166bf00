// The dictionary file parsers, chosen by the first byte: 0 the data dictionary, 1 the UID dictionary,
// 2 a private dictionary. A malformed line is refused with InvalidEntryDescriptionException; what loaded is
// then looked up.

#include <sstream>
#include <string>

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzSupport.h"
#include "tagcore/dictionary/MDataDictionary.h"
#include "tagcore/dictionary/MPrivateDataDictionary.h"
#include "tagcore/dictionary/MUIDDictionary.h"
#include "tagcore/foundation/InvalidEntryDescriptionException.h"
#include "tagcore/foundation/MAttributeTag.h"

namespace {

void Initialize() {
    fuzz::Init();
}


void Run(const uint8_t* data, size_t size) {
    if (size < 1)
        return;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    volatile const void* found = nullptr;
    try {
        switch (data[0] % 3) {
        case 0: {
            MDataDictionary dictionary(in, 64);
            found = dictionary.Find(MAttributeTag(0x0010, 0x0010));
            found = dictionary.Find(RWCString("PatientName"));
            break;
        }
        case 1: {
            MUIDDictionary dictionary(in);
            found = dictionary.FindUID(RWCString("1.2.840.10008.1.2"));
            found = dictionary.FindMnemonic(RWCString("TSLEImplicit"));
            break;
        }
        default: {
            MPrivateDataDictionary dictionary(in);
            found = dictionary.Find(static_cast<unsigned short>(0x10));
            found = dictionary.Find(MAttributeTag(static_cast<unsigned short>(dictionary.GetPrivateBlockGroup()), 0x1010));
            break;
        }
        }
    } catch (const InvalidEntryDescriptionException&) {
    }
    (void)found;
}

} // namespace

QN_FUZZ_ENTRY(dictionary, Initialize, Run)
