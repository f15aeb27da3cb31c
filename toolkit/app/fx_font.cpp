/*
 * Holds a font description that can be read, changed or streamed, and turns it into a
 * graphics-layer font in create(), after which setFontDesc is fatal. Height, ascent and text width
 * come from that font through the handle xid_, which create(), detach() and destroy() set and
 * clear. fxtruncateText builds on these widths, measuring prefixes of a text to find the cut. It
 * needs a created font: while widths are 0, any text seems to fit a width that is not negative.
 */
#include "toolkit/app/fx_font.h"

#include <memory>

#include "toolkit/app/fx_app.h"
#include "toolkit/core/fx_error.h"
#include "toolkit/core/fx_native_string.h"
#include "toolkit/stream/fx_stream.h"

FXIMPLEMENT_ABSTRACT(FXFont, FXId, nullptr, 0)
FXIMPLEMENT_ABSTRACT(FXFontDevice, FXFont, nullptr, 0)

FXFontDevice::FXFontDevice(FXApp* app, const FXString& face) : FXFont(app), face_(face) {}

// Takes whole points, so 12 is stored as 120; the other constructor, setFontDesc and load expect
// tenths already.
FXFontDevice::FXFontDevice(FXApp* app, const FXString& face, int32_t size, int32_t weight,
                           int32_t slant, int32_t encoding, int32_t setwidth, uint32_t flags)
    : FXFont(app),
      face_(face),
      size_(size * 10),
      weight_(weight),
      slant_(slant),
      encoding_(encoding),
      setwidth_(setwidth),
      flags_(flags & ~0x100u) {}

FXFontDevice::FXFontDevice(FXApp* app, const FXFontDesc& desc)
    : FXFont(app),
      face_(desc.faceName()),
      size_(desc.size),
      weight_(desc.weight),
      slant_(desc.slant),
      encoding_(desc.encoding),
      setwidth_(desc.setwidth),
      flags_(desc.flags) {}

FXFontDevice::~FXFontDevice() {
    destroy();
}

// load reads the values back in this same order, so a change here must be made there too.
void FXFontDevice::save(FXStream& store) const {
    FXId::save(store);
    store << face_;
    store << size_ << weight_ << slant_ << encoding_ << setwidth_ << flags_;
}

void FXFontDevice::load(FXStream& store) {
    FXId::load(store);
    face_.clear();
    store >> face_;
    store >> size_ >> weight_ >> slant_ >> encoding_ >> setwidth_ >> flags_;
}

void FXFontDevice::create() {
    // A second create() would overwrite the handle and lose the font it owns.
    if (xid_ != nullptr) {
        return;
    }
    const FXVisual* visual = app_ != nullptr ? app_->getDefaultVisual() : nullptr;
    // Antialiasing needs more than 16 colours, so depth 4 goes without it, as does a font with no
    // application or visual.
    const bool antialias = visual != nullptr && visual->getDepth() > 4;
    FXNativeString face(face_);
    // release() passes ownership to the handle, which destroy() later deletes. Slant, encoding and
    // set width are not part of the request, so they do not affect the font made.
    keepHandle(
        GrCreateFont(face.text(), size_, (flags_ & 1) != 0, weight_, antialias, true).release(),
        "font");
}

void FXFontDevice::detach() {
    xid_ = nullptr;
}

void FXFontDevice::destroy() {
    // font() reads the handle, so the delete comes before the clearing. Clearing it makes a
    // repeated call harmless, including the one from the destructor.
    delete font();
    xid_ = nullptr;
}

void FXFontDevice::getFontDesc(FXFontDesc& desc) const {
    desc.setFace(face_);
    desc.size = size_;
    desc.weight = weight_;
    desc.slant = slant_;
    desc.encoding = encoding_;
    desc.setwidth = setwidth_;
    desc.flags = flags_;
}

void FXFontDevice::setFontDesc(const FXFontDesc& desc) {
    // The existing font would not follow the new values; call destroy() first and create()
    // afterwards.
    if (xid_ != nullptr) {
        fxerror("%s::setFontDesc: trying to change font after creation.\n", getClassName());
    }
    face_ = desc.faceName();
    size_ = desc.size;
    weight_ = desc.weight;
    slant_ = desc.slant;
    encoding_ = desc.encoding;
    setwidth_ = desc.setwidth;
    flags_ = desc.flags;
}

// The bitmap fonts carry no data for these; asking for them is a programming error.
bool FXFontDevice::isFontMono() const {
    fxerror("FXFontDevice::isFontMono called!\n");
}
bool FXFontDevice::hasChar(int32_t) const {
    fxerror("FXFontDevice::hasChar called!\n");
}
int32_t FXFontDevice::getMinChar() const {
    fxerror("FXFontDevice::getMinChar called!\n");
}
int32_t FXFontDevice::getMaxChar() const {
    fxerror("FXFontDevice::getMaxChar called!\n");
}
int32_t FXFontDevice::leftBearing(int32_t) const {
    fxerror("FXFontDevice::leftBearing called!\n");
}
int32_t FXFontDevice::rightBearing(int32_t) const {
    fxerror("FXFontDevice::rightBearing called!\n");
}
int32_t FXFontDevice::getFontWidth() const {
    fxerror("FXFontDevice::getFontWidth called!\n");
}
int32_t FXFontDevice::getFontDescent() const {
    fxerror("FXFontDevice::getFontDescent called!\n");
}
int32_t FXFontDevice::getFontLeading() const {
    fxerror("FXFontDevice::getFontLeading called!\n");
}
int32_t FXFontDevice::getFontSpacing() const {
    fxerror("FXFontDevice::getFontSpacing called!\n");
}
int32_t FXFontDevice::getTextHeight(const char16_t*, uint32_t) const {
    fxerror("FXFontDevice::getTextHeight called!\n");
}

int32_t FXFontDevice::getFontHeight() const {
    return font() != nullptr ? font()->height() : 1;
}

int32_t FXFontDevice::getFontAscent() const {
    return font() != nullptr ? font()->ascent() : 1;
}

int32_t FXFontDevice::getTextWidth(const char16_t* text, uint32_t count) const {
    return font() != nullptr ? font()->textWidth16(text, static_cast<int32_t>(count)) : 0;
}

FXString fxtruncateText(const FXString& text, const FXFont* font, int32_t& width, bool ellipsis,
                        bool* truncated) {
    static const FXString kDots(u"...");
    const int32_t whole = font->getTextWidth(text);
    if (truncated != nullptr) {
        *truncated = false;
    }
    if (whole <= width) {
        width = whole;
        return text;
    }
    if (truncated != nullptr) {
        *truncated = true;
    }
    // Nothing to keep of an empty text, however narrow the room.
    if (text.empty()) {
        width = 0;
        return text;
    }
    const int32_t dots = font->getTextWidth(kDots);
    // Room can go negative: width 3 less 30 for the dots is -27. No prefix passes then, and the
    // one unit that low starts from is kept.
    int32_t room = ellipsis ? width - dots : width;
    const char16_t* units = text.text();
    int32_t low = 1;
    int32_t high = text.length();
    int32_t kept = font->getTextWidth(units, 1);
    while (high > low) {
        // Rounding up keeps the search moving: with low 3 and high 4 it tries 4, while rounding
        // down would try 3 again without end.
        const int32_t middle = (low + high + 1) / 2;
        const int32_t w = font->getTextWidth(units, static_cast<uint32_t>(middle));
        if (w < room) {
            low = middle;
            kept = w;
        } else {
            high = middle - 1;
        }
    }
    int32_t length = low;
    // With 10-pixel units, "ab  cd" in 35 is first cut after "ab ", with a blank next. Stepping
    // back leaves "ab", measured again as 20 because the old width included the blank.
    if (length < text.length() && units[length] == u' ') {
        while (length > 1 && units[length - 1] == u' ') {
            --length;
        }
        kept = font->getTextWidth(units, static_cast<uint32_t>(length));
    }
    FXString result = text.left(length);
    width = kept;
    if (ellipsis) {
        width += dots;
        result += kDots;
    }
    return result;
}
