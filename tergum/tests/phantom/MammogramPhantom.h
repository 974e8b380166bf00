#pragma once

// A synthetic mammogram for the detector's tests and for other tests that need a breast with a known
// outline (the renderer's edge detection): a half-ellipse breast at the chest wall, 14-bit, with a skin
// fall-off, tissue structure and noise, and on request a nipple bump, a rectangular label, collimator
// bands, tissue reaching the border opposite the chest wall (as where a paddle's or the detector's edge
// cuts it), a breast clipped at the bottom, holes, pixel padding and MONOCHROME1 pixels. It returns the
// analytic outline and the nipple apex for scoring what a detector finds.

#include <cstdint>
#include <memory>
#include <vector>

#include "tergum/interface/Tergum.h"

namespace tergum_test {

struct PhantomOptions {
    int width = 2000;
    int height = 2600;
    int chestWallSide = TgmLeft;
    bool monochrome1 = false;

    // The breast: a half ellipse centred on the chest wall. Semi-axes and centre as fractions of the
    // image's width (x) and height (y).
    double semiAxisX = 0.55;
    double semiAxisY = 0.40;
    double centreY = 0.5;
    int background = 200;       // flat, as processed mammograms clamp it
    int tissue = 9000;          // the tissue plateau (14-bit)
    double skinFalloff = 0.012; // depth (fraction of the width) over which tissue rises like a square root
    double noise = 60.0;        // standard deviation of the tissue noise at the plateau

    bool nipple = true;
    double nippleBase = 0.07;   // base width, fraction of the height
    double nippleHeight = 0.025; // protrusion, fraction of the height
    double nippleAngle = 0.0;   // degrees from the chest wall's normal, positive toward the bottom

    double skinRipple = 0.0;      // amplitude of a ripple along the outline (pixels), for a jagged skin line
    double ripplePeriod = 40.0;   // its period along the outline (pixels)

    bool label = false;           // a bright rectangle near the far top corner
    bool filmEdgeStrips = false;  // bright strips along the whole top and bottom borders, as a digitised film's
    bool marker = false;          // a black disc in the air near the far bottom corner
    bool collimatorBands = false; // bright bands along the far, top and bottom borders
    bool paddleEdge = false;      // the breast runs into the far border (no nipple then)
    bool clippedBottom = false;   // the breast runs out of the bottom border
    bool holes = false;           // two dark holes inside the breast
    bool padding = false;         // the far, top and bottom border bands hold the padding value
    int paddingValue = 16383;

    std::uint32_t seed = 1;
};

struct PhantomPoint {
    double x = 0.0;
    double y = 0.0;
};

class MammogramPhantom {
public:
    explicit MammogramPhantom(const PhantomOptions& options);
    ~MammogramPhantom();
    MammogramPhantom(const MammogramPhantom&) = delete;
    MammogramPhantom& operator=(const MammogramPhantom&) = delete;

    const PhantomOptions& Options() const { return options_; }
    int Width() const { return options_.width; }
    int Height() const { return options_.height; }
    std::vector<std::uint16_t>& Pixels() { return pixels_; }

    // The input record over the phantom's pixels (unsigned 16-bit, original image, no manufacturer).
    TgmImage Record();

    // The analytic outline of the tissue inside the image, from the top chest-wall end around the breast
    // to the bottom one, sampled about every half pixel; where the breast leaves the image it runs along
    // the border.
    const std::vector<PhantomPoint>& Boundary() const { return boundary_; }
    bool HasNipple() const { return options_.nipple && !options_.paddleEdge; }
    PhantomPoint NippleApex() const { return apex_; }

    // The distance from a point to the analytic outline.
    double DistanceToBoundary(double x, double y) const;
    // Whether a point lies inside the analytic outline (tissue, holes included).
    bool InsideBreast(double x, double y) const;

private:
    class SegmentGrid;

    void Draw();
    // The outline's radius at angle theta (radians from the chest wall's normal), without the bump.
    double EllipseRadius(double theta) const;
    double Radius(double theta) const;

    PhantomOptions options_;
    std::vector<std::uint16_t> pixels_;
    std::vector<PhantomPoint> boundary_;
    PhantomPoint apex_;
    double a_ = 0.0;  // semi-axes and centre in pixels
    double b_ = 0.0;
    double cy_ = 0.0;
    double nippleTheta_ = 0.0;
    double nippleHalfAngle_ = 0.0;
    double nippleHeight_ = 0.0;
    std::unique_ptr<SegmentGrid> grid_;
};

} // namespace tergum_test
