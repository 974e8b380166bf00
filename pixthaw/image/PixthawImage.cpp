/*
 * Decodes one frame of a DICOM data set into a record that describes its pixels. decode reads and
 * checks the image attributes into a Module, then checks the frame number, then gets the samples
 * by running a FrameDecoder over the frame's codestream or straight from native Pixel Data.
 * Monochrome samples keep their depth, while colour forms become interleaved 8-bit RGB. The record
 * only points at pixels: they belong to the image or, for native monochrome frames that need no
 * rearranging, to the data set, which must then outlive the image. Failures return null with the
 * reason in theError.
 */
#include "pixthaw/image/PixthawImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixthaw/codec/FrameDecoder.h"
#include "pixthaw/image/Colour.h"
#include "pixthaw/image/FrameLocator.h"
#include "platform/rw/RWCString.h"
#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/element/VR.h"
#include "tagcore/encoding/EncapsulatedPixelVR.h"

namespace {

// The largest decoded frame accepted: 2 GiB.
constexpr std::uint64_t kMostFrameBytes = std::uint64_t{1} << 31;

// Big-endian OW data is swapped in pairs of bytes even when its samples are smaller than a word,
// so decode must tell OW from other types.
constexpr unsigned short kOW = VR::MakeTypeCode('O', 'W');

std::string Text(const DICOMDataObject& dataSet, unsigned short group, unsigned short element) {
    RWCString value;
    if (!dataSet.GetString(group, element, value))
        return std::string();
    const std::string text = value.std();
    // Only spaces are stripped; a missing value and one of nothing but spaces both give an empty
    // string.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

unsigned short Number(const DICOMDataObject& dataSet, unsigned short element, unsigned short absent) {
    unsigned short value = absent;
    return dataSet.GetUINT16(0x0028, element, value) ? value : absent;
}

// The form decides the conversion in decode. YbrTransformed gets none: its samples are taken to be
// RGB by the time decode copies them.
enum class Form {
    Monochrome,
    Palette,
    Rgb,
    YbrFull,
    YbrFull422,
    YbrPartial422,
    YbrPartial420,
    YbrTransformed
};

// What the data set says of its pixels.
struct Module {
    int rows = 0, columns = 0, samples = 1, bitsAllocated = 0, bitsStored = 0, highBit = 0, planar = 0,
        frames = 1;
    bool isSigned = false;
    std::string photometric;
    Form form = Form::Monochrome;
};

// Fills m as it goes, so m is complete only after true. Bits Stored is then 1 to Bits Allocated
// and High Bit below Bits Allocated, which the shifts in decode and PaletteTables::map rely on.
bool ReadModule(const DICOMDataObject& dataSet, Module& m, std::string& error) {
    unsigned short rows = 0, columns = 0;
    if (!dataSet.GetUINT16(0x0028, 0x0010, rows) || !dataSet.GetUINT16(0x0028, 0x0011, columns)) {
        error = "Rows or Columns missing";
        return false;
    }
    if (rows == 0 || columns == 0) {
        error = "Rows or Columns is 0";
        return false;
    }
    m.rows = rows;
    m.columns = columns;
    m.samples = Number(dataSet, 0x0002, 1);
    m.bitsAllocated = Number(dataSet, 0x0100, 0);
    // Each default builds on the value before it, so the order matters: Bits Allocated 16 alone
    // gives Bits Stored 16 and High Bit 15, while Bits Stored 12 gives High Bit 11.
    m.bitsStored = Number(dataSet, 0x0101, static_cast<unsigned short>(m.bitsAllocated));
    m.highBit = Number(dataSet, 0x0102, static_cast<unsigned short>(m.bitsStored > 0 ? m.bitsStored - 1 : 0));
    m.isSigned = Number(dataSet, 0x0103, 0) == 1;
    m.planar = Number(dataSet, 0x0006, 0);
    m.frames = PixthawImage::getFrameCount(dataSet);
    m.photometric = Text(dataSet, 0x0028, 0x0004);
    const std::string& p = m.photometric;
    if ((p == "MONOCHROME1" || p == "MONOCHROME2") && m.samples == 1) {
        m.form = Form::Monochrome;
        // Depths below 8 are packed and go through Repack; 9 to 15 are refused.
        if (m.bitsAllocated < 1 || (m.bitsAllocated > 8 && m.bitsAllocated != 16)) {
            error = "Bits Allocated of a monochrome image is not 1 to 8 or 16";
            return false;
        }
    } else if (p == "PALETTE COLOR" && m.samples == 1) {
        m.form = Form::Palette;
        if (m.bitsAllocated != 8 && m.bitsAllocated != 16) {
            error = "Bits Allocated of a palette colour image is not 8 or 16";
            return false;
        }
    } else if (m.samples == 3) {
        static const std::array<std::pair<const char*, Form>, 7> forms = {{
            {"RGB", Form::Rgb},
            {"YBR_FULL", Form::YbrFull},
            {"YBR_FULL_422", Form::YbrFull422},
            {"YBR_PARTIAL_422", Form::YbrPartial422},
            {"YBR_PARTIAL_420", Form::YbrPartial420},
            {"YBR_RCT", Form::YbrTransformed},
            {"YBR_ICT", Form::YbrTransformed},
        }};
        auto found = std::find_if(forms.begin(), forms.end(), [&p](const auto& f) { return p == f.first; });
        if (found == forms.end()) {
            error = "Photometric Interpretation \"" + p + "\" with 3 samples per pixel is not supported";
            return false;
        }
        m.form = found->second;
        if (m.bitsAllocated != 8 && m.bitsAllocated != 16) {
            error = "Bits Allocated of a colour image is not 8 or 16";
            return false;
        }
    } else {
        error = "Photometric Interpretation \"" + p + "\" with " + std::to_string(m.samples) +
                " samples per pixel is not supported";
        return false;
    }
    const std::string allocated = " Bits Allocated (0028,0100) " + std::to_string(m.bitsAllocated);
    if (m.bitsStored < 1) {
        error = "Bits Stored (0028,0101) " + std::to_string(m.bitsStored) + ": an image needs at least 1";
        return false;
    }
    if (m.bitsStored > m.bitsAllocated) {
        error = "Bits Stored (0028,0101) " + std::to_string(m.bitsStored) + " is more than" + allocated;
        return false;
    }
    if (m.highBit >= m.bitsAllocated) {
        error = "High Bit (0028,0102) " + std::to_string(m.highBit) + " lies outside" + allocated;
        return false;
    }
    return true;
}

// Each byte with its bit order reversed.
const std::array<std::uint8_t, 256>& ReversedBits() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            // The lowest bit goes to the highest place: 0x01 gives 0x80 and 0x06 gives 0x60.
            for (int bit = 0; bit < 8; ++bit)
                if (i & (1 << bit))
                    r |= 0x80 >> bit;
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    return table;
}

// count samples of bits each, starting at bit `start` of the stream, read as DICOM packs them (the first
// sample in the lowest bits, the stream running from the low bits of a byte to the high ones), written
// with the first sample in the highest bits.
void Repack(const std::uint8_t* from, std::uint64_t start, std::uint8_t* to, std::uint64_t count, int bits,
            std::uint64_t bytes) {
    // Single bits that start on a byte need only each byte reversed. Whole bytes are written, so
    // bits after the last sample are carried over too, where the general path leaves them 0.
    if (bits == 1 && start % 8 == 0) {
        const auto& reversed = ReversedBits();
        for (std::uint64_t i = 0; i < bytes; ++i)
            to[i] = reversed[from[start / 8 + i]];
        return;
    }
    // The loop only sets bits and never clears one, so the buffer must begin as zeros.
    std::memset(to, 0, bytes);
    const auto b = static_cast<std::uint64_t>(bits);
    for (std::uint64_t sample = 0; sample < count; ++sample) {
        for (std::uint64_t bit = 0; bit < b; ++bit) {
            const std::uint64_t in = start + sample * b + bit;
            const int value = (from[in / 8] >> (in % 8)) & 1;
            // Within a sample, b - 1 - bit turns reading from the low bit into writing from the
            // high one. With 4-bit samples the byte 0x21 holds 1, then 2, and comes out as 0x12.
            const std::uint64_t out = sample * b + (b - 1 - bit);
            if (value)
                to[out / 8] = static_cast<std::uint8_t>(to[out / 8] | (0x80 >> (out % 8)));
        }
    }
}

// Bytes of a frame as the data set stores it natively.
std::uint64_t NativeFrameBits(const Module& m) {
    // The result is in bits because packed frames follow one another without padding: a 3 x 3
    // frame of 1-bit samples takes 9 bits, and the next starts at bit 9.
    std::uint64_t pixels = std::uint64_t(m.rows) * std::uint64_t(m.columns);
    // 4:2:2 stores four samples for two pixels, thus 2 a pixel although Samples per Pixel is 3.
    if (m.form == Form::YbrFull422 || m.form == Form::YbrPartial422)
        return pixels * 2u * std::uint64_t(m.bitsAllocated);
    return pixels * std::uint64_t(m.samples) * std::uint64_t(m.bitsAllocated);
}

} // namespace

PixthawImage::PixthawImage() : itsRecord{} {}

PixthawImage::~PixthawImage() = default;

int PixthawImage::getFrameCount(const DICOMDataObject& theDataSet) {
    const std::string text = Text(theDataSet, 0x0028, 0x0008);
    if (text.empty())
        return 1;
    char* end = nullptr;
    // strtol stops at the first character that is not part of a number, so "12x" gives 12 and text
    // without digits gives 0. Counts below 1 fall back to 1, like a missing element.
    const long frames = std::strtol(text.c_str(), &end, 10);
    return frames >= 1 && frames <= 0x7FFFFFFF ? static_cast<int>(frames) : 1;
}

// An empty result means the frame exists. With theFirst 1 and 3 frames, 1 to 3 pass, 0 is no frame
// number and 4 is past the end, as 4 - 1 >= 3.
std::string PixthawImage::describeFrameOutside(long long theFrame, int theFrames, int theFirst) {
    const std::string first = " (the first is " + std::to_string(theFirst) + ")";
    if (theFrame < theFirst)
        return "frame " + std::to_string(theFrame) + " is not a frame number" + first;
    if (theFrame - theFirst >= theFrames)
        return "frame " + std::to_string(theFrame) + " is past the end of the image's " +
               std::to_string(theFrames) + " frames" + first;
    return std::string();
}

std::unique_ptr<PixthawImage> PixthawImage::decode(const DICOMDataObject& theDataSet, int theFrame,
                                                   std::string& theError, int theFirst) {
    Module m;
    if (!ReadModule(theDataSet, m, theError))
        return nullptr;
    // The message doubles as the verdict: a frame in range leaves theError empty.
    theError = describeFrameOutside(theFrame, m.frames, theFirst);
    if (!theError.empty())
        return nullptr;
    const int index = theFrame - theFirst;
    VR* pixels = theDataSet.GetVR(0x7FE0, 0x0010);
    if (!pixels) {
        theError = "Pixel Data missing";
        return nullptr;
    }
    std::unique_ptr<PixthawImage> image(new PixthawImage());
    Renderable& r = image->itsRecord;
    const std::uint64_t pixelCount = std::uint64_t(m.rows) * std::uint64_t(m.columns);
    const bool colour = m.form != Form::Monochrome;
    const int sampleBytes = m.bitsAllocated > 8 ? 2 : 1;

    // The frame's samples as decoded: interleaved, host order (or the stored bytes of a native frame).
    const std::uint8_t* samples = nullptr;
    // Holds decoder output or swapped native bytes. samples may point into it, so for monochrome
    // it has to pass to the image before decode returns.
    std::vector<std::uint8_t> decoded;
    bool deliversRgb = false, codestreamLossy = false;
    bool interleaved = true;
    const EncapsulatedPixelVR* encapsulated = pixels->GetAsEncapsulatedPixelVR();
    if (encapsulated) {
        FrameCodestream codestream;
        if (m.bitsAllocated < 8) {
            theError = "compressed frames of packed samples are not supported";
            return nullptr;
        }
        const bool rle = Text(theDataSet, 0x0002, 0x0010) == "1.2.840.10008.1.2.5";
        // Item 1 is the image's first fragment, whichever frame is asked for: LocateFrame must
        // know about RLE before it can find the frame, since RLE fragments have no marker that
        // StartsCodestream could recognise.
        const std::uint8_t* first = nullptr;
        if (encapsulated->GetFragmentCount() > 0 && encapsulated->GetFragment(1) &&
            encapsulated->GetFragment(1)->CanGetData())
            first = encapsulated->GetFragment(1)->GetData();
        // Without the transfer syntax, a frame that starts with an RLE header (1 to 15 segments, the first at
        // 64) is taken as RLE.
        const bool looksRle = first && encapsulated->GetFragment(1)->GetLength() >= 64 && first[0] >= 1 &&
                              first[0] <= 15 && first[1] == 0 && first[2] == 0 && first[3] == 0 &&
                              first[4] == 64 && first[5] == 0 && first[6] == 0 && first[7] == 0;
        if (!LocateFrame(*encapsulated, index, m.frames, rle || looksRle, theFirst, codestream, theError))
            return nullptr;
        const CodestreamKind kind = SniffCodestream(codestream.data, codestream.size, rle || looksRle);
        if (kind == CodestreamKind::Unknown) {
            theError = "the frame's codestream is of no kind this library decodes";
            return nullptr;
        }
        std::unique_ptr<FrameDecoder> decoder =
            MakeFrameDecoder(kind, codestream.data, codestream.size, m.rows, m.columns, m.samples,
                             m.bitsAllocated, m.form == Form::Rgb);
        if (!decoder->readHeader(theError))
            return nullptr;
        const CodestreamInfo& info = decoder->getInfo();
        // The output buffer is sized from the data set, so a codestream with other dimensions
        // would not match it.
        if (info.width != m.columns || info.height != m.rows || info.components != m.samples) {
            theError = "the codestream's frame is " + std::to_string(info.width) + " x " +
                       std::to_string(info.height) + " with " + std::to_string(info.components) +
                       " components where the data set says " + std::to_string(m.columns) + " x " +
                       std::to_string(m.rows) + " with " + std::to_string(m.samples);
            return nullptr;
        }
        if (info.precision > m.bitsAllocated) {
            theError = "the codestream's samples of " + std::to_string(info.precision) +
                       " bits do not fit Bits Allocated " + std::to_string(m.bitsAllocated);
            return nullptr;
        }
        const std::uint64_t count = pixelCount * std::uint64_t(m.samples);
        // Compared before the buffer is allocated, so a codestream too short for its claimed size
        // costs no large allocation.
        if (count > decoder->getMostSamples()) {
            theError = "the codestream is too short for the frame it claims";
            return nullptr;
        }
        // Uses the final sample size, so the limit also covers the widened copy: 40000 x 30000 RGB
        // pixels at 8 bits take 3.6e9 bytes, above 2147483648.
        if (count * std::uint64_t(sampleBytes) > kMostFrameBytes) {
            theError = "the frame is too large to decode";
            return nullptr;
        }
        // An 8-bit codestream of a 16-bit image decodes into bytes that are widened afterwards.
        const int decodedBytes = info.precision <= 8 && kind != CodestreamKind::Rle ? 1 : sampleBytes;
        decoded.resize(count * std::uint64_t(decodedBytes));
        if (!decoder->decode(SampleBuffer{decoded.data(), decoded.size(), decodedBytes}, theError))
            return nullptr;
        // They differ only when one decoded byte meets a two-byte image. Values are kept, not
        // scaled: 200 becomes 0x00C8.
        if (decodedBytes != sampleBytes) {
            std::vector<std::uint8_t> wide(count * 2u);
            auto* out = reinterpret_cast<std::uint16_t*>(wide.data());
            for (std::uint64_t i = 0; i < count; ++i)
                out[i] = decoded[i];
            decoded.swap(wide);
        }
        samples = decoded.data();
        deliversRgb = info.deliversRgb;
        codestreamLossy = info.isLossy;
    } else {
        if (pixels->GetLength() == VR::UndefinedLength || !pixels->GetData()) {
            theError = pixels->GetLength() == VR::UndefinedLength ? "Pixel Data is encapsulated"
                                                                  : "Pixel Data is empty";
            return nullptr;
        }
        const std::uint64_t frameBits = NativeFrameBits(m);
        const std::uint64_t startBit = frameBits * std::uint64_t(index);
        const std::uint64_t frameBytes = (frameBits + 7) / 8;
        // Rounds the end of the frame up to a whole byte: the second of two 9-bit frames ends at
        // bit 18 and needs 3 bytes.
        if (pixels->GetLength() < (startBit + frameBits + 7) / 8) {
            theError = index == 0 ? "Pixel Data is shorter than one frame"
                                  : "Pixel Data ends before frame " + std::to_string(theFrame) + " (the first is " +
                                        std::to_string(theFirst) + ")";
            return nullptr;
        }
        const std::uint8_t* stored = pixels->GetData();
        const bool bigEndian = pixels->GetEndian() == TCEndian::BigEndian;
        // 16-bit samples are swapped in any type, smaller ones only in OW, where they are stored
        // inside words. The steps below expect the low byte first.
        const bool swapWords = bigEndian && (m.bitsAllocated == 16 || pixels->GetTypeCode() == kOW);
        if (m.bitsAllocated < 8) {
            if (colour) {
                theError = "packed samples of a colour image are not supported";
                return nullptr;
            }
            std::vector<std::uint8_t> source;
            // Swaps a copy, as the value belongs to the data set. All of it is swapped, since a
            // packed frame may start inside a word, and source must live until Repack has read it.
            if (swapWords) {
                source.assign(stored, stored + pixels->GetLength());
                for (std::size_t i = 0; i + 1 < source.size(); i += 2)
                    std::swap(source[i], source[i + 1]);
                stored = source.data();
            }
            image->itsPixels.resize(frameBytes);
            Repack(stored, startBit, image->itsPixels.data(), pixelCount, m.bitsAllocated, frameBytes);
            samples = image->itsPixels.data();
        } else {
            stored += startBit / 8;
            if (swapWords) {
                // Byte i of the little-endian form is byte i ^ 1 of the big-endian one (frames start on
                // words).
                decoded.resize(frameBytes);
                const std::uint64_t available = pixels->GetLength() - startBit / 8;
                // In a frame of odd length the last byte's partner lies just past the frame: byte
                // 2 of 3 comes from byte 3. Where the value ends before it, 0 is used.
                for (std::uint64_t i = 0; i < frameBytes; ++i)
                    decoded[i] = (i ^ 1u) < available ? stored[i ^ 1u] : 0;
                stored = decoded.data();
            }
            samples = stored;
        }
        interleaved = m.planar == 0;
    }

    // Into the record.
    r.rows = m.rows;
    r.columns = m.columns;
    r.isSigned = m.isSigned ? 1 : 0;
    r.isLossy = codestreamLossy || Text(theDataSet, 0x0028, 0x2110) == "01" ? 1 : 0;
    const std::string ratio = Text(theDataSet, 0x0028, 0x2112);
    if (!ratio.empty()) {
        // Several ratios are separated by backslashes and the first counts: "10.6\2" gives 11.
        // Text that is no number gives 0 and leaves lossyRatio as it was. The cap comes before
        // lround so that the result fits 32 bits.
        const double value = std::strtod(ratio.substr(0, ratio.find('\\')).c_str(), nullptr);
        if (std::isfinite(value) && value > 0)
            r.lossyRatio = value >= 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(std::lround(value));
    }
    if (!colour) {
        r.imageKind = 1;
        r.photometric = m.photometric == "MONOCHROME2" ? 2 : 1;
        r.bitsAllocated = static_cast<std::uint16_t>(m.bitsAllocated);
        r.bitsStored = static_cast<std::uint16_t>(m.bitsStored);
        r.highBit = static_cast<std::uint16_t>(m.highBit);
        const std::uint64_t bytes = m.bitsAllocated < 8
                                        ? (pixelCount * std::uint64_t(m.bitsAllocated) + 7) / 8
                                        : pixelCount * std::uint64_t(sampleBytes);
        // decoded is local, so its buffer passes to the image; otherwise the record would point at
        // freed memory.
        if (samples == decoded.data()) {
            image->itsPixels.swap(decoded);
            samples = image->itsPixels.data();
        }
        // Native samples that needed no swap or repacking still lie in the data set here, so
        // nothing may write through this pointer.
        r.pixelData = const_cast<std::uint8_t*>(samples);
        r.pixelDataLength = bytes;
        return image;
    }

    r.imageKind = 3;
    r.photometric = 0;
    r.bitsAllocated = 8;
    r.bitsStored = 8;
    r.highBit = 7;
    // Overrides the sign set above: RGB levels are unsigned whatever the stored values were.
    r.isSigned = 0;
    // For colour, samples lies in decoded or in the data set, so this resize does not disturb it.
    image->itsPixels.resize(pixelCount * 3u);
    std::uint8_t* out = image->itsPixels.data();
    if (m.form == Form::Palette) {
        PaletteTables tables;
        if (!tables.read(theDataSet, theError))
            return nullptr;
        tables.map(samples, sampleBytes, m.highBit, m.isSigned, pixelCount, out);
    } else {
        // A decoded frame already has three components for each pixel, as count and the check of
        // info.components require; only native 4:2:2 still shares them.
        const bool subsampled =
            !encapsulated && (m.form == Form::YbrFull422 || m.form == Form::YbrPartial422);
        const bool partial = m.form == Form::YbrPartial422 || m.form == Form::YbrPartial420;
        if (subsampled) {
            // Two neighbours in a row share their colour, and an odd number of columns would make
            // pairs straddle rows.
            if (m.bitsAllocated != 8 || m.columns % 2 != 0) {
                theError = "4:2:2 colour needs 8-bit samples and an even number of columns";
                return nullptr;
            }
            Ybr422ToRgb(samples, out, pixelCount / 2, partial);
        } else {
            // 16-bit colour keeps the high byte of its stored bits.
            const std::uint64_t count = pixelCount * 3u;
            std::vector<std::uint8_t> narrow;
            const std::uint8_t* bytes = samples;
            if (sampleBytes == 2) {
                narrow.resize(count);
                // Brings the stored bits down to 8: 12 stored bits give a shift of 4, and 0x0FFF
                // becomes 255. min catches values with bits above the stored ones; with 8 stored
                // bits or fewer nothing is shifted.
                const int shift = std::max(0, m.bitsStored - 8);
                const auto* words = reinterpret_cast<const std::uint16_t*>(samples);
                for (std::uint64_t i = 0; i < count; ++i)
                    narrow[i] = static_cast<std::uint8_t>(std::min(255, words[i] >> shift));
                bytes = narrow.data();
            }
            if (interleaved)
                std::memcpy(out, bytes, count);
            else
                PlanesToPixels(bytes, out, pixelCount);
            // Comes after interleaving, as YbrToRgb needs the three values side by side. Samples
            // the decoder already delivered as RGB must not be converted again.
            const bool ybr = m.form == Form::YbrFull || m.form == Form::YbrFull422 || partial;
            if (ybr && !deliversRgb)
                YbrToRgb(out, pixelCount, partial);
        }
    }
    // out is the image's own buffer, so colour pixels stay valid as long as the image, whatever
    // happens to the data set.
    r.pixelData = out;
    r.pixelDataLength = pixelCount * 3u;
    return image;
}
