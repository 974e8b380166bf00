#include "pixthaw/codec/JpegLsDecoder.h"

#include <cstring>
#include <vector>

#include <charls/charls.h>

struct JpegLsDecoder::State {
    charls_jpegls_decoder* decoder = nullptr;
    charls::interleave_mode interleave = charls::interleave_mode::none;
};

namespace {

bool Check(charls::jpegls_errc code, std::string& error) {
    if (code == charls::jpegls_errc::success)
        return true;
    error = std::string("the JPEG-LS codestream cannot be decoded: ") + charls_get_error_message(code);
    return false;
}

} // namespace

JpegLsDecoder::JpegLsDecoder(const std::uint8_t* theData, std::size_t theSize)
    : FrameDecoder(theData, theSize), itsState(new State()) {}

JpegLsDecoder::~JpegLsDecoder() {
    if (itsState->decoder)
        charls_jpegls_decoder_destroy(itsState->decoder);
    delete itsState;
}

bool JpegLsDecoder::readHeader(std::string& theError) {
    itsState->decoder = charls_jpegls_decoder_create();
    if (!itsState->decoder) {
        theError = "the JPEG-LS decoder cannot be made";
        return false;
    }
    charls_frame_info frame{};
    int32_t nearLossless = 0;
    if (!Check(charls_jpegls_decoder_set_source_buffer(itsState->decoder, itsData, itsSize), theError) ||
        !Check(charls_jpegls_decoder_read_header(itsState->decoder), theError) ||
        !Check(charls_jpegls_decoder_get_frame_info(itsState->decoder, &frame), theError) ||
        !Check(charls_jpegls_decoder_get_interleave_mode(itsState->decoder, &itsState->interleave),
               theError) ||
        !Check(charls_jpegls_decoder_get_near_lossless(itsState->decoder, 0, &nearLossless), theError))
        return false;
    if (frame.width > 65535 || frame.height > 65535 || frame.component_count < 1 ||
        frame.component_count > 4) {
        theError = "the JPEG-LS frame header is not valid";
        return false;
    }
    itsInfo.width = static_cast<int>(frame.width);
    itsInfo.height = static_cast<int>(frame.height);
    itsInfo.components = frame.component_count;
    itsInfo.precision = frame.bits_per_sample;
    itsInfo.isLossy = nearLossless != 0;
    return true;
}

bool JpegLsDecoder::decode(const SampleBuffer& theOut, std::string& theError) {
    const int bytes = itsInfo.precision > 8 ? 2 : 1;
    const std::size_t pixels =
        static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(itsInfo.height);
    const std::size_t components = static_cast<std::size_t>(itsInfo.components);
    const std::size_t need = pixels * components * static_cast<std::size_t>(bytes);
    std::size_t size = 0;
    if (!Check(charls_jpegls_decoder_get_destination_size(itsState->decoder, 0, &size), theError))
        return false;
    if (theOut.bytesPerSample != bytes || theOut.size < need || size != need) {
        theError = "the JPEG-LS frame does not fit the buffer";
        return false;
    }
    if (components == 1 || itsState->interleave != charls::interleave_mode::none)
        return Check(charls_jpegls_decoder_decode_to_buffer(itsState->decoder, theOut.data, need, 0),
                     theError);
    // Component after component: gathered into pixels.
    std::vector<std::uint8_t> planes(need);
    if (!Check(charls_jpegls_decoder_decode_to_buffer(itsState->decoder, planes.data(), need, 0), theError))
        return false;
    const std::size_t b = static_cast<std::size_t>(bytes);
    for (std::size_t c = 0; c < components; ++c)
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(theOut.data + (i * components + c) * b, planes.data() + (c * pixels + i) * b, b);
    return true;
}
