// The render road (fuzz/FuzzRender.h) with a presentation state that holds every kind of annotation the
// renderer draws: the magnifier, the image-number line, the view code, the DICOM text overlay with its
// rulers, graphic annotations of every shape, spine labels, CAD markings with their summary,
// cross-reference lines and a 3D cursor, burnt into the rendered image beside what the image's own data
// set adds (the lossy-compression caption, the presentation intent).

#include "fuzz/FuzzEntry.h"
#include "fuzz/FuzzRender.h"
#include "rastro/tests/unit/AnnotationScene.h"

namespace {

void InitializeRenderAnnotations() {
    fuzz::InitRenderer();
}

void Decorate(QNPresentationState& state) {
    annotation_scene::Fill(state);
}

void RunRenderAnnotations(const uint8_t* data, size_t size) {
    fuzz::RenderRoad(data, size, Decorate);
}

} // namespace

QN_FUZZ_ENTRY(render_annotations, InitializeRenderAnnotations, RunRenderAnnotations)
