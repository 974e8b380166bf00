// The decimal strings the containers write are accepted by an independent DICOM library (pydicom):
// every value is a valid DS of at most 16 characters and reads back as the number it stands for.
#include <gtest/gtest.h>

#include "modulon/framework/ContainerUtils.h"
#include "tests/support/ShellCommand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each input line is a hexadecimal double, a space and the DS text; splitting once keeps further
// blanks in the text. The tolerance follows from the 16 characters: -1.23456789e-300 fills them
// with nine significant digits, so rounding may cost up to 5e-9 of the value, within 1e-8. The
// final number counts the rejected values, which leave the exit status at 0.
const char* const kChecker = R"PY(
import sys
from pydicom.valuerep import is_valid_ds
bad = 0
for line in open(sys.argv[1]):
    expected, text = line.rstrip("\n").split(" ", 1)
    value = float.fromhex(expected)
    ok = is_valid_ds(text) and len(text) <= 16
    if ok:
        back = float(text)
        ok = back == value or abs(back - value) <= abs(value) * 1e-8
    if not ok:
        bad += 1
        print("rejected:", repr(text), "for", value)
print("checked", bad)
)PY";

// Hexadecimal notation carries the double exactly, so the checker compares with the very value
// that was converted.
std::string hexOf(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

}  // namespace

TEST(DecimalStringInterop, PydicomAcceptsEveryValueWritten) {
    // The largest doubles are here because rounding them up too far would read back as infinity
    // and be rejected.
    std::vector<double> values = {0.0, 0.1, -0.5, 1.0 / 3, -2.0 / 3, 12.5, -300, 0.661468, 70.5, 1e20, -1e-300,
                                  123456789012345.0, -1234567890123456.0, 0.0001234567890123456,
                                  std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                  -std::numeric_limits<double>::max()};
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    // The magnitude stays within about 1e301, so no product overflows to infinity.
    for (int i = 0; i < 2000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));

    // A writable array, since mkstemp puts the chosen name in place of the X characters.
    char listName[] = "/tmp/modulon-ds-XXXXXX";
    int fd = mkstemp(listName);
    ASSERT_GE(fd, 0);
    close(fd);
    char scriptName[] = "/tmp/modulon-ds-check-XXXXXX";
    fd = mkstemp(scriptName);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        // The block closes both streams, so the files are complete before the checker opens them.
        std::ofstream list(listName);
        for (double v : values)
            list << hexOf(v) << ' ' << ContainerUtils::doubleToDS(v).data() << '\n';
        std::ofstream script(scriptName);
        script << kChecker;
    }
    std::string command = std::string("/usr/bin/python3 ") + scriptName + " " + listName + " 2>&1";
    const test_support::CommandResult run = test_support::RunCommand(command);
    const std::string& output = run.output;
    const int status = run.status;
    std::remove(listName);
    std::remove(scriptName);
    EXPECT_EQ(0, status) << output;
    // Needed beside the status, which stays 0 when values are rejected.
    EXPECT_NE(std::string::npos, output.find("checked 0")) << output;
}
