/*
 * Checks how a key built from an image UID and a frame number is classified, ordered and hashed.
 * The first test sets up a handful of keys and runs pairs of them through equality and less-than
 * in both directions; the second compares the hashes of equal keys and looks at copies. Both rest
 * on one rule: with an empty UID the key covers every image, and its frame number no longer
 * counts.
 */
#include <gtest/gtest.h>

#include "modulon/framework/ImgFrmKey.h"

namespace {
const char* const kU = "1.2.3.4";
const char* const kV = "1.2.3.5";
}  // namespace

TEST(ImgFrmKey, KindsEqualityAndOrder) {
    // A key made without a frame number covers every frame of its image. It is not the same as
    // frame 0, nor as frame -1, which is an ordinary frame number here.
    const ImgFrmKey anyImage(""), anyImageFrame5("", 5), everyFrameU(kU), frame0U(kU, 0), frame2U(kU, 2),
        frame10U(kU, 10), everyFrameV(kV), frameMinus1U(kU, -1);

    EXPECT_TRUE(anyImage.isAnyImageKey());
    EXPECT_TRUE(anyImageFrame5.isAnyImageKey());
    EXPECT_TRUE(ImgFrmKey(ImgFrmKey::itsEmptyString).isAnyImageKey()) << "callers pass the empty UID for every image";
    EXPECT_FALSE(anyImage.isAnyFrameKey()) << "the every-image key has the flag but no UID";
    EXPECT_TRUE(everyFrameU.isAnyFrameKey());
    EXPECT_FALSE(frame2U.isAnyFrameKey());
    EXPECT_FALSE(frame2U.isAnyImageKey());
    EXPECT_EQ(2, frame2U.getFrameNumber());
    EXPECT_EQ(RWCString(kU), frame2U.getSOPInstanceUID());
    EXPECT_TRUE(ImgFrmKey().isAnyImageKey());

    struct Case {
        const ImgFrmKey& a;
        const ImgFrmKey& b;
        bool equal;
        bool less;
        bool greater;
    };
    // Binding the temporary ImgFrmKey(kU, 2) to a reference member in this brace initialisation
    // extends its life to that of the array, so the loop can still read it.
    const Case cases[] = {
        {anyImage, anyImageFrame5, true, false, false},
        {anyImage, ImgFrmKey::itsAnyImageKey, true, false, false},
        {everyFrameU, frame0U, false, true, false},
        {everyFrameU, everyFrameU, true, false, false},
        {frame2U, frame10U, false, true, false},
        {frameMinus1U, frame2U, false, true, false},
        {frame2U, ImgFrmKey(kU, 2), true, false, false},
        {everyFrameU, everyFrameV, false, true, false},
        {frame10U, everyFrameV, false, true, false},
        {anyImage, everyFrameU, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a.getSOPInstanceUID().data()) + "/" + std::to_string(c.a.getFrameNumber()) + " vs " +
                     c.b.getSOPInstanceUID().data() + "/" + std::to_string(c.b.getFrameNumber()));
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(c.equal, c.b == c.a);
        EXPECT_EQ(c.equal, c.a.isSameImageAndFrame(c.b));
        EXPECT_EQ(c.less, c.a < c.b);
        EXPECT_EQ(c.greater, c.b < c.a);
        // Sorted containers need a strict order, so two keys must not each come before the other.
        EXPECT_FALSE(c.a < c.b && c.b < c.a);
    }
    EXPECT_TRUE(frame2U.isSameImage(everyFrameU));
    EXPECT_FALSE(frame2U.isSameImage(everyFrameV));
}

TEST(ImgFrmKey, EqualKeysWithAnImageHashAlikeAndCopiesKeepEverything) {
    EXPECT_EQ(ImgFrmKey(kU, 7).hash(), ImgFrmKey(kU, 7).hash());
    EXPECT_EQ(ImgFrmKey(kU).hash(), ImgFrmKey::hash(ImgFrmKey(kU)));
    // The frame number is added to the hash of the whole image in unsigned arithmetic: frame 7
    // gives 7 more and frame -1 gives 1 less, wrapping round if needed.
    EXPECT_EQ(ImgFrmKey(kU).hash() + 7u, ImgFrmKey(kU, 7).hash());
    EXPECT_EQ(ImgFrmKey(kU).hash() - 1u, ImgFrmKey(kU, -1).hash());
    // Every-image keys are all equal, whatever their frame field, and so hash alike.
    EXPECT_EQ(ImgFrmKey().hash(), ImgFrmKey("", 5).hash());
    EXPECT_EQ(ImgFrmKey::itsAnyImageKey.hash(), ImgFrmKey(ImgFrmKey::itsEmptyString, -1).hash());
    ImgFrmKey key(kV, 3);
    unsigned h = key.hash();
    ImgFrmKey copy(key);
    EXPECT_EQ(h, copy.hash());
    EXPECT_TRUE(copy == key);
    ImgFrmKey assigned;
    assigned = key;
    EXPECT_TRUE(assigned == key);
    EXPECT_FALSE(assigned.isAnyImageKey());
}
