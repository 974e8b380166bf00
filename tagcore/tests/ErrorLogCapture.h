#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tagcore/foundation/TCTrace.h"

// Sends the process-wide error log into memory while it lives and splits what arrived into entries.
class ErrorLogCapture {
public:
    ErrorLogCapture() { gTCErrorLog.On(itsText); }
    ~ErrorLogCapture() { gTCErrorLog.Off(); }
    ErrorLogCapture(const ErrorLogCapture&) = delete;
    ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;

    // The text of each entry, without its start and end lines.
    std::vector<std::string> Entries() const {
        const std::string all = itsText.str();
        const std::string start = "------------------->";
        const std::string end = "<-------------------";
        std::vector<std::string> entries;
        for (size_t at = all.find(start); at != std::string::npos; at = all.find(start, at + 1)) {
            const size_t body = all.find('\n', at);
            const size_t stop = all.find(end, body);
            if (body == std::string::npos || stop == std::string::npos)
                break;
            std::string text = all.substr(body + 1, stop - body - 1);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            entries.push_back(text);
        }
        return entries;
    }

private:
    std::ostringstream itsText;
};
