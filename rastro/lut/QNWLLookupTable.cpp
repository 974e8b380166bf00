/*
 * Supplies the table that turns stored values into grey levels for a linear window, building it
 * when neither the node in use nor the shared cache has it. get copies the parameters into
 * members, forms a key from them and looks first at the current node, then in the cache, and at
 * last calls createLookUpTable. The result is a node holding values, levels and display table,
 * which useNode adopts after giving the former one back. The pointers handed out belong to that
 * node and last until the table moves to another node or is destroyed.
 */
#include "rastro/lut/QNWLLookupTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "rastro/base/QNException.h"
#include "rastro/base/QNFormat.h"
#include "rastro/lut/QNDisplayTable.h"
#include "rastro/lut/QNLUTCache.h"
#include "rastro/lut/QNLUTNode.h"
#include "rastro/lut/QNStepGuard.h"
#include "rastro/presentation/QNPresentationState.h"

namespace {

// Window ends far outside any stored range behave as the range's ends: keep them where 64-bit integers
// and single-precision products stay exact enough.
constexpr double kFarEnd = 1099511627776.0; // 2^40

// The limit is applied before the conversion because converting a double beyond the integer's
// range is undefined. Truncation is towards zero, so 864.5 gives 864 and -3.7 gives -3.
std::int64_t TruncatedEnd(double value) {
    return static_cast<std::int64_t>(std::clamp(value, -kFarEnd, kFarEnd));
}

std::int32_t Stored(double value) {
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

bool IsMonochrome1(QNCOLORMODEL model) { return model == MONOCHROME1_8 || model == MONOCHROME1_16; }

} // namespace

QNWLLookupTable::QNWLLookupTable()
    : itsWidth(1.0), itsCentre(0.0), itsSlope(1.0), itsIntercept(0.0), itsInvert(false), itsValues(nullptr),
      itsLevels(nullptr), itsSize(0), itsColorModel(static_cast<QNCOLORMODEL>(0)), itsCurrentNode(nullptr) {
    setClassName("QNWLLookupTable");
}

QNWLLookupTable::~QNWLLookupTable() {
    try {
        // The release can rethrow, and an exception leaving a destructor would end the program.
        releaseCurrentNode(false);
    } catch (...) {
        // Logged by the release; a destructor passes nothing on.
    }
}

const std::uint8_t* QNWLLookupTable::getDisplayTable() const {
    return itsCurrentNode ? itsCurrentNode->getDisplayTable() : nullptr;
}

const std::int32_t* QNWLLookupTable::get(QNImage* theSource, const QNPresentationState* thePresentationState) {
    if (!thePresentationState) {
        logWarning("get: Invalid Argument thePresentationState == NULL");
        return nullptr;
    }
    return get(theSource, thePresentationState, thePresentationState->getWindowWidth(),
               thePresentationState->getWindowCenter());
}

// A QNException is logged and answered with null. The parameter members then already describe the
// failed request, while the node in use is still the previous one.
const std::int32_t* QNWLLookupTable::get(QNImage* theSource, const QNPresentationState* thePresentationState,
                                          double theWidth, double theCentre) {
    if (!theSource) {
        logWarning("get: Invalid Argument theSource == NULL");
        return nullptr;
    }
    if (!thePresentationState) {
        logWarning("get: Invalid Argument thePresentationState == NULL");
        return nullptr;
    }
    return QNStepGuard::run(
        *this, "get: ", "getting lookup table based on window level", false,
        static_cast<const std::int32_t*>(nullptr), [&]() -> const std::int32_t* {
            const QNCOLORMODEL model = theSource->getColorModel();
            // For MONOCHROME1 the flag is the opposite of the state's, which offsets the falling
            // ramp that createLookUpTable gives this model. With the state's flag clear, both
            // monochrome models therefore come out dark at the low end.
            itsInvert = thePresentationState->isInvert() != IsMonochrome1(model);
            itsWidth = theWidth > 0.0 ? theWidth : 1.0;
            itsCentre = theCentre;
            itsSlope = thePresentationState->getRescaleSlope();
            itsIntercept = thePresentationState->getRescaleIntercept();
            itsColorModel = model;

            // Room for the longest numbers: a double printed with %f takes up to 317 characters,
            // so four of them need 1268, and the six integers and the separators fit in the rest.
            char key[1600];
            // The key must name whatever the values are calculated from. A new input to
            // createLookUpTable that is not added here would bring back a table built for other
            // settings.
            QNFormat::print(key, sizeof key, "%f#%f#%f#%f#%d#%d#%d#%d#%d#%d", itsWidth, itsCentre, itsSlope,
                            itsIntercept, itsInvert ? 1 : 0, static_cast<int>(model), theSource->isSigned() ? 1 : 0,
                            theSource->getBitsStored(), theSource->getHighBit(), theSource->getPixelPaddingValue());
            // Unchanged parameters: the node in use is this table's own until it lets it go.
            if (itsCurrentNode && std::strcmp(itsCurrentNode->getKey().data(), key) == 0)
                return itsValues;
            itsKey = key;

            QNLUTCache* cache = QNLUTCache::getInstance();
            if (cache) {
                if (QNLUTNode* found = cache->acquireWLLookupTable(itsKey)) {
                    useNode(found);
                    return itsValues;
                }
            }
            if (!createLookUpTable(theSource))
                return nullptr;
            if (!cache) {
                // The old node must go before itsOwnNode is overwritten: the assignment would
                // delete it while itsCurrentNode still pointed to it.
                releaseCurrentNode(true);
                itsOwnNode = std::move(itsBuiltNode);
                useNode(itsOwnNode.get());
                return itsValues;
            }
            // Ownership of the built node leaves this object here, and the node the cache returns
            // is the one used from now on.
            useNode(cache->addAndAcquireWLLookupTable(itsBuiltNode.release()));
            return itsValues;
        });
}

// Gives back the node held so far, if it is a different one, and then points the shortcuts at the
// new node. The node must not be null. In the case without a cache, get has already released the
// old node.
void QNWLLookupTable::useNode(QNLUTNode* theNode) {
    if (theNode != itsCurrentNode) {
        if (theNode != itsOwnNode.get())
            releaseCurrentNode(true);
        itsCurrentNode = theNode;
    }
    itsValues = theNode->getValues();
    itsLevels = theNode->getLevels();
    itsSize = theNode->getSize();
}

void QNWLLookupTable::releaseCurrentNode(bool theDeleteUnused) {
    QNLUTNode* node = itsCurrentNode;
    // The members are cleared before anything that can throw, so a failed release leaves no
    // pointer to a node that was given up.
    itsCurrentNode = nullptr;
    itsValues = nullptr;
    itsLevels = nullptr;
    itsSize = 0;
    if (!node)
        return;
    // A node built without a cache belongs to this object and is deleted here; the cache is not
    // told of it.
    if (node == itsOwnNode.get()) {
        itsOwnNode.reset();
        return;
    }
    try {
        if (QNLUTCache* cache = QNLUTCache::getInstance())
            cache->releaseWLLookupTable(node, theDeleteUnused);
    } catch (...) {
        logFatal("manageLUT: Unable to decrease the reference count.");
        throw;
    }
}

// Computes the ramp into itsBuiltNode for get to hand on. For unsigned 12-bit MONOCHROME2 data
// with slope 1, intercept -1024, width 400 and centre 40, the ramp runs from index 864 to 1263.
// Index 1063 gives 199 * 255 / 399 = 127, lower indexes give 0 and higher ones 255.
bool QNWLLookupTable::createLookUpTable(QNImage* theSource) {
    if (!theSource) {
        logWarning("createLookUpTable: Invalid Argument theSource == NULL");
        return false;
    }
    return QNStepGuard::run(*this, "createLookUpTable: ", "creating lookup table based on window level", false, false,
                            [&]() -> bool {
        // A negative slope turns the ramp over.
        const float slope = static_cast<float>(std::fabs(itsSlope));
        const bool invert = itsSlope < 0 ? !itsInvert : itsInvert;
        // The slope divides the window ends below, so zero is refused first. The guard catches
        // this and the following exceptions, logs them and answers false.
        if (slope == 0.0f)
            throw QNException("Invalid rescale slope value.");
        if (!std::isfinite(slope) || !std::isfinite(itsCentre) || !std::isfinite(itsIntercept) ||
            !std::isfinite(itsWidth))
            throw QNException("Invalid window level value.");
        const int bitsStored = theSource->getBitsStored();
        if (bitsStored < 1 || bitsStored > 16)
            throw QNException("Invalid bits stored value.");
        const QNCOLORMODEL model = theSource->getColorModel();
        // The test relies on the order of the enumerators, so adding or moving a colour model
        // changes what passes.
        if (model < MONOCHROME1_8 || model > PALETTE_COLOR)
            throw QNException("Unsupported image color format.");

        const std::int64_t width = std::max<std::int64_t>(1, TruncatedEnd(itsWidth));
        const std::int64_t size = std::int64_t{1} << bitsStored;
        // Moves stored values to table indexes: in signed 12-bit data, -2048 becomes index 0 and 0
        // becomes index 2048.
        const std::int64_t offset = theSource->isSigned() ? size / 2 : 0;
        const float centre = static_cast<float>(itsCentre - 0.5);
        const float half = static_cast<float>(static_cast<double>(width - 1) * 0.5);
        std::int64_t lo = TruncatedEnd((static_cast<double>(centre) - half - itsIntercept) / slope + 0.5 + offset);
        std::int64_t hi = TruncatedEnd((static_cast<double>(centre) + half - itsIntercept) / slope + 0.5 + offset);
        // A window of width 1 has both ends on the same index. Moving hi up by one keeps the
        // division for the scale away from zero.
        if (lo == hi)
            hi = lo + 1;

        const bool falling = IsMonochrome1(model);
        const std::int32_t below = falling ? 255 : 0, above = falling ? 0 : 255;
        const std::int64_t loClamped = std::clamp<std::int64_t>(lo, 0, size - 1);
        std::int64_t hiClamped = hi <= loClamped ? loClamped + 1 : hi;
        // One past the last ramp entry. With hi = 5000 in a table of 4096 entries, hiClamped
        // becomes 4095 and end 4096, so the ramp reaches the table's end and no entry lies above
        // it.
        std::int64_t end = hiClamped + 1;
        if (hiClamped >= size) {
            hiClamped = size - 1;
            end = size;
        }
        const float scale = static_cast<float>(255.0 / static_cast<double>(hi - lo));
        // The index where the ramp is 0. It stays at the true window end when that lies outside
        // the table, so the cut-off part still counts: a rising window from -100 to 155 has scale
        // 1 and gives 100 at index 0.
        const std::int64_t anchor = falling ? (hi >= end ? hi : hiClamped) : (lo < 0 ? lo : loClamped);

        std::unique_ptr<std::int32_t[]> values(new std::int32_t[static_cast<std::size_t>(size)]);
        std::unique_ptr<std::int32_t[]> levels(new std::int32_t[static_cast<std::size_t>(size) + 1]);
        for (std::int64_t i = 0; i < size; ++i) {
            std::int32_t v;
            if (i < loClamped || i >= end) {
                v = i < loClamped ? below : above;
                if (invert)
                    v = 255 - v;
            } else {
                const float step = scale * static_cast<float>(falling ? anchor - i : i - anchor);
                v = invert ? Stored(255.0f - step) : Stored(step);
            }
            values[static_cast<std::size_t>(i)] = v;
            levels[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(i - offset);
        }
        levels[static_cast<std::size_t>(size)] = static_cast<std::int32_t>(size - offset);

        const int padding = theSource->getPixelPaddingValue();
        if (padding != 0) {
            // The padding value is moved to its index like any other stored value. Its entry is
            // set to 0 after the ramp and the inversion, so neither changes it.
            const std::int64_t index = std::int64_t{padding} + offset;
            if (index >= 0 && index < size)
                values[static_cast<std::size_t>(index)] = 0;
            else
                logWarning("createLookUpTable: Invalid pixel padding found %d.", padding);
        }

        QNDisplayTable display;
        // A display table that cannot be prepared does not stop the build: the node is still made
        // with its values and levels.
        if (display.prepare(*theSource))
            display.fillFromLevels(values.get(), levels.get(), static_cast<int>(size));
        // The node is filed under itsKey, so get must have set the key before the build. The
        // arrays leave their local owners here.
        itsBuiltNode = std::make_unique<QNLUTNode>(itsKey, values.release(), levels.release(), static_cast<int>(size),
                                                   display.release());
        return true;
    });
}
