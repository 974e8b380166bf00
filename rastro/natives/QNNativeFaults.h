#pragma once

// Unexpected failures of the renderer's natives forced on purpose by tests: while armed, a native fails
// at its start with an exception that is no toolkit or renderer exception, and so takes the fatal path.
class QNNativeFaults {
public:
    // Makes the next `times` natives fail; a negative count fails them until cleared.
    static void arm(int times = 1);
    static void clear();
    // True (and one failure used up) when the native must fail now.
    static bool take();
};
