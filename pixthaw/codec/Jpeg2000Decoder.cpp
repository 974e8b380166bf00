/*
 * Decodes a JPEG 2000 frame held in memory through OpenJPEG and writes it as interleaved 8- or
 * 16-bit samples. readHeader has to come first: it makes the stream and codec, reads the header
 * and fills itsInfo; decode goes on with the same stream, codec and image and checks the buffer
 * against itsInfo. These objects live in State, which the stream and error callbacks reach through
 * their user pointer and the destructor releases. A separate scan of the header bytes gives the
 * pixel count before OpenJPEG reads anything, and later the colour transform and wavelet for
 * itsInfo.
 */
#include "pixthaw/codec/Jpeg2000Decoder.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <openjpeg.h>

// Declared public in the class so that the free callbacks below can name it. The frame's bytes are
// borrowed. position stays between 0 and size, so size - position cannot wrap.
struct Jpeg2000Decoder::State {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    std::string message;
};

namespace {

// Frames of at least this many pixels decode on several threads, at most this many.
constexpr std::uint64_t kThreadedPixels = 1u << 20;
constexpr unsigned kMostThreads = 4;

// OpenJPEG takes -1, not 0, as the end of the stream. A short read is normal: with 100 bytes left
// and 65536 asked for, 100 are copied and returned, and the next call gives -1.
OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* s = static_cast<Jpeg2000Decoder::State*>(user);
    if (s->position >= s->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(count, s->size - s->position);
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    return n;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
    auto* s = static_cast<Jpeg2000Decoder::State*>(user);
    // A backward skip stops at the start of the data: at position 10, a skip of -25 moves back 10
    // and returns -10.
    if (count < 0) {
        const auto back = std::min<std::size_t>(static_cast<std::size_t>(-count), s->position);
        s->position -= back;
        return -static_cast<OPJ_OFF_T>(back);
    }
    const auto forward = std::min<std::size_t>(static_cast<std::size_t>(count), s->size - s->position);
    s->position += forward;
    return static_cast<OPJ_OFF_T>(forward);
}

OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
    auto* s = static_cast<Jpeg2000Decoder::State*>(user);
    // A target equal to size is accepted and leaves nothing to read; a refused one leaves position
    // as it was.
    if (to < 0 || static_cast<std::size_t>(to) > s->size)
        return OPJ_FALSE;
    s->position = static_cast<std::size_t>(to);
    return OPJ_TRUE;
}

void Error(const char* text, void* user) {
    auto* s = static_cast<Jpeg2000Decoder::State*>(user);
    // The first message is kept and later ones are dropped. Its trailing newline goes because the
    // text is appended to theError.
    if (s->message.empty()) {
        s->message = text;
        while (!s->message.empty() && (s->message.back() == '\n' || s->message.back() == ' '))
            s->message.pop_back();
    }
}

void Ignore(const char*, void*) {}

// What the main header says before OpenJPEG reads it: the image's size (SIZ), whether the coding style
// (COD) asks for the multiple-component transform, and whether its wavelet is the irreversible one.
struct MainHeader {
    std::uint64_t pixels = 0;
    bool transform = false;
    bool irreversible = false;
};

std::uint32_t Big32(const std::uint8_t* p) {
    // Each high byte is widened before its shift, since 0x80 << 24 does not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

MainHeader ReadMainHeader(const std::uint8_t* data, std::size_t size) {
    MainHeader header;
    std::size_t at = 0;
    // A JP2 file wraps the codestream in boxes, so its start is searched for: SOC directly
    // followed by SIZ. If the search fails, at is too near the end for the next loop and the
    // defaults are returned: 0 pixels, no transform.
    while (at + 4 <= size &&
           !(data[at] == 0xFF && data[at + 1] == 0x4F && data[at + 2] == 0xFF && data[at + 3] == 0x51))
        ++at;
    at += 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const int marker = data[at + 1];
        // The length counts its own two bytes but not the marker, hence the minimum of 2 and the
        // step of 2 + length. Marker 0x90 (SOT) opens the first tile-part, where the main header
        // is over.
        const std::size_t length = static_cast<std::size_t>(data[at + 2] << 8 | data[at + 3]);
        if (marker == 0x90 || length < 2 || length > size - at - 2)
            break;
        // A length of 20 ends the segment at at + 22, just past the last offset read from at + 18.
        if (marker == 0x51 && length >= 20) {
            // Lsiz, Rsiz, then the image's far corner and its offset from the origin.
            const std::uint32_t x1 = Big32(data + at + 6), y1 = Big32(data + at + 10);
            const std::uint32_t x0 = Big32(data + at + 14), y0 = Big32(data + at + 18);
            if (x1 > x0 && y1 > y0)
                header.pixels = std::uint64_t{x1 - x0} * (y1 - y0);
        } else if (marker == 0x52) {
            // The transform byte is at at + 8 and the wavelet byte at at + 13, so 7 and 12 are the
            // shortest lengths that hold them. Wavelet 0 is the irreversible 9-7 filter, 1 the
            // reversible 5-3.
            header.transform = length >= 7 && data[at + 8] != 0;
            header.irreversible = length >= 12 && data[at + 13] == 0;
            break;
        }
        at += 2 + length;
    }
    return header;
}

// The processors this process may run on (its affinity), at least 1.
unsigned UsableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    // hardware_concurrency may return 0 when the number is not known.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

Jpeg2000Decoder::Jpeg2000Decoder(const std::uint8_t* theData, std::size_t theSize, bool theJp2)
    : FrameDecoder(theData, theSize), itsJp2(theJp2), itsState(new State()) {
    itsState->data = theData;
    itsState->size = theSize;
}

Jpeg2000Decoder::~Jpeg2000Decoder() {
    // Each pointer is tested because readHeader may have stopped early or never run.
    if (itsState->image)
        opj_image_destroy(itsState->image);
    if (itsState->codec)
        opj_destroy_codec(itsState->codec);
    if (itsState->stream)
        opj_stream_destroy(itsState->stream);
    delete itsState;
}

bool Jpeg2000Decoder::readHeader(std::string& theError) {
    State& s = *itsState;
    s.stream = opj_stream_create(1u << 16, OPJ_TRUE);
    s.codec = opj_create_decompress(itsJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!s.stream || !s.codec) {
        theError = "the JPEG 2000 decoder cannot be made";
        return false;
    }
    // The null argument is the function that would free the user data: State belongs to this
    // object, not to the stream.
    opj_stream_set_user_data(s.stream, &s, nullptr);
    opj_stream_set_user_data_length(s.stream, s.size);
    opj_stream_set_read_function(s.stream, Read);
    opj_stream_set_skip_function(s.stream, Skip);
    opj_stream_set_seek_function(s.stream, Seek);
    opj_set_error_handler(s.codec, Error, &s);
    opj_set_warning_handler(s.codec, Ignore, &s);
    opj_set_info_handler(s.codec, Ignore, &s);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // In strict mode OpenJPEG fails on a truncated codestream instead of returning a partly
    // decoded image.
    if (!opj_setup_decoder(s.codec, &parameters) || !opj_decoder_set_strict_mode(s.codec, OPJ_TRUE)) {
        theError = "the JPEG 2000 decoder cannot be set up";
        return false;
    }
    // OpenJPEG takes its threads only before it reads the header, so the size comes from the header's bytes.
    const MainHeader header = ReadMainHeader(itsData, itsSize);
    const unsigned threads = std::min(UsableProcessors(), kMostThreads);
    // A frame of 1024 x 1024 pixels just reaches the threshold. If the size was not found or
    // OpenJPEG refuses the threads, decoding goes on with itsThreads at 1.
    if (header.pixels >= kThreadedPixels && threads > 1 &&
        opj_codec_set_threads(s.codec, static_cast<int>(threads)))
        itsThreads = static_cast<int>(threads);
    if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image) {
        theError =
            "the JPEG 2000 codestream cannot be read: " + (s.message.empty() ? "damaged header" : s.message);
        return false;
    }
    const opj_image_t& image = *s.image;
    // The corners are unsigned, so their order is tested before their differences; the limit of
    // 65535 also keeps the int casts below exact.
    if (image.numcomps < 1 || image.numcomps > 4 || image.x1 <= image.x0 || image.y1 <= image.y0 ||
        image.x1 - image.x0 > 65535 || image.y1 - image.y0 > 65535) {
        theError = "the JPEG 2000 image is " + std::to_string(image.x1 - image.x0) + " x " +
                   std::to_string(image.y1 - image.y0) + " with " + std::to_string(image.numcomps) +
                   " components: not an image of a data set";
        return false;
    }
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        // decode relies on this: every plane has one sample per pixel, and a single precision and
        // sign in itsInfo describe them all.
        if (comp.dx != 1 || comp.dy != 1 || comp.prec < 1 || comp.prec > 16 ||
            comp.sgnd != image.comps[0].sgnd || comp.prec != image.comps[0].prec) {
            theError =
                "JPEG 2000 components that are subsampled, deeper than 16 bits or unlike one another are not "
                "supported";
            return false;
        }
    }
    itsInfo.width = static_cast<int>(image.x1 - image.x0);
    itsInfo.height = static_cast<int>(image.y1 - image.y0);
    itsInfo.components = static_cast<int>(image.numcomps);
    itsInfo.precision = static_cast<int>(image.comps[0].prec);
    itsInfo.isSigned = image.comps[0].sgnd != 0;
    // The transform works on the first three components, so with fewer the flag in the header
    // means nothing.
    itsInfo.deliversRgb = image.numcomps >= 3 && header.transform;
    itsInfo.isLossy = header.irreversible;
    return true;
}

bool Jpeg2000Decoder::decode(const SampleBuffer& theOut, std::string& theError) {
    State& s = *itsState;
    const std::size_t pixels =
        static_cast<std::size_t>(itsInfo.width) * static_cast<std::size_t>(itsInfo.height);
    const std::size_t components = static_cast<std::size_t>(itsInfo.components);
    if ((theOut.bytesPerSample == 1 && itsInfo.precision > 8) || theOut.bytesPerSample < 1 ||
        theOut.bytesPerSample > 2 ||
        theOut.size < pixels * components * static_cast<std::size_t>(theOut.bytesPerSample)) {
        theError = "the JPEG 2000 frame does not fit the buffer";
        return false;
    }
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream)) {
        theError =
            "the JPEG 2000 codestream cannot be decoded: " + (s.message.empty() ? "damaged data" : s.message);
        return false;
    }
    const opj_image_t& image = *s.image;
    for (std::size_t c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        // The planes are filled only by opj_decode, so they are checked here: the loops below read
        // width x height values from each.
        if (!comp.data || comp.w != static_cast<OPJ_UINT32>(itsInfo.width) ||
            comp.h != static_cast<OPJ_UINT32>(itsInfo.height)) {
            theError = "the JPEG 2000 decoder gave a component of another size";
            return false;
        }
        const OPJ_INT32* in = comp.data;
        if (theOut.bytesPerSample == 1) {
            // Plane c starts at sample c and steps by the component count: of three, plane 1 fills
            // samples 1, 4, 7. The casts keep the low bits, so a signed -5 is stored as 0xFB, or
            // 0xFFFB in two bytes.
            std::uint8_t* out = theOut.data + c;
            for (std::size_t i = 0; i < pixels; ++i)
                out[i * components] = static_cast<std::uint8_t>(in[i]);
        } else {
            auto* out = reinterpret_cast<std::uint16_t*>(theOut.data) + c;
            if (components == 1) {
                for (std::size_t i = 0; i < pixels; ++i)
                    out[i] = static_cast<std::uint16_t>(in[i]);
            } else {
                for (std::size_t i = 0; i < pixels; ++i)
                    out[i * components] = static_cast<std::uint16_t>(in[i]);
            }
        }
    }
    return true;
}
