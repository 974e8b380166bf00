// Renders a DICOM image into an 8-bit grey picture (binary PGM) with a window centre and width.
//
//   render_window DATA_FOLDER INPUT.dcm OUTPUT.pgm [CENTRE WIDTH]
//     DATA_FOLDER    the folder of the shipped dictionaries (data/ of the source tree)
//     CENTRE WIDTH   the window, in the image's rescaled values (default: the image's own window)
//
// The picture has the image's size; a colour image is written as its luminance.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rastro/image/QNImage.h"                             // the source image the renderer made
#include "rastro/model/RenderableFiller.h"                    // decodes a frame's pixel data
#include "rastro/presentation/QNColorPresentationState.h"     // how a colour image is shown
#include "rastro/presentation/QNGrayscalePresentationState.h" // how a grey image is shown
#include "rastro/renderer/QNBufferRenderer.h"                 // renders into memory
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/foundation/ExceptionBase.h"
#include "tagcore/foundation/TCResult.h"
#include "tagcore/toolkit/TCKInitializer.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: render_window DATA_FOLDER INPUT.dcm OUTPUT.pgm [CENTRE WIDTH]\n");
        return 2;
    }
    double centre = 0.0, width = 0.0;
    const bool ownWindow = argc == 6;
    if (ownWindow) {
        char* end = nullptr;
        centre = std::strtod(argv[4], &end);
        const bool centreRead = end != argv[4] && *end == '\0';
        width = std::strtod(argv[5], &end);
        if (!centreRead || end == argv[5] || *end != '\0' || !(width >= 1.0)) {
            std::fprintf(stderr, "the window needs a centre and a width of 1 or more\n");
            return 2;
        }
    }
    try {
        // 1. The data dictionary first: the renderer reads the image's attributes by their types.
        if (!TCKInitializer::SetDataDictionary(RWCString((std::string(argv[1]) + "/datadict.txt").c_str()))) {
            std::fprintf(stderr, "cannot load the data dictionary of %s\n", argv[1]);
            return 1;
        }
        DICOMDataObject dataSet;
        TCResultCode result = TCNoError;
        int systemError = 0;
        if (!dataSet.LoadFromFile(RWCString(argv[2]), result, systemError)) {
            std::fprintf(stderr, "cannot load %s: %s\n", argv[2], TCResult::Describe(result).data());
            return 1;
        }

        // 2. Decode the first frame (index 0) of the pixel data into the renderer's decoded-pixel record:
        //    native, RLE, JPEG, JPEG lossless, JPEG-LS and JPEG 2000 pixel data all decode here.
        RenderableFiller filler;
        if (!filler.fill(dataSet, 0)) {
            std::fprintf(stderr, "cannot decode %s: %s\n", argv[2], filler.getFailure());
            return 1;
        }

        // 3. Give the renderer the data set and the decoded frame. Both are borrowed: they must outlive the
        //    renderer's use of them (here they live until the end of main).
        QNBufferRenderer renderer;
        if (!renderer.setImageModel(&dataSet, filler.getRenderable())) {
            std::fprintf(stderr, "%s cannot be rendered\n", argv[2]);
            return 1;
        }
        const QNImage* source = renderer.getInputImage();
        if (!ownWindow) {
            // The image's own window: its Window Center and Width, else one made from its values.
            int ownWidth = 0, ownCentre = 0;
            renderer.getSystemGeneratedWindowLevel(ownWidth, ownCentre);
            width = ownWidth;
            centre = ownCentre;
        }

        // 4. The presentation state says how to show the image: window, inversion, rotation, zoom ...
        //    The renderer takes it over (never delete it yourself). setWindow takes the width first.
        QNPresentationState* state = source->isColor()
                                         ? static_cast<QNPresentationState*>(new QNColorPresentationState())
                                         : new QNGrayscalePresentationState();
        state->setWindow(width, centre);
        // A MONOCHROME1 image shows its lowest values white, as the viewer shows it.
        state->setInvert(source->getColorModel() == MONOCHROME1_8 ||
                         source->getColorModel() == MONOCHROME1_16);
        renderer.setPresentationState(state);

        // 5. Render at the image's size. The answer is packed rows of three bytes per pixel (blue, green,
        //    red), grey images included: the picture is made for coloured annotations, such as the caption
        //    a lossy image carries in its top-left corner (its ratio, "12:1", after the text given with
        //    setLossyCompressionText). One byte per pixel comes only with the viewer's annotation shadow on
        //    and nothing coloured to draw, so the byte count tells which. The pixels stay valid until the
        //    next render or the renderer's end.
        const int columns = source->getWidth(), rows = source->getHeight();
        std::int64_t size = 0;
        const std::uint8_t* pixels = renderer.renderInMemory(columns, rows, size);
        const std::int64_t count = std::int64_t{columns} * rows;
        if (!pixels || (size != count && size != 3 * count)) {
            std::fprintf(stderr, "rendering %s failed\n", argv[2]);
            return 1;
        }

        std::FILE* out = std::fopen(argv[3], "wb");
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
        std::fprintf(out, "P5\n%d %d\n255\n", columns, rows);
        const bool colour = size == 3 * count;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::uint8_t* p = pixels + (colour ? 3 * i : i);
            const int grey = colour ? (299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000 : p[0];
            std::fputc(grey, out);
        }
        if (std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", argv[3]);
            return 1;
        }
        std::printf("Rendered %s: %d x %d, %d bytes per pixel, window centre %g width %g\n", argv[2], columns,
                    rows, colour ? 3 : 1, centre, width);
        return 0;
    } catch (const ExceptionBase& failure) {
        // The renderer reports a failed pipeline with an exception (QNException, an ExceptionBase).
        std::fprintf(stderr, "failed: %s\n", failure.why());
        return 1;
    }
}
