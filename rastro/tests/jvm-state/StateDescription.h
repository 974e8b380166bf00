/*
 * Turns a presentation state into lines of text, so that two states can be compared as plain
 * strings. The state description joins fixed lines for the display fields with one line for each
 * annotation. Both overlay texts and the annotations of the collections go through the same
 * annotation formatter, which recognises the kind by dynamic cast. The functions are static and
 * keep nothing between calls. Their output is an exact format: a changed word, space or order
 * changes what expected descriptions must contain.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "rastro/drawing/QNAnnotation.h"
#include "rastro/drawing/QNAnnotationCollection.h"
#include "rastro/drawing/QNCADMarkingSummaryOverlay.h"
#include "rastro/drawing/QNDICOMOverlay.h"
#include "rastro/drawing/QNEllipse.h"
#include "rastro/drawing/QNIcon.h"
#include "rastro/drawing/QNLine.h"
#include "rastro/drawing/QNMGViewCodeOverlay.h"
#include "rastro/drawing/QNPoint.h"
#include "rastro/drawing/QNRectangle.h"
#include "rastro/drawing/QNText.h"
#include "rastro/glass/QNBinocular.h"
#include "rastro/glass/QNHotlight.h"
#include "rastro/glass/QNMagnifyGlass.h"
#include "rastro/presentation/QNPresentationState.h"

// A presentation state, and its annotations one per line, as text that a test compares with what it expects
// (a committed golden description, or the lines of one reader). Colours are COLORREF values in hexadecimal.
class StateDescription {
public:
    // The values pass through C varargs, so they must be plain types that fit the pattern: a bool
    // arrives as an int and prints with %d, while a std::string has to be joined outside. A result
    // longer than 511 characters is cut there.
    template <class... Values> static std::string format(const char* pattern, Values... values) {
        char line[512];
        std::snprintf(line, sizeof line, pattern, values...);
        return line;
    }

    // Quoted; a line feed as \n and other bytes outside printable ASCII as \xNN.
    static std::string text(const RWCString& value) {
        // The loop runs to length() and not to the first NUL, so a NUL inside the text appears as
        // \x00.
        std::string quoted = "\"";
        for (std::size_t i = 0; i < value.length(); ++i) {
            // Without the unsigned type a byte above 0x7F could be negative, which would pass the
            // c < 0x20 test and print sign-extended. The byte 0xC3 gives \xC3.
            const unsigned char c = static_cast<unsigned char>(value.data()[i]);
            if (c == '\n')
                quoted += "\\n";
            else if (c < 0x20 || c >= 0x7F)
                quoted += format("\\x%02X", c);
            else
                quoted += static_cast<char>(c);
        }
        return quoted + "\"";
    }

    // kind, coordinates, colour, style, thickness and the kind's own flags.
    static std::string annotation(const QNAnnotation* a) {
        // The annotation must not be null, as it is read before any cast. COLORREF keeps red in
        // its lowest byte, so pure red prints as 0000FF.
        std::string common = format("colour %06X style %d thickness %d", a->getColor(), a->getStyle(),
                                    a->getThickness());
        // The casts are tried in order and the first that fits decides the line. The quoted text
        // is joined outside format, so the 511-character limit does not cut it. A style class of 0
        // adds nothing to the line.
        if (const auto* t = dynamic_cast<const QNText*>(a)) {
            int l, tp, r, b;
            t->getBoundingBox(l, tp, r, b);
            return "text " + text(t->getText()) + format(" box (%d,%d,%d,%d) ", l, tp, r, b) + common +
                   (t->isOpaqueBackground() ? " opaque" : "") +
                   (t->getStyleClass() ? format(" class %d", t->getStyleClass()) : "");
        }
        if (const auto* line = dynamic_cast<const QNLine*>(a)) {
            return format("line (%d,%d)-(%d,%d) ", line->getStartX(), line->getStartY(), line->getEndX(),
                          line->getEndY()) +
                   common + (line->getShowEndMarkers() ? " ends" : "") + (line->getShowEndMarker() ? " end" : "") +
                   (line->getShowArrow() ? format(" arrow %d", line->getArrowSize()) : "");
        }
        if (const auto* e = dynamic_cast<const QNEllipse*>(a)) {
            int x1, y1, x2, y2;
            e->getCoordinates(x1, y1, x2, y2);
            return format("ellipse (%d,%d)-(%d,%d) ", x1, y1, x2, y2) + common;
        }
        if (const auto* p = dynamic_cast<const QNPoint*>(a))
            return format("point (%d,%d) shape %d size %d ", p->getX(), p->getY(), p->getShape(), p->getSize()) +
                   common;
        if (const auto* r = dynamic_cast<const QNRectangle*>(a))
            return format("rectangle (%d,%d,%d,%d) ", r->getLeft(), r->getTop(), r->getRight(), r->getBottom()) +
                   common;
        // An icon's line leaves out the common part, so its colour, style and thickness take no
        // part in a comparison.
        if (const auto* i = dynamic_cast<const QNIcon*>(a))
            return format("icon (%d,%d) %dx%d%s%s", i->getX(), i->getY(), i->getWidth(), i->getHeight(),
                          i->getBitmap() ? " bitmap" : "", i->isShared() ? " shared" : "");
        // A kind that none of the casts recognises is still described, by the common fields alone.
        return "annotation " + common;
    }

    static std::vector<std::string> annotations(const QNAnnotationCollection* collection) {
        std::vector<std::string> lines;
        // A null collection gives no lines, the same as an empty one.
        for (int i = 0; collection && i < collection->getCount(); ++i)
            lines.push_back(annotation(collection->annotationAt(i)));
        return lines;
    }

    // Every field of the state, its overlays and glasses, then its collections in order.
    static std::string state(const QNPresentationState& s) {
        std::string out;
        // Each entry ends with a line feed. Texts written through text() have theirs escaped, so
        // they cannot split an entry in two.
        auto add = [&](const std::string& line) { out += line + "\n"; };
        // Two decimals are kept, so zoom factors of 1.001 and 1.004 both read 1.00.
        add(format("display zoom %.2f pan (%d,%d) rotation %d flip %d sharpen %d", s.getZoomFactor(), s.getPanX(),
                   s.getPanY(), s.getRotation(), s.isHorizontalFlip(), s.getSharpenLevel()));
        add(format("window %.2f centre %.2f voi %d invert %d auto-invert %d window-instead-of-voi %d colour-window %d",
                   s.getWindowWidth(), s.getWindowCenter(), s.getVOILUTIndex(), s.isInvert(), s.isAutoInvert(),
                   s.isWindowLevelInsteadOfVOILUT(), s.isColorWindowLevelApplied()));
        add(format("shown annotations %d cross-reference %d us-regions %d cad %d cad-summary %d text-overlay %d "
                   "overlay-planes %d",
                   s.isAnnotationsShown(), s.isCrossReferenceLinesShown(), s.isUSRegionsShown(), s.isCADMarkingsShown(),
                   s.isCADMarkingSummaryShown(), s.isDICOMTextOverlayShown(), s.isOverlayPlanesBurntIn()));
        // The interpolation is read from a static function and not from s, so a test has to set it
        // before comparing descriptions.
        add(format("interpolation %d without-overlay-interface %d", QNPresentationState::getImageResamplingInterpolation(),
                   s.isReadWithoutOverlayInterface()));
        add("texts auto-invert " + text(s.getAutoInvertText()) + " status " + text(s.getStatusText()) + " second " +
            text(s.getSecondStatusText()) + " lossy " + text(s.getLossyCompressionText()));
        // The first three entries and the last are read, so a palette needs at least three entries
        // here. A change between them shows only if it alters the count.
        if (s.getPalette())
            add(format("palette %d values: %u %u %u ... %u", s.getPaletteCount(), s.getPalette()[0], s.getPalette()[1],
                       s.getPalette()[2], s.getPalette()[s.getPaletteCount() - 1]));
        else
            add("palette none");
        // Only the presence of the item is written, not its contents.
        add(format("presentation LUT item %s", s.getPresentationLUTItem() ? "set" : "none"));

        // This overlay and the two below are used without a null test, so the state must supply
        // them. The magnifier, binocular and hotlight are optional and leave no line when absent.
        const QNDICOMOverlay* overlay = s.getDICOMOverlay();
        QNDICOMOverlay::DisplaySettings settings = overlay->getDisplaySettings();
        add("text overlay font " + text(overlay->getFontName()) +
            format(" size %d style %d coloured %d", overlay->getFontSize(), overlay->getFontStyle(),
                   overlay->hasColoredText()));
        // The settings follow one another without labels, values first and then flags, so a
        // setting is known only by its position in the line.
        std::string values = "text overlay settings";
        for (int v : settings.values)
            values += format(" %d", v);
        for (bool f : settings.flags)
            values += format(" %d", f ? 1 : 0);
        add(values);
        // Areas are numbered from 0 here, while the collections below are numbered from 1.
        for (int area = 0; area < QNDICOMOverlay::kAreaCount; ++area)
            for (int i = 0; i < overlay->getTextCount(area); ++i)
                add(format("text overlay area %d: ", area) + annotation(overlay->getText(area, i)));

        const QNMGViewCodeOverlay* viewCode = s.getViewCodeOverlay();
        add(format("view code present %d corner %d ", viewCode->isPresent(), viewCode->getPosition()) +
            (viewCode->getViewCode() ? text(viewCode->getViewCode()->getText()) : "none"));
        const QNCADMarkingSummaryOverlay* summary = s.getCADMarkingSummaryOverlay();
        add("cad summary font " + text(summary->getFontName()) +
            format(" size %d weight %d position %d", summary->getFontSize(), summary->getFontWeight(),
                   summary->getPosition()));
        for (int i = 0; i < summary->getTextLineCount(); ++i)
            add("cad summary line " + text(summary->getTextLine(i)->getText()));

        if (const QNMagnifyGlass* m = s.getMagnifyGlass())
            add("magnifier " + std::string(m->toString().data()));
        if (const QNBinocular* b = s.getBinocular())
            add(format("binocular shape %d area (%d,%d,%d,%d)", b->getMaskShape(), b->getMaskArea().left,
                       b->getMaskArea().top, b->getMaskArea().right, b->getMaskArea().bottom));
        if (const QNHotlight* h = s.getHotlight())
            add(format("hotlight shape %d area (%d,%d,%d,%d) image (%d,%d,%d,%d) window %d level %d",
                       h->getMaskShape(), h->getMaskArea().left, h->getMaskArea().top, h->getMaskArea().right,
                       h->getMaskArea().bottom, h->getImageArea().left, h->getImageArea().top,
                       h->getImageArea().right, h->getImageArea().bottom, h->getWindow(), h->getLevel()));
        // This is the state's own answer, written beside the counts below so that a disagreement
        // between them is visible.
        add(format("has annotations %d", s.hasAnnotations()));
        for (int c = 0; c < QNPresentationState::kCollectionCount; ++c) {
            const QNAnnotationCollection* collection = s.getAnnotationCollection(c);
            // The collection's count is asked for before annotations() can test for null, so every
            // index must give a collection. An empty first one reads "collection 1: 0".
            add(format("collection %d: %d", c + 1, collection->getCount()));
            for (const std::string& line : annotations(collection))
                add("  " + line);
        }
        return out;
    }
};
