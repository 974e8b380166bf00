/*
 * Rolls a log file over once the stream's write position reaches a threshold: the stream is
 * switched off, its file renamed to a stamped name, and a file opened again under the old name.
 * The stamp is fetched before anything else, so when none can be had the stream stays as it was.
 */
#include "tagcore/foundation/LogVersionName.h"

#include <cstdio>

#include "tagcore/foundation/LogStream.h"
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

RWCString LogVersionName::SwitchIfPast(LogStream& stream, const RWCString& fileName, int mode, int protection,
                                       std::streamoff threshold) {
    if (fileName.isNull() || threshold <= 0)
        return RWCString();
    std::streampos position = stream.tellp();
    // A redirected or silent stream reports -1 and is left alone.
    if (position == std::streampos(-1) || static_cast<std::streamoff>(position) < threshold)
        return RWCString();
    return Switch(stream, fileName, mode, protection);
}

RWCString LogVersionName::Switch(LogStream& stream, const RWCString& fileName, int mode, int protection) {
    RWCString stamp = Stamp();
    if (stamp.isNull())
        return RWCString();
    RWCString current = fileName;
    RWCString saved = Make(current, stamp);
    stream.Off();
    // A failed rename only empties the result; the stream is still reopened below, so logging goes
    // on.
    if (std::rename(current.data(), saved.data()) != 0)
        saved = RWCString();
    stream.On(current.data(), mode, protection);
    return saved;
}
