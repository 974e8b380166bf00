/*
 * Keeps two process-wide fonts behind one mutex; the static getters and setters pass a member
 * pointer to Read or Write, which copy a whole font under the lock.
 */
#include "rastro/drawing/QNFont.h"

#include <mutex>

namespace {

struct ProcessFonts {
    std::mutex lock;
    QNFont annotation{"Arial", 16, 600};
    QNFont spineLabel{"Arial", 23, 400};
};

ProcessFonts& Fonts() {
    // Built on the first call, so even another file's static initialiser finds the fonts ready.
    static ProcessFonts fonts;
    return fonts;
}

QNFont Read(QNFont ProcessFonts::*which) {
    ProcessFonts& fonts = Fonts();
    std::lock_guard<std::mutex> hold(fonts.lock);
    // The caller's copy is made before the guard is destroyed, so no reference to the shared font
    // leaves the lock.
    return fonts.*which;
}

void Write(QNFont ProcessFonts::*which, const QNFont& font) {
    ProcessFonts& fonts = Fonts();
    std::lock_guard<std::mutex> hold(fonts.lock);
    fonts.*which = font;
}

} // namespace

QNFont::QNFont() : itsFaceName("Arial"), itsSize(16), itsWeight(400) {}

QNFont::QNFont(const RWCString& theFaceName, int theSize, int theWeight)
    : itsFaceName(theFaceName), itsSize(theSize), itsWeight(theWeight) {}

QNFont QNFont::getAnnotationFont() { return Read(&ProcessFonts::annotation); }

void QNFont::setAnnotationFont(const QNFont& theFont) { Write(&ProcessFonts::annotation, theFont); }

QNFont QNFont::getSpineLabelFont() { return Read(&ProcessFonts::spineLabel); }

void QNFont::setSpineLabelFont(const QNFont& theFont) { Write(&ProcessFonts::spineLabel, theFont); }
