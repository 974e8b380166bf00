#include "tagcore/foundation/TypeCodeMessage.h"

#include <cstdio>

RWCString TypeCodeMessage(unsigned long typeCode, const char* fileName, int line) {
    char text[64];
    std::snprintf(text, sizeof text, "Invalid type code: 0x%lx", typeCode);
    RWCString message;
    if (fileName) {
        char lineText[32];
        std::snprintf(lineText, sizeof lineText, ", line %d: ", line);
        message += "\"";
        message += fileName;
        message += "\"";
        message += lineText;
    }
    message += text;
    return message;
}
