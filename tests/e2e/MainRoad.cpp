// The system's main road, driven end to end as far as the system has been built.
#include <cstdio>

#include "tagcore/foundation/TCResult.h"

int main(int argc, char** argv) {
    std::printf("Result code texts: %s / %s\n", TCResult::Describe(TCNoError).data(),
                TCResult::Describe(TCErrorStatus).data());
    std::printf("Main road: OK\n");
    return 0;
}
