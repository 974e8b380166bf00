/*
 * Builds a complete ICC colour profile in memory, byte by byte, the first time it is asked for,
 * and hands out the same vector afterwards. Writer appends big-endian numbers to a growing buffer;
 * Make lays out header, tag table and tag data in that order. The total size and the table's
 * offsets are not known until the data is written, so zeros hold their places and putU32 fills
 * them in later.
 */
#include "rastro/iod/SRGBProfile.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

class Writer {
public:
    void u8(unsigned value) { itsBytes.push_back(static_cast<unsigned char>(value)); }
    void u16(unsigned value) {
        u8(value >> 8);
        u8(value & 0xFF);
    }
    void u32(std::uint32_t value) {
        u16(value >> 16);
        u16(value & 0xFFFF);
    }
    void signature(const char* four) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<unsigned char>(four[i]));
    }
    // ICC fixed point with 16 fraction bits: 0.9642 becomes 63190, or 0x0000F6D6. Going through
    // int32_t gives a negative value its two's complement form.
    void s15Fixed16(double value) { u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 65536.0)))); }
    void zeros(std::size_t count) { itsBytes.insert(itsBytes.end(), count, 0); }
    void align() {
        while (itsBytes.size() % 4)
            u8(0);
    }
    std::size_t size() const { return itsBytes.size(); }
    // Overwrites four bytes already written, so at + 4 must not exceed size(); unlike the
    // appending methods it does not grow the buffer.
    void putU32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            itsBytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
    std::vector<unsigned char> take() { return std::move(itsBytes); }

private:
    std::vector<unsigned char> itsBytes;
};

std::vector<unsigned char> Make() {
    struct XYZ {
        double x, y, z;
    };
    const XYZ d50{0.9642, 1.0, 0.8249};
    const XYZ red{0.4361, 0.2225, 0.0139};
    const XYZ green{0.3851, 0.7169, 0.0971};
    const XYZ blue{0.1431, 0.0606, 0.7141};
    const std::string description = "sRGB IEC61966-2.1";
    const std::string copyright = "No copyright, use freely";

    Writer out;
    // Header.
    out.u32(0);  // size, set at the end
    out.u32(0);
    out.u32(0x02100000);
    out.signature("mntr");
    out.signature("RGB ");
    out.signature("XYZ ");
    for (unsigned value : {2000u, 1u, 1u, 0u, 0u, 0u})
        out.u16(value);
    out.signature("acsp");
    out.zeros(4 + 4 + 4 + 4 + 8);  // platform, flags, manufacturer, model, attributes
    out.u32(0);                    // perceptual
    out.s15Fixed16(d50.x);
    out.s15Fixed16(d50.y);
    out.s15Fixed16(d50.z);
    // Pads the header to its fixed 128 bytes: 80 are written by here, so 48 zeros follow. More
    // than 128 would wrap the unsigned count.
    out.zeros(128 - out.size());

    // Tag table: nine tags, the three curves sharing one block.
    const char* const tags[] = {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    out.u32(9);
    const std::size_t table = out.size();
    out.zeros(9 * 12);
    auto entry = [&](int index, std::size_t offset, std::size_t size) {
        const std::size_t at = table + static_cast<std::size_t>(index) * 12;
        const auto* name = reinterpret_cast<const unsigned char*>(tags[index]);
        out.putU32(at, static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
                           static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]));
        out.putU32(at + 4, static_cast<std::uint32_t>(offset));
        out.putU32(at + 8, static_cast<std::uint32_t>(size));
    };

    std::size_t start = out.size();
    out.signature("desc");
    out.u32(0);
    // The count includes the terminating zero: 18 for 17 characters.
    out.u32(static_cast<std::uint32_t>(description.size() + 1));
    for (char c : description)
        out.u8(static_cast<unsigned char>(c));
    out.u8(0);
    out.u32(0);  // Unicode language and count
    out.u32(0);
    out.u16(0);  // ScriptCode code and count
    out.u8(0);
    out.zeros(67);
    entry(0, start, out.size() - start);
    out.align();

    start = out.size();
    out.signature("text");
    out.u32(0);
    for (char c : copyright)
        out.u8(static_cast<unsigned char>(c));
    out.u8(0);
    entry(1, start, out.size() - start);
    out.align();

    int index = 2;
    // This order has to match tags[2] to tags[5], white point first.
    for (const XYZ& value : {d50, red, green, blue}) {
        start = out.size();
        out.signature("XYZ ");
        out.u32(0);
        out.s15Fixed16(value.x);
        out.s15Fixed16(value.y);
        out.s15Fixed16(value.z);
        entry(index++, start, out.size() - start);
    }

    start = out.size();
    const unsigned points = 1024;
    out.signature("curv");
    out.u32(0);
    out.u32(points);
    for (unsigned i = 0; i < points; ++i) {
        const double v = static_cast<double>(i) / (points - 1);
        // Indexes up to 41 take the straight segment (41/1023 is about 0.0401); the last, 1023,
        // gives 65535.
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        out.u16(static_cast<unsigned>(std::lround(linear * 65535.0)));
    }
    for (int curve = 6; curve < 9; ++curve)
        entry(curve, start, out.size() - start);
    out.align();

    out.putU32(0, static_cast<std::uint32_t>(out.size()));
    return out.take();
}

}  // namespace

const std::vector<unsigned char>& SRGBProfile() {
    // A function-local static is built once even when several threads make the first call.
    static const std::vector<unsigned char> profile = Make();
    return profile;
}
