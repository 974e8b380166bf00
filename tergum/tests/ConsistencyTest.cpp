#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tergum/anatomy/ConsistencyChecker.h"
#include "tergum/tests/TergumTestSupport.h"

namespace {

using tergum::BinaryMask;
using tergum::ConsistencyChecker;
using tergum::Contour;
using tergum::PointD;

class ConsistencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = folder_ / "log.txt";
        tergum_test::LoadWithSettings("[Software\\Lumeta\\Tergum]\nDebug = sz:2\nFile = sz:" + log_.string() + "\n");
    }
    void TearDown() override { tergum_test::LoadWithoutSettings(); }
    std::string Log() const { return tergum_test::ReadFile(log_); }

    tergum_test::TempFolder folder_;
    std::filesystem::path log_;
};

TEST_F(ConsistencyTest, BoxFillAboveNinetySixPercent) {
    struct Case {
        const char* what;
        int cleared; // pixels cleared from a 25 x 4 box
        bool expected;
    };
    for (const Case& c : {Case{"solid", 0, true}, Case{"0.97", 3, true}, Case{"0.96 exactly", 4, false},
                          Case{"0.95", 5, false}}) {
        BinaryMask mask(40, 10);
        for (int y = 3; y < 7; ++y) {
            for (int x = 5; x < 30; ++x)
                mask.Set(x, y, 1);
        }
        for (int i = 0; i < c.cleared; ++i)
            mask.Set(10 + i, 4, 0);
        EXPECT_EQ(ConsistencyChecker::BoxFill(mask), c.expected) << c.what;
    }
    EXPECT_FALSE(ConsistencyChecker::BoxFill(BinaryMask(10, 10)));
}

TEST_F(ConsistencyTest, SelfIntersections) {
    struct Case {
        const char* what;
        Contour line;
        bool expected;
    };
    const Case cases[] = {
        {"two crossing segments", {{0, 0}, {10, 10}, {10, 0}, {0, 12}}, true},
        {"a loop back across the start", {{0, 0}, {10, 3}, {20, 10}, {12, 12}, {8, -2}}, true},
        {"crossing a horizontal segment", {{0, 5}, {10, 5}, {8, 0}, {4, 10}}, false},
        {"crossing a vertical segment", {{5, 0}, {5, 10}, {0, 8}, {10, 4}}, false},
        // Equal extents in x, and |y3 - y2| equal to |y1 - y2|: not counted, as the check always did.
        {"an X of equal extents", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false},
        {"neighbouring segments meet without crossing", {{0, 0}, {10, 10}, {0, 10}}, false},
        {"a convex arc", {{0, 0}, {10, 2}, {18, 8}, {20, 18}, {18, 28}}, false},
        {"too short", {{0, 0}, {5, 5}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsistencyChecker::SelfIntersects(c.line), c.expected) << c.what;
    EXPECT_NE(Log().find("Intersection on the skin line detected.\n"), std::string::npos);
}

// Every pair of segments at least two apart, checked one by one: the definition the line check answers.
bool CrossesByEveryPair(const Contour& line) {
    for (std::size_t a = 0; a + 1 < line.size(); ++a) {
        for (std::size_t b = a + 2; b + 1 < line.size(); ++b) {
            if (ConsistencyChecker::SegmentsCross(line[a], line[a + 1], line[b], line[b + 1]))
                return true;
        }
    }
    return false;
}

TEST_F(ConsistencyTest, SelfIntersectionsAgreeWithEveryPairOnLongJaggedLines) {
    // Arcs around a centre with a jagged radius, which never cross themselves; the same with one pair of
    // neighbouring points swapped, which folds the line over itself at one place or misses narrowly; and
    // lines running almost twice round, which cross far apart. On integer coordinates (box edges then lie
    // on cell edges) and on fractional ones, with a few long spokes mixed in.
    std::mt19937 random(7);
    int crossing = 0;
    int clean = 0;
    for (int round = 0; round < 300; ++round) {
        const int kind = round % 3;
        const int points = 20 + static_cast<int>(random() % 600);
        const double jag = std::uniform_real_distribution<double>(0.0, 0.4)(random);
        const bool integers = round % 2 == 0;
        const bool spokes = round % 5 == 0;
        const double turns = kind == 2 ? 1.9 : 0.9;
        Contour line;
        for (int i = 0; i < points; ++i) {
            const double angle = turns * 2.0 * 3.14159265358979 * i / points;
            double radius = 200.0 * (1.0 + jag * std::uniform_real_distribution<double>(-1.0, 1.0)(random));
            if (spokes && random() % 50 == 0)
                radius *= 0.1;
            PointD p{300.0 + radius * std::cos(angle), 300.0 + radius * std::sin(angle)};
            if (integers)
                p = {std::round(p.x), std::round(p.y)};
            line.push_back(p);
        }
        if (kind == 1) {
            const std::size_t at = 1 + random() % (line.size() - 3);
            std::swap(line[at], line[at + 1]);
        }
        const bool expected = CrossesByEveryPair(line);
        (expected ? crossing : clean) += 1;
        ASSERT_EQ(ConsistencyChecker::SelfIntersects(line), expected) << "round " << round;
    }
    // Both answers were exercised.
    EXPECT_GT(crossing, 50);
    EXPECT_GT(clean, 50);
}

TEST_F(ConsistencyTest, StraightSegmentsAreRunsOfAtLeastThreeEqualSteps) {
    const Contour line{{0, 0}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}, {9, 9}, {10, 9}, {11, 9}, {12, 9}, {20, 20}};
    const std::vector<tergum::StraightSegment> segments = ConsistencyChecker::StraightSegments(line);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].y0, 6); // the run starts where the step first repeats its predecessor's change
    EXPECT_EQ(segments[0].y1, 9);
    EXPECT_EQ(segments[0].length, 3);
    EXPECT_EQ(segments[1].x0, 10);
    EXPECT_EQ(segments[1].x1, 12);
    EXPECT_EQ(segments[1].length, 2);
    // A run that reaches the last point ends one point short of it.
    const std::vector<tergum::StraightSegment> tail = ConsistencyChecker::StraightSegments({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].x0, 1);
    EXPECT_EQ(tail[0].x1, 3);
}

// A left-chest-wall skin line for an nx x ny image: from the chest wall at the top, out to the far
// side and back to the chest wall at the bottom, with optional straight runs of unit steps.
struct LineBuilder {
    Contour points{{0, 100}};
    LineBuilder& To(double x, double y) {
        points.push_back({x, y});
        return *this;
    }
    LineBuilder& Run(double x0, double y0, double dx, double dy, int steps) {
        for (int i = 0; i <= steps; ++i)
            points.push_back({x0 + i * dx, y0 + i * dy});
        return *this;
    }
};

TEST_F(ConsistencyTest, ShapeAndBorderChecksAsATable) {
    TgmImage image{};
    image.nx = 3000;
    image.ny = 2000;
    // The main component's mask: a breast-like blob on a small working image.
    BinaryMask breast(100, 70);
    for (int y = 10; y < 60; ++y) {
        for (int x = 0; x < 50; ++x)
            breast.Set(x, y, 1);
    }
    // A band across the whole width splits the empty area in two large parts.
    BinaryMask band(100, 70);
    for (int y = 30; y < 40; ++y) {
        for (int x = 0; x < 100; ++x)
            band.Set(x, y, 1);
    }
    struct Case {
        const char* what;
        int side;
        Contour line;
        const BinaryMask& mask;
        bool shape;
        bool border;
        const char* logged;
    };
    const Case cases[] = {
        {"an ordinary line", TgmLeft, LineBuilder().To(1500, 600).To(2000, 1000).To(0, 1900).points, breast, false, false,
         nullptr},
        {"clipped along the bottom over 1500 pixels", TgmLeft,
         LineBuilder().To(1600, 1000).Run(1600, 1999, -1, 0, 1501).To(0, 1500).points, breast, false, true,
         "Breast Clipped at the bottom of the image"},
        {"clipped over 1499 pixels", TgmLeft, LineBuilder().To(1600, 1000).Run(1600, 1999, -1, 0, 1500).To(0, 1500).points,
         breast, false, false, nullptr},
        {"clipped above the bottom two rows", TgmLeft,
         LineBuilder().To(1600, 1000).Run(1600, 1997, -1, 0, 1501).To(0, 1500).points, breast, false, false, nullptr},
        {"one straight edge along the far border", TgmLeft,
         LineBuilder().To(2999, 500).Run(2999, 600, 0, 10, 4).To(0, 1900).points, breast, false, true,
         "Hardware Detected in CheckHardware2"},
        {"two straight edges along the far border", TgmLeft,
         LineBuilder().To(2999, 500).Run(2999, 600, 0, 10, 4).To(2500, 900).Run(2999, 1000, 0, 10, 4).To(0, 1900).points,
         breast, true, true, "Hardware Detected in CheckHardware1"},
        {"a straight edge along the chest wall is no artefact", TgmLeft,
         LineBuilder().Run(0, 200, 0, 10, 4).To(1500, 900).To(0, 1900).points, breast, false, false, nullptr},
        {"a right chest wall's far border is column 0", TgmRight,
         Contour{{2999, 100}, {1000, 500}, {0, 600}, {0, 610}, {0, 620}, {0, 630}, {0, 640}, {1000, 900}, {2999, 1900}},
         breast, false, true, "Hardware Detected in CheckHardware2"},
        {"two large empty areas", TgmLeft, LineBuilder().To(1500, 600).To(0, 1900).points, band, true, false, nullptr},
        {"a left line that never reaches column 0 is inconsistent", TgmLeft,
         Contour{{5, 100}, {2999, 600}, {2999, 610}, {2999, 620}, {2999, 630}, {2999, 640}, {5, 1900}}, band, false, false,
         "Detected Incosistent image : the border doesn't match the position of the contour"},
        {"a right line that never reaches the last column", TgmRight,
         Contour{{2990, 100}, {0, 600}, {0, 610}, {0, 620}, {0, 630}, {0, 640}, {2990, 1900}}, breast, false, false,
         "Detected Incosistent image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(log_);
        image.chestWallSide = c.side;
        const ConsistencyChecker checker(image, c.line, c.mask);
        EXPECT_EQ(checker.ShapeCheck(), c.shape);
        EXPECT_EQ(checker.BorderCheck(), c.border);
        if (c.logged != nullptr) {
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        }
    }
}

} // namespace
