/*
 * Builds masks from text or random numbers, turns them back into text, and finds their connected
 * regions by a plain flood fill that tests can compare other results with. MaskFrom and Picture
 * are inverses for masks of 0 and 1, so expected and actual masks can be compared as readable
 * rows. LabelRegions takes any such mask and returns Region records in a fixed order.
 */
#pragma once

// Small independent references for the mask tests: masks from text pictures, random masks, and a
// breadth-first labeller.

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "tergum/model/BinaryMask.h"

namespace tergum_test {

// A mask from rows of '#' (set) and '.' (clear).
inline tergum::BinaryMask MaskFrom(const std::vector<std::string>& rows) {
    // The first row sets the width, so the other rows must be at least as long; no rows give a 0 x
    // 0 mask.
    tergum::BinaryMask mask(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x)
            mask.Set(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 1 : 0);
    }
    return mask;
}

inline std::vector<std::string> Picture(const tergum::BinaryMask& mask) {
    std::vector<std::string> rows;
    for (int y = 0; y < mask.Height(); ++y) {
        std::string row;
        for (int x = 0; x < mask.Width(); ++x)
            row += mask.At(x, y) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A random mask whose density varies from mask to mask, so that both specks and large blobs occur.
inline tergum::BinaryMask RandomMask(std::mt19937& random, int maxSide) {
    // maxSide must be at least 1, as it is the divisor here. Sides run from 1 to maxSide and the
    // density from 20 to 79 percent; the order of the draws decides which mask a seed gives.
    const int width = 1 + static_cast<int>(random() % static_cast<unsigned>(maxSide));
    const int height = 1 + static_cast<int>(random() % static_cast<unsigned>(maxSide));
    const unsigned density = 20 + random() % 60;
    tergum::BinaryMask mask(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            mask.Set(x, y, random() % 100 < density ? 1 : 0);
    }
    return mask;
}

// The box is inclusive: a single pixel at (3, 2) has left and right 3, top and bottom 2.
struct Region {
    std::vector<std::pair<int, int>> pixels;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The regions of pixels equal to value, found breadth first, in raster order of their first pixel.
inline std::vector<Region> LabelRegions(const tergum::BinaryMask& mask, std::uint8_t value, bool eight) {
    std::vector<Region> regions;
    std::vector<char> seen(static_cast<std::size_t>(mask.Width()) * static_cast<std::size_t>(mask.Height()), 0);
    auto index = [&](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.Width()) + static_cast<std::size_t>(x); };
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            if (mask.At(x, y) != value || seen[index(x, y)])
                continue;
            // The first pixel met in raster order already lies in the region's top row, but left
            // can still move: a region may widen leftwards further down.
            Region region{{}, x, y, x, y};
            std::deque<std::pair<int, int>> queue{{x, y}};
            seen[index(x, y)] = 1;
            while (!queue.empty()) {
                // The pair is copied, since a reference would dangle after pop_front.
                const auto [px, py] = queue.front();
                queue.pop_front();
                region.pixels.emplace_back(px, py);
                region.left = std::min(region.left, px);
                region.right = std::max(region.right, px);
                region.top = std::min(region.top, py);
                region.bottom = std::max(region.bottom, py);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Without eight, diagonal steps are skipped: pixels at (0, 0) and (1, 1)
                        // alone make two regions, with eight just one.
                        if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0))
                            continue;
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (mask.Inside(nx, ny) && mask.At(nx, ny) == value && !seen[index(nx, ny)]) {
                            // Marking on entry to the queue, not on removal, keeps a pixel with
                            // several neighbours in the region from being listed twice.
                            seen[index(nx, ny)] = 1;
                            queue.emplace_back(nx, ny);
                        }
                    }
                }
            }
            regions.push_back(std::move(region));
        }
    }
    return regions;
}

} // namespace tergum_test
