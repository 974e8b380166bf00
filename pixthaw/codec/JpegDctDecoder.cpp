/*
 * Decodes 8-bit DCT JPEG frames with libjpeg, to grey or RGB rows. Both public methods go through
 * Run, which builds a decompressor, uses it and destroys it within the one call, so nothing of the
 * library's state survives between readHeader and decode. Library errors come back to Run by a
 * long jump, and warnings are counted so that a padded frame can be refused.
 */
#include "pixthaw/codec/JpegDctDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "pixthaw/codec/JpegMarkers.h"

namespace {

// base must stay the first member: the library knows only its address, and Fail casts that back to
// the whole structure.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void Fail(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    // error_exit must not return to the library. The message is formatted first, into errors,
    // which outlives the jump.
    std::longjmp(errors->jump, 1);
}

// Warnings are counted, not printed: a frame whose data ran out is padded by the library with a warning.
void Quiet(j_common_ptr info, int level) {
    // Level -1 is a warning; 0 and above are trace messages, which are dropped.
    if (level < 0)
        ++info->err->num_warnings;
}

// Runs the library on the codestream: the header only, or the whole frame into theOut.
bool Run(const std::uint8_t* data, std::size_t size, bool storedAsRgb, const SampleBuffer* out,
         CodestreamInfo& info, std::string& error) {
    // Zeroed so that jpeg_destroy_decompress finds nothing to free if jpeg_create_decompress
    // itself fails.
    jpeg_decompress_struct decompress{};
    ErrorManager errors{};
    decompress.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = Fail;
    errors.base.emit_message = Quiet;
    // Everything the jump skips over is plain data: no destructor is bypassed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decompress);
        error = std::string("the JPEG codestream cannot be decoded: ") + errors.message;
        return false;
    }
    jpeg_create_decompress(&decompress);
    jpeg_mem_src(&decompress, data, static_cast<unsigned long>(size));
    jpeg_read_header(&decompress, TRUE);
    if (decompress.num_components == 3) {
        // Without either marker the library guesses the colour space from the component numbers,
        // usually YCbCr. Replacing the guess must happen between jpeg_read_header and
        // jpeg_start_decompress; with RGB on both sides no conversion is done.
        if (storedAsRgb && !decompress.saw_JFIF_marker && !decompress.saw_Adobe_marker)
            decompress.jpeg_color_space = JCS_RGB;
        decompress.out_color_space = JCS_RGB;
    } else if (decompress.num_components == 1) {
        decompress.out_color_space = JCS_GRAYSCALE;
    } else {
        jpeg_destroy_decompress(&decompress);
        error = "JPEG frames of " + std::to_string(decompress.num_components) + " components cannot be shown";
        return false;
    }
    info.width = static_cast<int>(decompress.image_width);
    info.height = static_cast<int>(decompress.image_height);
    info.components = decompress.num_components;
    info.precision = decompress.data_precision;
    info.deliversRgb = decompress.num_components == 3;
    info.isLossy = true;
    if (!out) {
        jpeg_destroy_decompress(&decompress);
        return true;
    }
    jpeg_start_decompress(&decompress);
    const std::size_t rowBytes = static_cast<std::size_t>(decompress.output_width) *
                                 static_cast<std::size_t>(decompress.output_components);
    // The output size is known only after jpeg_start_decompress, so the buffer is checked here,
    // before a row is written.
    if (decompress.output_width != decompress.image_width ||
        decompress.output_height != decompress.image_height || out->bytesPerSample != 1 ||
        out->size < rowBytes * decompress.output_height) {
        jpeg_destroy_decompress(&decompress);
        error = "the JPEG frame does not fit the buffer";
        return false;
    }
    while (decompress.output_scanline < decompress.output_height) {
        JSAMPROW rows[8];
        const JDIMENSION first = decompress.output_scanline;
        JDIMENSION count = 0;
        // Up to 8 rows are offered at a time: a height of 20 offers at most 8, 8 and 4. The
        // library may deliver fewer, so each round starts again from output_scanline.
        for (; count < 8 && first + count < decompress.output_height; ++count)
            rows[count] = out->data + (first + count) * rowBytes;
        jpeg_read_scanlines(&decompress, rows, count);
    }
    // A frame whose data ran out was padded by the library with a warning: that is a damaged frame.
    const long warnings = errors.base.num_warnings;
    jpeg_finish_decompress(&decompress);
    jpeg_destroy_decompress(&decompress);
    if (warnings > 0) {
        error = "the JPEG codestream is truncated or damaged";
        return false;
    }
    return true;
}

} // namespace

bool JpegDctDecoder::readHeader(std::string& theError) {
    int marker = 0, precision = 0;
    if (!FindJpegFrame(itsData, itsSize, marker, precision)) {
        theError = "the JPEG codestream has no frame header";
        return false;
    }
    if (precision != 8) {
        theError =
            "JPEG frames of " + std::to_string(precision) + "-bit samples in this process cannot be decoded";
        return false;
    }
    return Run(itsData, itsSize, itsStoredAsRgb, nullptr, itsInfo, theError);
}

bool JpegDctDecoder::decode(const SampleBuffer& theOut, std::string& theError) {
    // A scratch copy, so decoding leaves the itsInfo set by readHeader alone.
    CodestreamInfo info;
    return Run(itsData, itsSize, itsStoredAsRgb, &theOut, info, theError);
}
