/*
 * Paints a test breast image from an option set and keeps the exact curve it was drawn from, so
 * the image and the ground truth agree. The constructor turns fractional options into pixel
 * geometry, Draw() fills the pixels and samples the outline, and a bucket grid is then built over
 * that outline for distance queries. Radius(), a polar curve around the chest-wall centre, is
 * shared by the painting, the outline and the inside test. Geometry is computed with the chest
 * wall at x = 0 and mirrored for a right-hand wall only when stored or queried.
 */
#include "tergum/tests/phantom/MammogramPhantom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tergum_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaximum = 16383; // 14 bits
constexpr int kLabelValue = 12000;
constexpr int kBandValue = 14000;

// A small, fast generator: xorshift32, with normal deviates from a table built once by Box-Muller.
class Noise {
public:
    // Xorshift maps zero to zero forever, so a zero seed is replaced by 1. The same seed
    // reproduces the same noise.
    explicit Noise(std::uint32_t seed) : state_(seed != 0 ? seed : 1) {
        for (std::size_t i = 0; i < kTable; i += 2) {
            // Adding 1.0 moves to double before any overflow and keeps u1 strictly between 0 and
            // 1, so the logarithm is finite and not positive.
            const double u1 = (Next() + 1.0) / 4294967297.0;
            const double u2 = (Next() + 1.0) / 4294967297.0;
            const double r = std::sqrt(-2.0 * std::log(u1));
            table_[i] = r * std::cos(2.0 * kPi * u2);
            table_[i + 1] = r * std::sin(2.0 * kPi * u2);
        }
    }
    // The mask picks a uniform index from 0 to 4095, which works only while kTable is a power of
    // two; the filling loop also needs it to be even.
    double Gaussian() { return table_[Next() & (kTable - 1)]; }

private:
    static constexpr std::size_t kTable = 4096;
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t state_;
    double table_[kTable];
};

double SegmentDistance(const PhantomPoint& p, const PhantomPoint& a, const PhantomPoint& b) {
    const double vx = b.x - a.x;
    const double vy = b.y - a.y;
    const double length2 = vx * vx + vy * vy;
    // t is the projection of p along the segment, clamped to its ends. For a = (0,0), b = (10,0),
    // p = (13,4), t goes from 1.3 to 1 and the distance is 5. A zero-length segment, as clamping
    // at an image corner can produce, falls back to the distance to a.
    double t = length2 > 0.0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

} // namespace

// The outline's segments bucketed by the cells of a square grid, so that a distance query looks at the
// segments near the point only.
class MammogramPhantom::SegmentGrid {
public:
    // Registers each segment in every cell its bounding box touches, so a search cannot miss one
    // that merely crosses a cell. Segment i joins points i and i + 1.
    SegmentGrid(const std::vector<PhantomPoint>& points, int width, int height)
        : points_(points), columns_(width / kCell + 2), rows_(height / kCell + 2),
          cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const int x0 = Cell(std::min(points[i].x, points[i + 1].x), columns_);
            const int x1 = Cell(std::max(points[i].x, points[i + 1].x), columns_);
            const int y0 = Cell(std::min(points[i].y, points[i + 1].y), rows_);
            const int y1 = Cell(std::max(points[i].y, points[i + 1].y), rows_);
            for (int cy = y0; cy <= y1; ++cy) {
                for (int cx = x0; cx <= x1; ++cx)
                    cells_[static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(cx)].push_back(i);
            }
        }
    }

    // Searches square rings of cells outward from the point's own cell. A hit in ring 0 is not
    // final, since a neighbouring cell may hold something closer: with a best of 12 pixels, ring 1
    // is still searched, and then 12 <= 16 ends the loop. With no segments the result is infinity.
    double Distance(double x, double y) const {
        const PhantomPoint p{x, y};
        const int cx = Cell(x, columns_);
        const int cy = Cell(y, rows_);
        double best = std::numeric_limits<double>::infinity();
        const int rings = std::max(columns_, rows_);
        for (int k = 0; k <= rings; ++k) {
            for (int gy = cy - k; gy <= cy + k; ++gy) {
                for (int gx = cx - k; gx <= cx + k; ++gx) {
                    if (std::max(std::abs(gx - cx), std::abs(gy - cy)) != k || gx < 0 || gy < 0 || gx >= columns_ ||
                        gy >= rows_)
                        continue;
                    for (std::size_t i : cells_[static_cast<std::size_t>(gy) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(gx)])
                        best = std::min(best, SegmentDistance(p, points_[i], points_[i + 1]));
                }
            }
            // Every segment not yet seen lies more than k cells away.
            if (best <= static_cast<double>(k) * kCell)
                break;
        }
        return best;
    }

private:
    static constexpr int kCell = 16;
    // Coordinates outside the grid fall into the border cells, so queries beyond the image still
    // work: v = -3 gives floor(-0.19) = -1, clamped to 0.
    static int Cell(double v, int count) { return std::clamp(static_cast<int>(std::floor(v / kCell)), 0, count - 1); }

    // Held by reference: the point vector must outlive the grid and stay unchanged, because the
    // cells store indices into it.
    const std::vector<PhantomPoint>& points_;
    int columns_;
    int rows_;
    std::vector<std::vector<std::size_t>> cells_;
};

MammogramPhantom::MammogramPhantom(const PhantomOptions& options) : options_(options) {
    const double w = options_.width;
    const double h = options_.height;
    a_ = options_.semiAxisX * w;
    b_ = options_.semiAxisY * h;
    cy_ = options_.centreY * h;
    // The semi-axis exceeds the width, so the breast reaches the far border: at width 2000 it
    // grows from 1100 to 2300.
    if (options_.paddleEdge)
        a_ = std::max(a_, 1.15 * w);
    // Centre and semi-axis add up to 1.17 of the height, which puts the lower end of the ellipse
    // below the image.
    if (options_.clippedBottom) {
        cy_ = 0.72 * h;
        b_ = 0.45 * h;
        a_ = std::max(a_, 0.72 * w);
    }
    if (HasNipple()) {
        nippleTheta_ = options_.nippleAngle * kPi / 180.0;
        nippleHeight_ = options_.nippleHeight * h;
        // Half the base width divided by the radius there gives an angle: by default 91 / 1100,
        // about 0.083 radians. a_ and b_ must already be final.
        nippleHalfAngle_ = options_.nippleBase * h / 2.0 / EllipseRadius(nippleTheta_);
    }
    Draw();
    // Must follow Draw(), which fills the boundary_ the grid indexes.
    grid_ = std::make_unique<SegmentGrid>(boundary_, options_.width, options_.height);
}

// Defined here because unique_ptr needs the complete SegmentGrid type to delete it.
MammogramPhantom::~MammogramPhantom() = default;

double MammogramPhantom::EllipseRadius(double theta) const {
    const double c = std::cos(theta) / a_;
    const double s = std::sin(theta) / b_;
    return 1.0 / std::sqrt(c * c + s * s);
}

double MammogramPhantom::Radius(double theta) const {
    double r = EllipseRadius(theta);
    // theta * b_ approximates arc length, so ripplePeriod reads roughly as pixels along the skin.
    if (options_.skinRipple > 0.0)
        r += options_.skinRipple * std::sin(2.0 * kPi * theta * b_ / options_.ripplePeriod);
    // Without a nipple the height stays 0, which also avoids dividing by a zero half angle.
    if (nippleHeight_ > 0.0) {
        const double u = (theta - nippleTheta_) / nippleHalfAngle_;
        // A bell (1 - u^2)^2: rounded to a tip of the highest curvature, with concave flanks at its base.
        if (std::fabs(u) < 1.0)
            r += nippleHeight_ * (1.0 - u * u) * (1.0 - u * u);
    }
    return r;
}

void MammogramPhantom::Draw() {
    const int width = options_.width;
    const int height = options_.height;
    const bool right = options_.chestWallSide == TgmRight;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   static_cast<std::uint16_t>(options_.background));
    Noise noise(options_.seed);
    const double falloff = options_.skinFalloff * width;
    const double span = options_.tissue - options_.background;
    const double reach = a_ + nippleHeight_ + 1.0; // no tissue beyond this column
    const int band = static_cast<int>(std::lround(0.03 * width));
    struct Hole {
        double x, y, r;
    };
    const Hole holes[] = {{0.45 * a_, cy_ - 0.25 * b_, 0.05 * height}, {0.5 * a_, cy_ + 0.2 * b_, 0.05 * height}};

    for (int y = 0; y < height; ++y) {
        std::uint16_t* row = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const double dy = y - cy_;
        for (int x = 0; x < width; ++x) {
            // x is the distance from the chest-wall edge; the column it lands on mirrors for a right wall.
            double value = options_.background;
            if (x <= reach) {
                const double r = std::hypot(static_cast<double>(x), dy);
                // Depth is measured along the ray from the centre, not perpendicular to the skin.
                const double depth = Radius(std::atan2(dy, static_cast<double>(x))) - r;
                if (depth > 0.0) {
                    // With the default falloff of 24 pixels, a depth of 6 gives f = 0.5. A falloff
                    // of zero takes the first branch and never divides.
                    const double f = depth >= falloff ? 1.0 : std::sqrt(depth / falloff);
                    const double structure = 0.8 + 0.2 * std::sin(x * 0.011) * std::sin(y * 0.013);
                    // Noise is drawn before holes and overlays are applied, so switching those on
                    // leaves the noise of the other tissue pixels unchanged.
                    value += span * f * structure + options_.noise * f * noise.Gaussian();
                    if (options_.holes) {
                        for (const Hole& hole : holes) {
                            if (std::hypot(x - hole.x, y - hole.y) < hole.r)
                                value = options_.background;
                        }
                    }
                }
            }
            // From here on, later overlays overwrite earlier ones, so the order decides what shows
            // where they overlap.
            if (options_.label && x >= 0.72 * width && x <= 0.86 * width && y >= 0.06 * height && y <= 0.10 * height)
                value = kLabelValue;
            if (options_.filmEdgeStrips && (y < 0.015 * height || y >= 0.985 * height))
                value = kLabelValue;
            if (options_.marker && std::hypot(x - 0.85 * width, y - 0.88 * height) < 0.025 * width)
                value = 0.0;
            const bool inBand = x >= width - band || y < band || y >= height - band;
            if (options_.collimatorBands && inBand)
                value = kBandValue;
            // Noise can push a value out of range, and a negative one would wrap in the 16-bit
            // cast.
            int v = static_cast<int>(std::clamp(value, 0.0, static_cast<double>(kMaximum)));
            if (options_.monochrome1)
                v = kMaximum - v;
            // Written after the inversion, so the stored pixels equal the padding value that
            // Record() reports even for MONOCHROME1.
            if (options_.padding && inBand)
                v = options_.paddingValue;
            row[right ? width - 1 - x : x] = static_cast<std::uint16_t>(v);
        }
    }

    // The outline, from the top chest-wall end (theta = -90 degrees) to the bottom one.
    const double step = 0.5 / (a_ + b_ + nippleHeight_);
    const int samples = static_cast<int>(kPi / step) + 1;
    boundary_.clear();
    boundary_.reserve(static_cast<std::size_t>(samples) + 1);
    for (int i = 0; i <= samples; ++i) {
        const double theta = -kPi / 2.0 + kPi * i / samples;
        const double r = Radius(theta);
        // Clamping makes the outline follow the border where the breast leaves the image. It
        // precedes mirroring, so it works in wall-based coordinates.
        double x = std::clamp(r * std::cos(theta), 0.0, width - 1.0);
        const double y = std::clamp(cy_ + r * std::sin(theta), 0.0, height - 1.0);
        if (right)
            x = width - 1.0 - x;
        boundary_.push_back({x, y});
    }
    const double apexRadius = EllipseRadius(nippleTheta_) + nippleHeight_;
    // Not clamped to the image, unlike the outline. Without a nipple it is the ellipse's point at
    // angle 0.
    apex_ = {apexRadius * std::cos(nippleTheta_), cy_ + apexRadius * std::sin(nippleTheta_)};
    if (right)
        apex_.x = width - 1.0 - apex_.x;
}

// The record borrows pixels_, so it is valid only while the phantom lives and the vector is not
// reallocated; edits made through Pixels() show up in it.
TgmImage MammogramPhantom::Record() {
    TgmImage image{};
    image.nx = options_.width;
    image.ny = options_.height;
    image.pixelType = TgmUnsigned16;
    image.pixelData = pixels_.data();
    image.manufacturer = nullptr;
    image.chestWallSide = options_.chestWallSide;
    image.imageType = TgmOriginal;
    image.photoInterpretation = options_.monochrome1 ? TgmMonochrome1 : TgmMonochrome2;
    image.hasPixelPadding = options_.padding ? 1 : 0;
    image.pixelPaddingValue = options_.paddingValue;
    image.pixelPaddingRange = options_.paddingValue;
    return image;
}

double MammogramPhantom::DistanceToBoundary(double x, double y) const { return grid_->Distance(x, y); }

bool MammogramPhantom::InsideBreast(double x, double y) const {
    if (x < 0 || y < 0 || x > options_.width - 1.0 || y > options_.height - 1.0)
        return false;
    // Undoes the mirroring, so the same Radius() serves both walls.
    const double fromWall = options_.chestWallSide == TgmRight ? options_.width - 1.0 - x : x;
    const double dy = y - cy_;
    return std::hypot(fromWall, dy) < Radius(std::atan2(dy, fromWall));
}

} // namespace tergum_test
