#pragma once

#include "tergum/interface/Tergum.h"

namespace tergum {

// The log lines of the detector's input and output records, one field per line: the image and the
// options at severity 1, the result (every skin-line point included) at severity 0. Nothing is formatted
// unless the lines would be written.
class RecordLog {
public:
    static void Image(const TgmImage& image);
    static void Algorithm(const TgmAlgorithm& algorithm);
    static void Result(const TgmResult& result);
};

} // namespace tergum
