/*
 * Turns contours in input pixels into the caller's result record and releases that record again.
 * Fill allocates the two arrays, rounds the coordinates into 16-bit fields and hands ownership to
 * the record; Fallback sends a frame around the image through the same path. Fill overwrites the
 * pointers without freeing them, so a record in use has to go through Free first.
 */
#include "tergum/engine/ResultRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tergum/diagnostics/RecordLog.h"

namespace tergum {

namespace {

// trunc(v + 0.5), at most limit; values beyond the 16-bit fields' reach are held at a bound first, so
// that nothing converts out of range.
long long Round(double v, int limit) {
    // Tested first because clamp lets a NaN through, and converting one to an integer is
    // undefined.
    if (!std::isfinite(v))
        return 0;
    // 12.5 gives 13, and -0.7 gives 0, since truncation goes towards zero.
    const double r = std::trunc(std::clamp(v + 0.5, -1e9, 1e9));
    return std::min(static_cast<long long>(r), static_cast<long long>(limit));
}

} // namespace

void ResultRecord::Fill(const TgmImage& image, const Contour& line, const Contour& nipple, const Contour& bottom,
                        const Contour& extreme, TgmResult& result) {
    const int lastX = image.nx - 1;
    const int lastY = image.ny - 1;
    double minX = line.empty() ? 0.0 : line[0].x;
    double maxX = minX;
    double minY = line.empty() ? 0.0 : line[0].y;
    double maxY = minY;
    for (const PointD& p : line) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    TgmArea area{};
    const long long x = Round(minX, lastX);
    const long long y = Round(minY, lastY);
    area.x = static_cast<std::int16_t>(x);
    area.y = static_cast<std::int16_t>(y);
    // The distance between the outermost pixels, not their number: a line from x = 0 to 2399 has a
    // width of 2399.
    area.width = static_cast<std::uint16_t>(std::llabs(Round(maxX, lastX) - x));
    area.height = static_cast<std::uint16_t>(std::llabs(Round(maxY, lastY) - y));

    // The smart pointers own the arrays until the end, so a failed second allocation leaks nothing
    // and leaves the record untouched.
    auto points = std::make_unique<AnatomicalPoint[]>(5);
    auto skin = std::make_unique<TgmPoint[]>(line.size());
    const bool right = image.chestWallSide == TgmRight;
    // The labels of the second and third nipple points swap with the chest wall side, while the
    // points keep their order.
    const int types[5] = {TgmNipple, right ? TgmNippleBottom : TgmNippleTop, right ? TgmNippleTop : TgmNippleBottom,
                          TgmBottom, TgmExtremePoint};
    auto place = [&](AnatomicalPoint& point, const PointD& p) {
        point.isDetected = 1;
        point.x = static_cast<std::int16_t>(Round(p.x, lastX));
        point.y = static_cast<std::int16_t>(Round(p.y, lastY));
    };
    for (int i = 0; i < 5; ++i)
        points[i] = AnatomicalPoint{0, types[i], 0, 0};
    // The nipple is stored as three points or not at all.
    if (nipple.size() >= 3) {
        for (int i = 0; i < 3; ++i)
            place(points[i], nipple[static_cast<std::size_t>(i)]);
    }
    if (!bottom.empty())
        place(points[3], bottom[0]);
    if (!extreme.empty()) {
        place(points[4], extreme[0]);
    } else {
        // Without an extreme point, one is derived from the area and still marked as detected. The
        // fallback frame of a 2400 x 3000 image gives y = 2999 / 2 = 1499, with x = 0 for a right
        // chest wall and 2398 otherwise.
        points[4].isDetected = 1;
        points[4].x = right ? area.x : static_cast<std::int16_t>(area.width - 1);
        points[4].y = static_cast<std::int16_t>(area.y + area.height / 2);
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        skin[i].x = static_cast<std::int16_t>(Round(line[i].x, lastX));
        skin[i].y = static_cast<std::int16_t>(Round(line[i].y, lastY));
    }

    result.anatomicalPoints = points.release();
    result.numAnatomicalPoints = 5;
    result.skinLinePoints = skin.release();
    result.numSkinLinePoints = static_cast<std::int32_t>(line.size());
    result.area = area;
    RecordLog::Result(result);
}

void ResultRecord::Fallback(const TgmImage& image, TgmResult& result) {
    const double right = image.nx - 1.0;
    const double bottom = image.ny - 1.0;
    Contour frame{{0.0, 0.0}, {right, 0.0}, {right, bottom}, {0.0, bottom}};
    // For a right chest wall the frame runs the other way round, starting at the bottom left
    // corner.
    if (image.chestWallSide == TgmRight)
        std::reverse(frame.begin(), frame.end());
    Fill(image, frame, Contour(), Contour(), Contour(), result);
}

void ResultRecord::Free(TgmResult* result) {
    if (result == nullptr)
        return;
    // The counts decide whether there is anything to delete, and they are reset with the pointers,
    // so a second call does nothing more.
    if (result->numAnatomicalPoints != 0) {
        delete[] result->anatomicalPoints;
        result->anatomicalPoints = nullptr;
        result->numAnatomicalPoints = 0;
    }
    if (result->numSkinLinePoints != 0) {
        delete[] result->skinLinePoints;
        result->skinLinePoints = nullptr;
        result->numSkinLinePoints = 0;
    }
    result->area = TgmArea{};
}

} // namespace tergum
