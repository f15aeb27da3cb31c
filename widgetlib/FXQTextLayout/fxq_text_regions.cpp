// What a page names: element ids, style classes, tooltips, and the link and anchor regions.
#include "common/xml/xml_node.h"
#include "widgetlib/FXQTextLayout/fxq_markup_values.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

// Registration and lookup both build their key here and must keep doing so. Tag "table" with class
// "X" gives "table.X"; a class for any tag has an empty tag part, as in ".X".
FXString styleKey(const FXString& tag, const FXString& className) {
    FXString key = tag;
    key.append(u'.');
    key.append(className);
    return key;
}

// Base classes are followed this deep at most: each level applies two classes, and classes
// that name each other as bases must end.
constexpr int kMaxStyleDepth = 8;
// Shared by applyStyle and applyStyleToState and back at 0 once the outermost call returns. Each
// increment needs its decrement, or later elements would lose their base classes. Every level
// makes two calls, so a class that is its own base can reach 2^8 = 256 calls at the deepest level;
// raising the limit by one doubles that.
int styleDepth = 0;

}  // namespace

// Creates the block below the current one, makes it current, then registers its id and applies its
// classes. On false nothing was created and the current block is still the parent, so a caller
// must not go on to write attributes.
bool FXQTextLayout::openElement(FormatContext& context, uint32_t kind) {
    if (depthOf(*context.current) >= kMaxDepth) {
        ++skippedOpens_;
        return false;
    }
    Block* block = newBlock(*context.current, context.position, kind);
    *context.current = block;
    FXString className;
    for (int32_t i = 1; i + 1 <= context.count; ++i) {
        const FXString& token = context.tokens[i];
        if (token == FXString(u"class") || token == FXString(u"style")) {
            className = context.tokens[i + 1];
        } else if (token == FXString(u"id") && !context.tokens[i + 1].empty()) {
            registerId(context.tokens[i + 1], block);
        }
    }
    // The class for any tag comes first so that the one for this tag can override it: <p class=C>
    // looks up ".C", then "p.C". Without a class only the second lookup runs, with the key "p.",
    // which finds a style registered for the tag alone.
    if (!className.empty()) {
        applyStyle(block, FXString(), className);
    }
    applyStyle(block, context.name(), className);
    return true;
}

// Writes to two places: the block gets colours, background and alignment for itself, while state_
// gets what the text that follows inherits. Only properties whose mask bit is set are touched, so
// the rest keep their former or base values. An unknown class changes nothing.
void FXQTextLayout::applyStyle(Block* block, const FXString& tag, const FXString& className) {
    auto found = styles_.find(styleKey(tag, className));
    if (found == styles_.end()) {
        return;
    }
    // A copy: the record stays the same while the base classes run.
    const StyleClass style = found->second;
    // Bases run before the class's own values, which therefore win. With B bold and 0xFF000080 as
    // base of C with 0xFF008000, the text ends up bold in C's colour.
    if (!style.baseClass.empty() && styleDepth < kMaxStyleDepth) {
        ++styleDepth;
        applyStyle(block, FXString(), style.baseClass);
        applyStyle(block, tag, style.baseClass);
        --styleDepth;
    }
    FormatState& s = state_;
    const uint32_t mask = style.mask;
    // Either bit clears the whole 0xF00 group. This must stay ahead of the bold and underline
    // steps, or it could wipe what they have just set.
    if (mask & 0xC000) {
        s.flags &= ~0xF00u;
    }
    if (mask & 0x8000) {
        s.flags |= kBold;
    }
    // Copied rather than added, so a class can also take away the underline that a link brought
    // along.
    if (mask & 0x4000) {
        s.flags = (s.flags & ~kUnderline) | (style.state.flags & kUnderline);
    }
    if (mask & 0x1000) {
        block->textColor = block->hoverTextColor = style.state.textColor;
        s.textColor = s.hoverTextColor = style.state.textColor;
    }
    // Must follow the text colour step, which sets the hover colour to the normal one; in reverse
    // order a separate hover colour would be lost.
    if (mask & 0x2000) {
        block->hoverTextColor = style.state.hoverTextColor;
        s.hoverTextColor = style.state.hoverTextColor;
    }
    if (mask & 0x4) {
        block->backColor = style.state.backColor;
        block->hoverBackColor = style.state.hoverBackColor;
    }
    if (mask & 0x20) {
        block->gradientColor = style.state.gradientColor;
        block->hoverGradientColor = style.state.hoverGradientColor;
    }
    // The record is made only when a class has something to put in it. Each part is copied under
    // its own bit, so a class that sets just the hover picture keeps the normal picture of its
    // base.
    if (mask & (0x40 | 0x80 | 0x700)) {
        if (!block->backImage) {
            block->backImage = std::make_unique<BackImage>();
        }
        if (mask & 0x40) {
            block->backImage->image = style.backImage.image;
        }
        if (mask & 0x80) {
            block->backImage->hoverImage = style.backImage.hoverImage;
        }
        if (mask & 0x700) {
            block->backImage->placement = style.backImage.placement;
        }
    }
    if (mask & 0x1) {
        s.flags = (s.flags & ~kAlignH) | (style.state.flags & kAlignH);
    }
    if (mask & 0x2) {
        s.flags = (s.flags & ~kAlignV) | (style.state.flags & kAlignV);
    }
    // A class can make the block opaque but never clears the bit.
    if (mask & 0x20000) {
        block->flags |= kOpaque;
    }
    // Adds the running state's alignment, whether inherited or set just now, to the bits already
    // in the block. It runs for each record found, also for one that sets no alignment.
    block->alignment |= s.flags & 0x33;
}

// The counterpart of applyStyle for a state without a block: it changes only t, so background and
// gradient colours go there too, and pictures, alignment and opacity are left out. Bases are
// followed in the same order and under the same depth limit.
void FXQTextLayout::applyStyleToState(FormatState& t, const FXString& tag,
                                      const FXString& className) {
    auto found = styles_.find(styleKey(tag, className));
    if (found == styles_.end()) {
        return;
    }
    const StyleClass style = found->second;
    if (!style.baseClass.empty() && styleDepth < kMaxStyleDepth) {
        ++styleDepth;
        applyStyleToState(t, FXString(), style.baseClass);
        applyStyleToState(t, tag, style.baseClass);
        --styleDepth;
    }
    const uint32_t mask = style.mask;
    // The same order as in applyStyle matters here: clear the group, then bold and underline; text
    // colour, then hover colour.
    if (mask & 0xC000) {
        t.flags &= ~0xF00u;
    }
    if (mask & 0x8000) {
        t.flags |= kBold;
    }
    if (mask & 0x4000) {
        t.flags = (t.flags & ~kUnderline) | (style.state.flags & kUnderline);
    }
    if (mask & 0x1000) {
        t.textColor = t.hoverTextColor = style.state.textColor;
    }
    if (mask & 0x2000) {
        t.hoverTextColor = style.state.hoverTextColor;
    }
    if (mask & 0x4) {
        t.backColor = style.state.backColor;
        t.hoverBackColor = style.state.hoverBackColor;
    }
    if (mask & 0x20) {
        t.gradientColor = style.state.gradientColor;
        t.hoverGradientColor = style.state.hoverGradientColor;
    }
}

void FXQTextLayout::registerStyle(const FXString& tag, const FXString& className,
                                  const StyleClass& style) {
    // A second registration under the same key replaces the whole record and merges nothing.
    // Elements opened earlier keep the values they were given.
    styles_[styleKey(tag, className)] = style;
}

void FXQTextLayout::registerId(const FXString& id, Block* block) {
    // The last block with an id wins. The map only points at the block, so an entry must not
    // outlive the page tree.
    ids_[id] = block;
}

FXQTextLayout::Block* FXQTextLayout::findBlock(const FXString& id) const {
    auto found = ids_.find(id);
    return found != ids_.end() ? found->second : nullptr;
}

void FXQTextLayout::setTooltip(const FXString& name, const FXString& text) {
    // The key carries the # that references are written with, so findTooltip can take an attribute
    // value such as "#t" unchanged.
    FXString key(u"#");
    key.append(name);
    std::unique_ptr<Tooltip>& record = tooltips_[key];
    // A redefinition keeps the record, which snapshots of the page may point at, and replaces
    // its content.
    if (!record) {
        record = std::make_unique<Tooltip>();
    }
    // Tree and flags go with the former text and must not survive it.
    record->tree.reset();
    record->flags = 0;
    record->text = text;
}

FXQTextLayout::Tooltip* FXQTextLayout::findTooltip(const FXString& key) const {
    auto found = tooltips_.find(key);
    return found != tooltips_.end() ? found->second.get() : nullptr;
}

FXQTextLayout::Tooltip* FXQTextLayout::newUnnamedTooltip(const FXString& text) {
    // Each call adds a record, even for a repeated text. Records are held by pointer, so the
    // address returned stays valid while the list grows.
    unnamed_.push_back(std::make_unique<Tooltip>());
    unnamed_.back()->text = text;
    return unnamed_.back().get();
}

void FXQTextLayout::newLink(int32_t position) {
    LinkRegion link;
    link.start = position;
    link.end = position;
    // The number after the current count, that is, the first element that could open inside the
    // link. closeLink does the same sum to find out whether any did.
    link.firstBlock = elementCounter_ + 1;
    link.endBlock = -1;
    link.kind = 1;
    links_.push_back(link);
    currentLink_ = static_cast<int32_t>(links_.size()) - 1;
}

void FXQTextLayout::newAnchor(int32_t position, const FXString& name) {
    AnchorRegion anchor;
    anchor.start = position;
    // An open anchor is marked by -1, unlike a link, whose end equals its start until it is
    // closed.
    anchor.end = -1;
    anchor.name = name;
    anchors_.push_back(anchor);
    currentAnchor_ = static_cast<int32_t>(anchors_.size()) - 1;
}

void FXQTextLayout::closeAnchor(int32_t index, int32_t position) {
    if (index < 0 || index >= static_cast<int32_t>(anchors_.size())) {
        return;
    }
    anchors_[index].end = position;
    // The entry before becomes current, so closing an inner anchor at index 2 returns to the outer
    // one at 1. After index 0 the value is -1, which the range check above ignores.
    currentAnchor_ = index - 1;
}

void FXQTextLayout::closeLink(int32_t index, int32_t position) {
    if (index < 0 || index >= static_cast<int32_t>(links_.size())) {
        return;
    }
    LinkRegion& link = links_[index];
    link.end = position;
    // One past the last element inside. Opened at count 4 and closed at 6, the link has the range
    // 5 to 7, meaning elements 5 and 6. With no element between, both numbers are equal and become
    // -1.
    link.endBlock = elementCounter_ + 1;
    if (link.endBlock == link.firstBlock) {
        link.firstBlock = link.endBlock = -1;
    }
    currentLink_ = index - 1;
}

// Opens the element first, so ids and classes are handled before the attributes and an attribute
// overrides what a class set on the block. Pairs are then read from left to right.
bool FXQTextLayout::applyTableAttributes(FormatContext& context, uint32_t kind) {
    if (!openElement(context, kind)) {
        return false;
    }
    Block* block = *context.current;
    if (kind & kTable) {
        // Has to come after openElement, since applying a class may have added alignment bits.
        block->alignment = 0;
    }
    const bool isTableTag = context.name() == FXString(u"table");
    // Token 0 is the tag, then names and values alternate; a last name without a value is skipped.
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& name = context.tokens[i];
        const FXString& value = context.tokens[i + 1];
        // The parser also receives the block's flags, so reading a length can change them besides
        // giving the number.
        auto length = [&] { return fxqParseLength(app_, value, &block->flags); };
        if (name == FXString(u"column_width")) {
            block->width = fxqClampLength(length());
        } else if (name == FXString(u"width")) {
            block->width = fxqClampLength(length());
            // The sign depends on the tag's name, not on kind: width=100% on a table tag is stored
            // as -100 with kWidthPercent set.
            if (isTableTag) {
                block->width = -block->width;
            }
            if (fxqIsPercent(value)) {
                block->flags |= kWidthPercent;
            }
            // Covers a colspan written before the width; the colspan branch zeroes a width written
            // before it. Either way the span wins. Height and rowspan work alike.
            if (block->flags & kWidthFromSpan) {
                block->width = 0;
            }
        } else if (name == FXString(u"height")) {
            block->height = fxqClampLength(length());
            if (fxqIsPercent(value)) {
                block->flags |= kHeightPercent;
            }
            if (block->flags & kHeightFromSpan) {
                block->height = 0;
            }
        } else if (name == FXString(u"column_pad") || name == FXString(u"cellspacing")) {
            if (kind & kTable) {
                block->spacing = fxqClampByte(length());
            }
        } else if (name == FXString(u"cellpadding")) {
            if (kind & kTable) {
                block->padding = fxqClampByte(length());
            }
        } else if (name == FXString(u"colspan")) {
            block->colspan = fxqClampByte(length());
            block->width = 0;
            block->flags |= kWidthFromSpan | kWidthPercent;
        } else if (name == FXString(u"rowspan")) {
            block->rowspan = fxqClampByte(length());
            block->height = 0;
            block->flags |= kHeightFromSpan | kHeightPercent;
        } else if (name == FXString(u"constant_x")) {
            if (fxqParseBool(value)) {
                block->flags |= kConstantX;
            }
        } else if (name == FXString(u"constant_y")) {
            if (fxqParseBool(value)) {
                block->flags |= kConstantY;
            }
        } else if (name == FXString(u"transparent")) {
            // This and opaque write the same bit in opposite senses, so the later attribute
            // decides.
            block->flags = fxqParseBool(value) ? block->flags & ~kOpaque : block->flags | kOpaque;
        } else if (name == FXString(u"opaque")) {
            block->flags = fxqParseBool(value) ? block->flags | kOpaque : block->flags & ~kOpaque;
        } else if (name == FXString(u"tooltip")) {
            if (value.length() > 0 && value.at(0) == u'#') {
                // A reference to an unknown name leaves the state's tooltip as it was, so an
                // inherited one stays in force.
                if (Tooltip* named = findTooltip(value)) {
                    context.state->tooltip = named;
                }
            } else {
                context.state->tooltip = newUnnamedTooltip(value);
            }
        } else if (name == FXString(u"state")) {
            if (value == FXString(u"disabled")) {
                block->flags |= kDisabled;
            }
        } else if (name == FXString(u"enabled")) {
            // The bit is only ever added: enabled=0 sets it, but enabled=true does not undo an
            // earlier state=disabled. An empty value is ignored.
            if (value == FXString(u"false") ||
                (!value.empty() && value != FXString(u"true") && fxqParseNumber(value) == 0)) {
                block->flags |= kDisabled;
            }
        } else if (name == FXString(u"disabled")) {
            if (value == FXString(u"true") || (!value.empty() && fxqParseNumber(value) != 0)) {
                block->flags |= kDisabled;
            }
        } else if (name == FXString(u"visible")) {
            if (value == FXString(u"false") ||
                (!value.empty() && value != FXString(u"true") && fxqParseNumber(value) == 0)) {
                block->flags |= kHidden;
            }
        } else if (name == FXString(u"hiddden")) {
            if (value == FXString(u"true") || fxqParseNumber(value) != 0) {
                block->flags |= kHidden;
            }
        }
    }
    // Tests the state, not this tag's attributes, so a tooltip inherited from outside sets the
    // flag as well.
    if (context.state->tooltip != nullptr) {
        context.state->flags |= kHasTooltip;
    }
    return true;
}
