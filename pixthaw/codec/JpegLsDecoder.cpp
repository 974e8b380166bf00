#include "pixthaw/codec/JpegLsDecoder.h"

#include <cstring>
#include <vector>

#include <charls/charls.h>

struct JpegLsDecoder::State {
    charls_jpegls_decoder* decoder = nullptr;
    charls::interleave_mode interleave = charls::interleave_mode::none;
    std::size_t size = 0;           // the codestream up to its end-of-image marker
    std::vector<std::uint8_t> copy; // the codestream without the zero byte before its end-of-image marker
};

namespace {

bool Check(charls::jpegls_errc code, std::string& error) {
    if (code == charls::jpegls_errc::success)
        return true;
    error = std::string("the JPEG-LS codestream cannot be decoded: ") + charls_get_error_message(code);
    return false;
}

bool EndsWithEndOfImage(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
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
    // A codestream cut short makes CharLS decode on past its end for seconds before it gives up: it must end
    // with its end-of-image marker, after which only bytes that pad a fragment (0x00 or 0xFF) may come.
    std::size_t size = itsSize;
    while (size > 2 && !EndsWithEndOfImage(itsData, size) &&
           (itsData[size - 1] == 0x00 || itsData[size - 1] == 0xFF))
        --size;
    if (!EndsWithEndOfImage(itsData, size)) {
        theError = "the JPEG-LS codestream is cut short: it does not end with an end-of-image marker";
        return false;
    }
    itsState->size = size;
    return readHeaderOf(itsData, size, theError);
}

bool JpegLsDecoder::readHeaderOf(const std::uint8_t* theData, std::size_t theSize, std::string& theError) {
    if (itsState->decoder)
        charls_jpegls_decoder_destroy(itsState->decoder);
    itsState->decoder = charls_jpegls_decoder_create();
    if (!itsState->decoder) {
        theError = "the JPEG-LS decoder cannot be made";
        return false;
    }
    charls_frame_info frame{};
    int32_t nearLossless = 0;
    if (!Check(charls_jpegls_decoder_set_source_buffer(itsState->decoder, theData, theSize), theError) ||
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

bool JpegLsDecoder::decodeTo(std::uint8_t* theOut, std::size_t theSize, std::string& theError) {
    if (Check(charls_jpegls_decoder_decode_to_buffer(itsState->decoder, theOut, theSize, 0), theError))
        return true;
    // Some encoders pad the codestream to an even length with a zero byte before the end-of-image marker,
    // which CharLS takes for more scan data. A zero byte there can also be the scan's own last byte, so it is
    // dropped only when the codestream as it stands does not decode (and never after 0xFF, whose next byte
    // belongs to the scan).
    const std::uint8_t* data = itsData;
    const std::size_t size = itsState->size;
    if (!itsState->copy.empty() || size < 4 || data[size - 3] != 0x00 || data[size - 4] == 0xFF)
        return false;
    itsState->copy.assign(data, data + size - 3);
    itsState->copy.insert(itsState->copy.end(), {0xFF, 0xD9});
    // The headers are the same bytes as before, so they read the same.
    std::string ignored;
    return readHeaderOf(itsState->copy.data(), itsState->copy.size(), ignored) &&
           charls_jpegls_decoder_decode_to_buffer(itsState->decoder, theOut, theSize, 0) ==
               charls::jpegls_errc::success;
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
        return decodeTo(theOut.data, need, theError);
    // Component after component: gathered into pixels.
    std::vector<std::uint8_t> planes(need);
    if (!decodeTo(planes.data(), need, theError))
        return false;
    const std::size_t b = static_cast<std::size_t>(bytes);
    for (std::size_t c = 0; c < components; ++c)
        for (std::size_t i = 0; i < pixels; ++i)
            std::memcpy(theOut.data + (i * components + c) * b, planes.data() + (c * pixels + i) * b, b);
    return true;
}
