/*
 * Looks a Windows error number up in a fixed table, then in two ranges of numbers, and stores the
 * matching value in errno. The default is 22, so errno is written on every path, even for 0.
 */
#include "tagcore/foundation/MapToErrno.h"

#include <cerrno>

namespace {
const struct {
    unsigned long windowsError;
    int errnoValue;
} kTable[] = {
    {1, 22},   {2, 2},    {3, 2},    {4, 24},   {5, 13},   {6, 9},    {7, 12},   {8, 12},   {9, 12},
    {10, 7},   {11, 8},   {12, 22},  {13, 22},  {15, 2},   {16, 13},  {17, 18},  {18, 2},   {33, 13},
    {53, 2},   {65, 13},  {67, 2},   {80, 17},  {82, 13},  {83, 13},  {87, 22},  {89, 11},  {108, 13},
    {109, 32}, {112, 28}, {114, 9},  {128, 10}, {129, 10}, {130, 9},  {131, 22}, {132, 13}, {145, 41},
    {158, 13}, {161, 2},  {164, 11}, {167, 13}, {183, 17}, {206, 2},  {215, 11}, {1816, 12},
};
} // namespace

void MapToErrno(unsigned long windowsError) {
    for (const auto& row : kTable)
        if (row.windowsError == windowsError) {
            errno = row.errnoValue;
            return;
        }
    // Reached only by numbers without a row in the table: 20 gives 13 and 193 gives 8, while 33
    // was already settled by its row.
    if (windowsError >= 19 && windowsError <= 36)
        errno = 13;
    else if (windowsError >= 188 && windowsError <= 202)
        errno = 8;
    else
        errno = 22;
}
