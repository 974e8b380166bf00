// The lossy-compression attributes of an image: the compression ratio an object records or implies, and
// keeping Lossy Image Compression, its ratio and method, Image Type, Derivation Description and the
// Source Image Sequence consistent when an image is compressed for sending or was decompressed on receipt.

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tagcore/datamodel/DICOMDataObject.h"
#include "tagcore/datamodel/MVRFactory.h"
#include "tagcore/datamodel/SequenceVR.h"
#include "tagcore/dictionary/TransferSyntaxType.h"
#include "tagcore/dictionary/UID.h"

namespace {

const char* const kCreator = "QUORIN0";

// Holds the object's lock for a scope.
class ObjectLock {
public:
    // The functions below return from many places and may throw; the destructor releases the lock
    // on each of those paths. The object must outlive this holder, which keeps only a reference.
    explicit ObjectLock(const DICOMObject& object) : itsObject(object) { itsObject.Lock(); }
    ~ObjectLock() { itsObject.Unlock(); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    const DICOMObject& itsObject;
};

std::string Strip(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The element's value as text without the blanks around it; empty when the element is absent.
std::string Text(const DICOMObject& object, unsigned short group, unsigned short element, bool& present) {
    RWCString value;
    present = object.GetString(group, element, value) != 0;
    // DICOM pads text values to an even length, so a stored "1 " has to compare equal to "1".
    return present ? Strip(value.std()) : std::string();
}

std::string Text(const DICOMObject& object, unsigned short group, unsigned short element) {
    bool present;
    return Text(object, group, element, present);
}

bool IsLossy(const std::string& flag) { return flag == "01" || flag == "1"; }

// Cuts a multi-valued text at its backslashes and keeps empty values: "A\\B" gives "A", "" and
// "B". Empty text gives one empty value, not an empty list.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> values;
    size_t start = 0;
    for (;;) {
        size_t at = text.find('\\', start);
        values.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return values;
        start = at + 1;
    }
}

// A positive number of digits and at most one full stop, scanned as a floating-point number; -1 otherwise.
double ParsePositive(const std::string& text) {
    // The character test comes first because sscanf would also accept signs, exponents and words
    // such as "inf". "1e3" and "-2" are refused here, "0" and "." by the scan below.
    if (text.empty() || text.find_first_not_of(".0123456789") != std::string::npos)
        return -1;
    long double value = 0;
    if (std::sscanf(text.c_str(), "%Lf", &value) != 1 || !(value > 0))
        return -1;
    return static_cast<double>(value);
}

// The ratio given by Lossy Image Compression Ratio: the product of its values, or -1.
double RatioFromRatioElement(const std::string& text) {
    // Successive compressions multiply: "10\2.5" gives 25. One bad value spoils the whole, so
    // "10\" gives -1 because its second value is empty.
    std::vector<std::string> values = Split(text);
    for (const std::string& v : values) {
        // The scan in ParsePositive would stop at a second full stop and read "1.2.3" as 1.2, so
        // such values are refused beforehand.
        if (std::count(v.begin(), v.end(), '.') > 1)
            return -1;
    }
    double product = 1;
    for (const std::string& v : values) {
        double parsed = ParsePositive(v);
        if (parsed < 0)
            return -1;
        product *= parsed;
    }
    return product >= 1 ? product : -1;
}

// The ratio written into a Derivation Description as "<number>:1", or -1.
double RatioFromDerivationDescription(const std::string& text) {
    // Only the first ":1" is looked at. "LOSSY JPEG COMPRESSION 10:1" gives 10 and "(12.5:1)"
    // gives 12.5, while "8:12" is refused because a digit follows the match.
    size_t n = text.find(":1");
    if (n == std::string::npos)
        return -1;
    char opener = ' ';
    // What follows the ratio decides which character must stand before the number: a closing
    // bracket asks for its own opening one, a blank or the end of the text asks for a blank.
    if (n + 2 < text.size()) {
        char after = text[n + 2];
        if (std::isdigit(static_cast<unsigned char>(after)))
            return -1;
        switch (after) {
        case ' ': opener = ' '; break;
        case ')': opener = '('; break;
        case ']': opener = '['; break;
        case '}': opener = '{'; break;
        default: return -1;
        }
    }
    size_t begin = n;
    bool stop = false;
    while (begin > 0) {
        char c = text[begin - 1];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            --begin;
        } else if (c == '.' && !stop) {
            stop = true;
            --begin;
        } else {
            // The number must follow its opener; with a blank as opener any character that starts the text
            // is taken as the boundary.
            bool accepted = c == opener || (opener == ' ' && begin - 1 == 0);
            if (!accepted)
                return -1;
            break;
        }
    }
    // When no digit precedes ":1" the piece is empty, which ParsePositive turns into -1.
    return ParsePositive(text.substr(begin, n - begin));
}

// The backslash is part of the match, so an Image Type of just "DERIVED", with no second value,
// does not count.
bool BeginsWithDerivedAnyCase(const std::string& imageType) {
    if (imageType.size() < 8)
        return false;
    static const char derived[] = "DERIVED\\";
    for (size_t i = 0; i < 8; ++i)
        if (std::toupper(static_cast<unsigned char>(imageType[i])) != derived[i])
            return false;
    return true;
}

void ReplaceString(DICOMDataObject& object, unsigned short group, unsigned short element, const std::string& value) {
    MVRFactory<VR> factory(object);
    object.ReplaceVR(factory.GetVR(group, element, RWCString(value), ' '));
}

} // namespace

// Tries its sources in order of trust: the recorded ratio element, then the Derivation Description
// for a target that is not lossy, or the compressed size for one that is. An image not already
// flagged as lossy gives -1 at once, so the flag has to be set before this is called.
int DICOMDataObject::GetLossyImageCompressionRatio(const TransferSyntaxType& target, unsigned int end,
                                                   unsigned int start) const {
    ObjectLock hold(*this);
    if (!IsLossy(Text(*this, 0x0028, 0x2110)))
        return -1;

    double ratio = -1;
    bool present = false;
    std::string recorded = Text(*this, 0x0028, 0x2112, present);
    if (present)
        ratio = RatioFromRatioElement(recorded);

    const bool lossyTarget = target.IsCompressed() && !target.IsLosslessCompressed();
    if (ratio < 0 && !lossyTarget) {
        if (BeginsWithDerivedAnyCase(Text(*this, 0x0008, 0x0008)))
            ratio = RatioFromDerivationDescription(Text(*this, 0x0008, 0x2111));
    }

    if (ratio < 1 && lossyTarget && end != 0 && start != 0 && end > start) {
        // The size of the uncompressed image over the compressed bytes, in 64 bits: a compressed size of 0
        // or a start beyond the end gives no ratio.
        bool framesPresent = false;
        // A missing Number of Frames means one frame. Text that is not a number becomes 0, which
        // the test below turns into "no ratio".
        std::string framesText = Text(*this, 0x0028, 0x0008, framesPresent);
        long long frames = framesPresent ? std::atoll(framesText.c_str()) : 1;
        unsigned short rows = 0, columns = 0, samples = 0, bits = 0;
        if (frames > 0 && GetUINT16(0x0028, 0x0010, rows) && GetUINT16(0x0028, 0x0011, columns) &&
            GetUINT16(0x0028, 0x0002, samples) && GetUINT16(0x0028, 0x0100, bits) && rows && columns && samples &&
            bits) {
            // The leading cast makes the whole product floating point, so large multi-frame images
            // cannot overflow an integer. One frame of 512 x 512 with 1 sample of 16 bits is
            // 4194304 bits; 65536 compressed bytes are 524288 bits, so the ratio is 8.
            double uncompressedBits = static_cast<double>(frames) * rows * columns * samples * bits;
            ratio = uncompressedBits / (static_cast<double>(end - start) * 8.0);
        }
    }

    if (!(ratio >= 1))
        return -1;
    // Rounds halves upwards, 7.5 to 8, and caps the result, since converting a double beyond the
    // int range is undefined.
    double rounded = std::floor(ratio + 0.5);
    return rounded >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rounded);
}

// Fills in what is missing and keeps what is there: method, description and ratio are written only
// when empty, so the record of an earlier compression survives. The flag is the exception and is
// normalised to "01". A ratio below 1 means unknown.
void DICOMDataObject::UpdateOutgoingLossyCompressionRelatedAttributes(const TransferSyntaxType& target, int ratio,
                                                                      bool applyVersionRule) {
    ObjectLock hold(*this);
    const std::string flag = Text(*this, 0x0028, 0x2110);
    // An image that was lossy before stays marked as lossy even when the target itself is lossless
    // or uncompressed.
    if ((target.IsCompressed() && !target.IsLosslessCompressed()) || IsLossy(flag)) {
        if (flag != "01")
            ReplaceString(*this, 0x0028, 0x2110, "01");

        std::string method;
        std::string name;
        const std::string targetMethod = target.GetLossyImageCompressionMethod().std();
        if (targetMethod == "ISO_10918_1") {
            method = "ISO_10918_1";
            name = "JPEG ";
        } else if (targetMethod == "ISO_15444_1") {
            method = "ISO_15444_1";
            name = "JPEG 2000 ";
        }
        if (!method.empty() && Text(*this, 0x0028, 0x2114).empty())
            ReplaceString(*this, 0x0028, 0x2114, method);

        RWCString imageType;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Unlike BeginsWithDerivedAnyCase it is case-sensitive.
        if (GetString(0x0008, 0x0008, imageType) && imageType.std().rfind("DERIVED\\", 0) == 0 &&
            Text(*this, 0x0008, 0x2111).empty()) {
            std::string description = "LOSSY " + name + "COMPRESSION " +
                                      (ratio < 1 ? std::string("UNKNOWN RATIO") : std::to_string(ratio) + ":1");
            ReplaceString(*this, 0x0008, 0x2111, description);
        }

        // An unknown ratio leaves the element absent; only the description spells it out as
        // unknown.
        if (Text(*this, 0x0028, 0x2112).empty() && ratio > 0)
            ReplaceString(*this, 0x0028, 0x2112, std::to_string(ratio));
    }

    if (applyVersionRule) {
        unsigned short version = 0;
        // A missing version number counts as an old one, like version 1. This step stands outside
        // the lossy branch and depends only on the version and the target syntax.
        bool known = GetUINT16(RWCString(kCreator), RWCString("QUORINDemoFileVersion"), version) != 0;
        if ((!known || version <= 1) && target.GetUID() == TransferSyntaxType::TSJPEG50UID)
            ReplaceString(*this, 0x0028, 0x0004, "YBR_FULL_422");
    }
}

// Records the loss that decompression would otherwise hide, since the pixel data no longer shows
// it. Image Type and Derivation Description are overwritten here, unlike in the outgoing update.
void DICOMDataObject::UpdateIncomingLossyCompressionRelatedAttributes(const TransferSyntaxType& source,
                                                                      bool decompressed, int ratio) {
    ObjectLock hold(*this);
    // The object still matches its source syntax, or lost nothing in it, so the outgoing rules
    // fit. That call takes the lock again, so the lock must be re-entrant.
    if (!decompressed || source.IsLosslessCompressed()) {
        UpdateOutgoingLossyCompressionRelatedAttributes(source, ratio, false);
        return;
    }
    // A recorded method means the attributes were already filled in; going on would add a second
    // note to Image Type and a second source item.
    if (!Text(*this, 0x0028, 0x2114).empty())
        return;

    RWCString imageTypeValue;
    bool hasImageType = GetString(0x0008, 0x0008, imageTypeValue) != 0;
    std::vector<std::string> values;
    if (hasImageType && imageTypeValue.length())
        values = Split(imageTypeValue.std());
    std::string imageType;
    // The first value becomes DERIVED and the others are kept. With fewer than two values there is
    // nothing to keep, and PRIMARY fills the second place.
    if (values.size() >= 2) {
        imageType = "DERIVED";
        for (size_t i = 1; i < values.size(); ++i)
            imageType += "\\" + values[i];
    } else {
        imageType = "DERIVED\\PRIMARY";
    }
    const bool threeOrMore = values.size() >= 3;

    std::string method, name, shortName;
    const std::string sourceMethod = source.GetLossyImageCompressionMethod().std();
    if (sourceMethod == "ISO_15444_1") {
        method = "ISO_15444_1";
        name = "JPEG 2000 ";
        shortName = "JP2K ";
    } else if (sourceMethod == "ISO_10918_1") {
        method = "ISO_10918_1";
        name = "JPEG ";
        shortName = "JPEG ";
    }
    if (!method.empty())
        ReplaceString(*this, 0x0028, 0x2114, method);

    const std::string note = shortName + "LOSSY" + (ratio < 1 ? std::string(" ?:1") : " " + std::to_string(ratio) + ":1");
    const std::string ratioText = ratio < 1 ? std::string("UNKNOWN RATIO") : std::to_string(ratio) + ":1";
    // The note goes no earlier than the fourth value, so a shorter type gets an empty third one.
    // For JPEG at ratio 10, "ORIGINAL\PRIMARY" becomes "DERIVED\PRIMARY\\JPEG LOSSY 10:1", and
    // "ORIGINAL\PRIMARY\AXIAL" becomes "DERIVED\PRIMARY\AXIAL\JPEG LOSSY 10:1".
    ReplaceString(*this, 0x0008, 0x0008, imageType + (threeOrMore ? "" : "\\") + "\\" + note);
    ReplaceString(*this, 0x0008, 0x2111, "LOSSY " + name + "COMPRESSION " + ratioText + " (QUORIN)");

    // The image it came from, in the Source Image Sequence.
    RWCString sopClass, sopInstance;
    bool hasClass = GetString(0x0008, 0x0016, sopClass) != 0 && sopClass.length();
    // The original instance UID kept in the private element wins over the object's current one,
    // which serves only as a fallback.
    if (!(GetString(RWCString(kCreator), RWCString("OrigSOPInstUID"), sopInstance) && sopInstance.length()))
        GetString(0x0008, 0x0018, sopInstance);
    if (!hasClass || !sopInstance.length())
        return;

    MVRFactory<VR> factory(*this);
    // The item takes the byte order of this object, as its elements become part of it.
    auto item = std::make_unique<DICOMDataObject>(GetEndian());
    {
        MVRFactory<VR> itemFactory(*item);
        item->Push(itemFactory.GetVR(0x0008, 0x0016, UID(sopClass)));
        item->Push(itemFactory.GetVR(0x0008, 0x0018, UID(sopInstance)));
    }
    // An existing sequence is extended, so sources recorded earlier stay listed.
    VR* existing = GetVR(0x0008, 0x2112);
    if (existing && existing->GetAsSequenceVR()) {
        existing->GetAsSequenceVR()->AddSequenceItem(item.release());
        return;
    }
    // Whatever holds this tag now is not a sequence; it is taken out and freed before a new
    // sequence goes in. Deleting null is harmless when the tag was absent.
    delete RemoveVR(0x0008, 0x2112);
    std::unique_ptr<SequenceVR> sequence(factory.GetSequenceVR(0x0008, 0x2112));
    sequence->AddSequenceItem(item.release());
    Push(sequence.release());
}
