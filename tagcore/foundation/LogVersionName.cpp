#include "tagcore/foundation/LogVersionName.h"

#include "tagcore/foundation/UniqueTimestamp.h"

RWCString LogVersionName::Make(const RWCString& fileName, const RWCString& stamp) {
    size_t dot = fileName.last('.');
    if (dot == RW_NPOS)
        return fileName + "-" + stamp;
    return RWCString(fileName.data(), dot) + "-" + stamp + "." + RWCString(fileName.data() + dot + 1);
}

RWCString LogVersionName::Stamp() {
    try {
        return UniqueTimestamp::GetTimestampString();
    } catch (...) {
        return RWCString();
    }
}
