#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace gdi {

// A set of pixels kept as horizontal bands: rows top <= y < bottom that share the same sorted, disjoint
// runs left <= x < right. Adjacent bands with equal runs are merged, so two equal sets have equal bands.
class Bands {
public:
    // Most bands one set may hold (an elliptic set needs one per row).
    static constexpr std::size_t maxBands = std::size_t(1) << 20;

    static Bands rectangle(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);
    // Empty result with `ok` false when the set would need more than maxBands bands.
    static Bands ellipse(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, bool& ok);
    // op: 1 and, 2 or, 3 xor, 4 difference (first minus second).
    static Bands combine(const Bands& first, const Bands& second, int op);

    bool empty() const { return bands_.empty(); }
    bool isRectangle() const { return bands_.size() == 1 && bands_[0].count == 1; }
    bool contains(std::int64_t x, std::int64_t y) const;
    // Bounding box (left, top, right, bottom); all 0 when empty.
    void box(std::int64_t& left, std::int64_t& top, std::int64_t& right, std::int64_t& bottom) const;
    // Calls run(y, left, right) for every run of every row in [top, bottom).
    void forEachRun(std::int64_t top, std::int64_t bottom,
                    const std::function<void(std::int64_t, std::int64_t, std::int64_t)>& run) const;
    bool operator==(const Bands& other) const;

private:
    struct Band {
        std::int64_t top, bottom;
        std::size_t first, count; // runs: xs_[2 * first ...], pairs of left, right
    };
    void append(std::int64_t top, std::int64_t bottom, const std::vector<std::int64_t>& runs);

    std::vector<Band> bands_;
    std::vector<std::int64_t> xs_;
};

} // namespace gdi
