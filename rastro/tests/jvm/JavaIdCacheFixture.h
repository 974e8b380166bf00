#pragma once

#include <string>
#include <vector>

#include "rastro/java/QNUtil.h"

// The slots of the identifier cache as "<class>.<member>" ("<class>." for a class held without members),
// those filled or those empty.
inline std::vector<std::string> CacheSlots(bool filled) {
    std::vector<std::string> slots;
    QNUtil::javaIDs().forEachSlot([&](const char* className, const char* member, bool isFilled) {
        if (isFilled == filled)
            slots.push_back(std::string(className) + "." + member);
    });
    return slots;
}
