// The render road without a Java VM (fuzz/FuzzRender.h): a Part 10 image through the image model, the
// grey or colour pipeline and the buffer renderer, under a presentation state set from two option bytes.

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzRender.h"

namespace {

void InitializeRender() {
    fuzz::InitRenderer();
}

void RunRender(const uint8_t* data, size_t size) {
    fuzz::RenderRoad(data, size, nullptr);
}

} // namespace

QN_FUZZ_ENTRY(render, InitializeRender, RunRender)
