#pragma once

class QNImage;

// Sharpening by convolution with the kernel of a level (anchor at the kernel's centre, divisor 1, a
// replicated border):
//   1: 3 x 3, rows (0, -1, 0), (-1, 5, -1), (0, -1, 0)
//   2: 3 x 3, all -1 but the centre 9
//   3: 5 x 5, all -1 but the centre 25
// Any other level sharpens nothing (null). The answer is a new image, the caller's.
class QNSharpenProcessor {
public:
    virtual ~QNSharpenProcessor();

    QNImage* apply(const QNImage* theSource, int theLevel) const;
};
