#include <gtest/gtest.h>

#include "tagcore/foundation/TCResult.h"

TEST(TCResult, DescribesTheEndsOfTheTableAndUnknownCodes) {
    EXPECT_EQ(TCResult::Describe(TCNoError), "No error.");
    EXPECT_EQ(TCResult::Describe(TCErrorStatus), "DICOM status in response indicates that an error occurred");
    EXPECT_EQ(TCResult::Describe(static_cast<TCResultCode>(73)), "Unknown result code.");
    EXPECT_EQ(TCResult::Describe(static_cast<TCResultCode>(-1)), "Unknown result code.");
}
