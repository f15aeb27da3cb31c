/*
 * Turns markup tags into changes of the page being built. fxqFillTagTable must run first; it binds
 * each tag name to a handler object, which fxqFindTag then looks up by name. A handler's begin and
 * end receive a Context with the tag's tokens, the format state, the current block and the text
 * position, and write their effects there or into the layout, not into themselves. Character
 * formats go to the state, block properties to the current block, and pictures, lines and controls
 * become primitives that move the position on. The returned code tells the caller what is left to
 * do, such as inserting text or swallowing a line feed.
 */
#include "widgetlib/FXQTextLayout/fxq_text_format.h"

#include <map>
#include <memory>
#include <string>

#include "common/catalog/message_catalog.h"
#include "common/util/message_names.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/layout/fx_button.h"
#include "toolkit/layout/fx_check_button.h"
#include "widgetlib/FXQTextLayout/fxq_markup_values.h"
#include "widgetlib/FXQTextLayout/fxq_text_attributes.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"

namespace {

using Layout = FXQTextLayout;
using Context = FXQTextLayout::FormatContext;

// With the usual empty default, a missing attribute and one given as empty look the same; callers
// that must tell them apart use hasAttribute.
FXString attribute(const Context& context, const char16_t* name, const FXString& def = FXString()) {
    return Layout::getAttribute(context.tokens, context.count, name, def);
}

bool hasAttribute(const Context& context, const char16_t* name) {
    const FXString key(name);
    for (int32_t i = 0; i < context.count; ++i) {
        if (context.tokens[i] == key) {
            return true;
        }
    }
    return false;
}

// A length attribute read by named lookup; the default when it is missing.
int32_t lengthAttribute(Context& context, const char16_t* name, int32_t def) {
    // The default is returned as it is, without parsing or clamping, so an indent tag with no
    // value gives 4.
    if (!hasAttribute(context, name)) {
        return def;
    }
    Layout::Block* block = *context.current;
    // Clamping keeps the result within the range of the fields it ends up in: 0xffffffff is stored
    // as 0x7FFF. The block's flags are passed along only when there is a current block.
    return fxqClampLength(fxqParseLength(context.layout->getApp(), attribute(context, name),
                                         block != nullptr ? &block->flags : nullptr));
}

// The colour of the first attribute, in attribute order, whose name is a colour attribute.
bool firstColor(const Context& context, uint32_t& color) {
    // The order of this list has no effect on which colour wins; it only says which names count.
    static const char16_t* const kNames[] = {u"value",
                                             u"backcolor",
                                             u"bgcolor",
                                             u"bgcolor-gradient-1",
                                             u"bgcolor-gradient-2",
                                             u"bgcolor-hover",
                                             u"font-color",
                                             u"textcolor",
                                             u"color",
                                             u"font-color-hover"};
    FXApp* app = context.layout->getApp();
    // Names stand at the odd indexes, each followed by its value.
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& name = context.tokens[i];
        // A stock colour that cannot be parsed is passed over and the search goes on, while any
        // other known name ends it whatever its value is.
        if (fxqIs(name, u"stock")) {
            FXResourceRef stock;
            if (fxqParseColor(app, context.tokens[i + 1], stock, true)) {
                color = stock.color();
                return true;
            }
            continue;
        }
        for (const char16_t* known : kNames) {
            if (fxqIs(name, known)) {
                color = fxqColorValue(app, context.tokens[i + 1]);
                return true;
            }
        }
    }
    // The colour is left untouched here, so callers must set it to a start value and check the
    // result.
    return false;
}

}  // namespace

int32_t FXQTextFormatSimple::begin(Context& context) {
    // The mask clears a field that holds one of several values before the new one goes in. For
    // "center", 0x3 is cleared and 2 is set, so an earlier 1 from "right" does not combine with it
    // into 3, which means justify. Plain switches such as bold have mask 0 and only add their bit.
    context.state->flags = (context.state->flags & ~mask_) | set_;
    return beginCode_;
}

int32_t FXQTextFormatSimple::end(Context& context) {
    // Takes away only the bits that this tag set and keeps no record of earlier ones. After
    // "center" the two low bits are 0, the same value that "left" sets.
    context.state->flags &= ~set_;
    return endCode_;
}

int32_t FXQTextFormatIndent::begin(Context& context) {
    context.state->flags |= Layout::kIndent;
    context.state->indent = lengthAttribute(context, u"value", 4);
    return 0;
}

int32_t FXQTextFormatIndent::end(Context& context) {
    context.state->flags &= ~Layout::kIndent;
    context.state->indent = 0;
    return 0;
}

int32_t FXQTextFormatHotkey::begin(Context& context) {
    // The hot key comes from a text that holds only "&": there is none, only the underline.
    context.state->flags |= Layout::kUnderline;
    return 0;
}

int32_t FXQTextFormatHotkey::end(Context& context) {
    context.state->flags &= ~Layout::kUnderline;
    return 0;
}

int32_t FXQTextFormatTabpoint::begin(Context& context) {
    // 8 is both the value for a tag without one and the value that the end tag goes back to.
    context.state->tabStop = lengthAttribute(context, u"value", 8);
    return 0;
}

int32_t FXQTextFormatTabpoint::end(Context& context) {
    context.state->tabStop = 8;
    return 0;
}

int32_t FXQTextFormatTab::begin(Context&) {
    // The handler inserts nothing itself: the code asks the caller for the tab, and the end tag's
    // code asks it to swallow a line feed that follows.
    return kResultTab;
}

int32_t FXQTextFormatTab::end(Context&) {
    return kResultSwallowNewline;
}

int32_t FXQTextFormatFont::begin(Context& context) {
    // Only "stock" is read. Without it the name becomes empty, which is also the state that the
    // end tag leaves.
    context.state->fontName = attribute(context, u"stock");
    return 0;
}

int32_t FXQTextFormatFont::end(Context& context) {
    context.state->fontName.clear();
    return 0;
}

// Tries file, then href, then src, and passes over empty values, so file="" with src="a.png" still
// gives a.png. Shared by the image, icon and water image tags.
FXString FXQTextFormatGrahpicAobject::pictureName(const Context& context) {
    for (const char16_t* name : {u"file", u"href", u"src"}) {
        FXString value = attribute(context, name);
        if (!value.empty()) {
            return value;
        }
    }
    return FXString();
}

int32_t FXQTextFormatWaterImage::begin(Context&) {
    return 0;
}

int32_t FXQTextFormatWaterImage::end(Context& context) {
    const FXString name = FXQTextFormatGrahpicAobject::pictureName(context);
    // A name that gives no picture leaves the page's present water image in place. The picture
    // belongs to the layout as a whole, so the text position does not move.
    if (FXIcon* image = context.layout->getImage(name, false)) {
        context.layout->setWaterImage(image);
    }
    return 0;
}

int32_t FXQTextFormatImage::begin(Context&) {
    return 0;
}

// A picture is disabled by `state` "disabled", by an `enabled` that is given and false, or by a
// `disabled` that is true.
static bool pictureEnabled(const Context& context) {
    // The checks run in this order and the first that says disabled decides, so enabled="true"
    // together with disabled="true" gives a disabled picture. An attribute given as empty counts
    // as not given.
    if (fxqIs(attribute(context, u"state"), u"disabled")) {
        return false;
    }
    const FXString enabled = attribute(context, u"enabled");
    if (!enabled.empty() && !fxqParseBool(enabled)) {
        return false;
    }
    const FXString disabled = attribute(context, u"disabled");
    return disabled.empty() || !fxqParseBool(disabled);
}

int32_t FXQTextFormatImage::end(Context& context) {
    const FXString name = pictureName(context);
    FXIcon* picture = name.empty() ? nullptr : context.layout->getImage(name, false);
    // Without a picture nothing is inserted and the position stays, so a missing file leaves no
    // marker in the text.
    if (picture == nullptr) {
        return 0;
    }
    auto* item = new Image(context.layout, picture);
    item->setEnabled(pictureEnabled(context));
    // The layout receives the new item, which is not freed here. The returned position must be
    // stored, because whatever follows is placed from there; without it the next text would go in
    // at the old position.
    context.position = context.layout->addPrimitive(context.position, item);
    return kResultObject;
}

int32_t FXQTextFormatIcon::begin(Context&) {
    return 0;
}

int32_t FXQTextFormatIcon::end(Context& context) {
    const FXString name = pictureName(context);
    // Asks with true, unlike the image tag, so the same file gives a different icon object here.
    FXIcon* picture = name.empty() ? nullptr : context.layout->getImage(name, true);
    if (picture == nullptr) {
        return 0;
    }
    const FXString overlayName = attribute(context, u"overlay");
    // The overlay is optional: if it has no name or cannot be loaded, the icon is still shown,
    // with a null overlay.
    FXIcon* overlay = overlayName.empty() ? nullptr : context.layout->getImage(overlayName, true);
    auto* item = new Icon(context.layout, picture, overlay);
    item->setEnabled(pictureEnabled(context));
    context.position = context.layout->addPrimitive(context.position, item);
    return kResultObject;
}

// The pad gets a block of its own. The end tag adds the primitive while that block is still
// current and closes it afterwards; the other way round, the pad would be tied to the enclosing
// block.
int32_t FXQTextFormatVPad::begin(Context& context) {
    context.layout->openElement(context, 0);
    return 0;
}

int32_t FXQTextFormatVPad::end(Context& context) {
    const int32_t amount = lengthAttribute(context, u"height", 1);
    Layout::Block* block = *context.current;
    context.position = context.layout->addPrimitive(context.position,
                                                    new VerticalPad(context.layout, block, amount));
    context.layout->closeCurrent(context);
    return 0;
}

int32_t FXQTextFormatAnchor::begin(Context& context) {
    FXString name = attribute(context, u"id");
    if (name.empty()) {
        name = attribute(context, u"name");
    }
    // The anchor opens at the present position and is closed by the end tag at the position
    // reached by then, so it covers the text between the two. "id" is preferred to "name".
    context.layout->newAnchor(context.position, name);
    context.state->flags |= Layout::kInRegion;
    return kResultAnchorStart;
}

int32_t FXQTextFormatAnchor::end(Context& context) {
    context.layout->closeAnchor(*context.currentAnchor, context.position);
    context.state->flags &= ~Layout::kInRegion;
    return kResultAnchorEnd;
}

int32_t FXQTextFormatControl::begin(Context& context) {
    // "standard" comes before "class", and only the two kinds tested below produce a control. For
    // any other kind the tag has no effect, and the text inside it is treated as usual.
    FXString kind = attribute(context, u"standard");
    if (kind.empty()) {
        kind = attribute(context, u"class");
    }
    if (!fxqIs(kind, u"checkbox") && !fxqIs(kind, u"button")) {
        return 0;
    }
    FXString verb = attribute(context, u"verb");
    if (verb.empty()) {
        verb = FXString(u"dummy");
    }
    Layout* layout = context.layout;
    FXWindow* owner = layout->getOwner();
    // This check comes before the window is created, so a refused control leaves nothing
    // allocated.
    if (owner == nullptr) {
        return 0;  // a page without a window has nowhere to put a control
    }
    const FXString title = attribute(context, u"title");
    FXWindow* window = nullptr;
    if (fxqIs(kind, u"checkbox")) {
        window = new FXCheckButton(owner, title, layout->getCommandTarget(), layout->getCommandId(),
                                   0x100000, 0, 0, 0, 0, 2, 2, 2, 2);
    } else {
        window = new FXButton(owner, title, nullptr, layout->getCommandTarget(),
                              layout->getCommandId(), 0x106000, 0, 0, 0, 0, 4, 4, 2, 2);
    }
    window->makeWindowless();
    auto* item = new Control(layout, window);
    // The two directions are separate bits: align="width" gives 1, valign="height" gives 2, and
    // both together give 3. "halign" counts only when "align" is empty. The bits are added to the
    // flags the item already has.
    uint32_t stretch = 0;
    FXString align = attribute(context, u"align");
    if (align.empty()) {
        align = attribute(context, u"halign");
    }
    if (fxqIs(align, u"width")) {
        stretch |= 0x1;
    }
    if (fxqIs(attribute(context, u"valign"), u"height")) {
        stretch |= 0x2;
    }
    item->setFlags(item->getFlags() | stretch);
    context.position = layout->addPrimitive(context.position, item);
    // The verb and the active flag go into the format state and not into the control item. The end
    // tag clears the flag, so text after it is no longer active.
    context.state->flags |= Layout::kActive;
    context.state->verb = verb;
    return kResultObject;
}

int32_t FXQTextFormatControl::end(Context& context) {
    context.state->flags &= ~Layout::kActive;
    return 0;
}

// The flag is set on the current block, not in the format state. The end tag clears it on
// whichever block is current by then, so blocks opened in between must have been closed.
int32_t FXQTextFormatHTML::begin(Context& context) {
    (*context.current)->flags |= Layout::kHtml;
    return 0;
}

int32_t FXQTextFormatHTML::end(Context& context) {
    (*context.current)->flags &= ~Layout::kHtml;
    return 0;
}

int32_t FXQTextFormatTag::begin(Context& context) {
    const FXString map = attribute(context, u"map");
    std::string name;
    for (int32_t i = 0; i < map.length(); ++i) {
        // The lookup takes a plain char string. A zero would end the name early, and a larger code
        // would be cut by the cast: 0x141 would turn into 0x41, the letter A, and could find a
        // different message.
        if (map.at(i) == 0 || map.at(i) >= 0x80) {
            return kResultUnknown;
        }
        name.push_back(static_cast<char>(map.at(i)));
    }
    // An empty name is not looked up at all and takes the same way out as an unknown one.
    const int number = name.empty() ? -1 : Common::message_number_by_name(name.c_str());
    if (number < 0) {
        return kResultUnknown;
    }
    // The text is only placed in the context; kResultInsertText is what tells the caller to put it
    // into the page.
    context.insert = FXString(catalog_message(static_cast<uint32_t>(number)));
    return kResultInsertText;
}

int32_t FXQTextFormatTag::end(Context&) {
    return 0;
}

// Colours written into a block stay with that block, so there is nothing to take back at the end
// tag.
int32_t FXQTextFormatColor::end(Context&) {
    return 0;
}

int32_t FXQTextFormatBackground::begin(Context& context) {
    uint32_t color = 0;
    // Normal and hover colour get the same value, so the background does not change under the
    // pointer. With no usable colour, the block keeps what it had.
    if (firstColor(context, color)) {
        (*context.current)->backColor = FXResourceRef(color);
        (*context.current)->hoverBackColor = FXResourceRef(color);
    }
    return 0;
}

int32_t FXQTextFormatForeground::begin(Context& context) {
    uint32_t color = 0;
    if (firstColor(context, color)) {
        (*context.current)->textColor = FXResourceRef(color);
        (*context.current)->hoverTextColor = FXResourceRef(color);
    }
    return 0;
}

int32_t FXQTextFormatBackColor::begin(Context& context) {
    FXApp* app = context.layout->getApp();
    // Here the order of this list decides, not the order in the tag: bgcolor=A value=B gives B,
    // while the background tag would take A.
    for (const char16_t* name : {u"value", u"backcolor", u"bgcolor", u"bgcolor-gradient-1"}) {
        if (hasAttribute(context, name)) {
            const uint32_t color = fxqColorValue(app, attribute(context, name));
            (*context.current)->backColor = FXResourceRef(color);
            (*context.current)->hoverBackColor = FXResourceRef(color);
            return 0;
        }
    }
    FXResourceRef stock;
    // "stock" is read only when none of the names above is present, and a name that does not parse
    // leaves the block's colours alone.
    if (hasAttribute(context, u"stock") &&
        fxqParseColor(app, attribute(context, u"stock"), stock, true)) {
        (*context.current)->backColor = FXResourceRef(stock.color());
        (*context.current)->hoverBackColor = FXResourceRef(stock.color());
    }
    return 0;
}

int32_t FXQTextFormatTextColor::begin(Context& context) {
    FXApp* app = context.layout->getApp();
    uint32_t color = 0;
    // "value" is preferred to "font-color". With neither, the colour is 0, the same as after the
    // end tag. It goes to the format state, so it applies to the text that follows and not to the
    // whole block.
    for (const char16_t* name : {u"value", u"font-color"}) {
        if (hasAttribute(context, name)) {
            color = fxqColorValue(app, attribute(context, name));
            break;
        }
    }
    context.state->textColor = FXResourceRef(color);
    context.state->hoverTextColor = FXResourceRef(color);
    return 0;
}

int32_t FXQTextFormatTextColor::end(Context& context) {
    context.state->textColor = FXResourceRef(0);
    context.state->hoverTextColor = FXResourceRef(0);
    return 0;
}

int32_t FXQTextFormatSeparator::begin(Context& context) {
    if (!context.layout->openElement(context, 0)) {
        return 0;
    }
    Layout* layout = context.layout;
    FXString type = attribute(context, u"type");
    if (type.empty()) {
        type = attribute(context, u"style");
    }
    int32_t kind = Line::kPlain;
    if (fxqIs(type, u"gradient")) {
        kind = Line::kGradient;
    } else if (fxqIs(type, u"cyclegradient")) {
        kind = Line::kCycleGradient;
    } else if (fxqIs(type, u"sunken")) {
        kind = Line::kSunken;
    }
    // A height given as 0 and a missing height both end up as 1, so the line keeps a thickness.
    int32_t thickness = lengthAttribute(context, u"height", 0);
    if (thickness == 0) {
        thickness = 1;
    }
    uint32_t options = 0;
    const FXString widthText = attribute(context, u"width");
    const int32_t lineWidth = lengthAttribute(context, u"width", 0);
    // The percent sign is looked for in the raw text, because the number alone does not tell 50
    // units from 50 per cent; the option carries that on to the line.
    if (fxqIsPercent(widthText)) {
        options |= Line::kPercentWidth;
    }
    FXColor first = 0;
    FXColor second = 0;
    // A sunken line ignores both the height and the colours in the tag: it is 2 thick, made of the
    // application's highlight and shadow colours. Without an application both stay 0.
    if (kind == Line::kSunken) {
        thickness = 2;
        if (FXApp* app = layout->getApp()) {
            first = app->getHiliteColor();
            second = app->getShadowColor();
        }
    } else {
        uint32_t color = 0;
        // The other kinds take one colour from the tag, and the second stays 0.
        if (firstColor(context, color)) {
            first = color;
        }
    }
    // This is the separator's own block, opened at the top; the end tag closes it once the line is
    // in.
    Layout::Block* block = *context.current;
    context.position = layout->addPrimitive(
        context.position,
        new Line(layout, kind, options, thickness, lineWidth, block, first, second));
    return 0;
}

int32_t FXQTextFormatSeparator::end(Context& context) {
    context.layout->closeCurrent(context);
    return 0;
}

int32_t FXQTextFormatBackImage::begin(Context& context) {
    fxqApplyBackImageAttributes(context, (*context.current)->backImage);
    return 0;
}

int32_t FXQTextFormatBackImage::end(Context&) {
    return 0;
}

// The copies are kept in the same FormatState, with one slot for each value and no stack, so each
// save has to be matched by its restore before the next save takes place.
void FXQTextFormatStyle::saveState(Context& context) {
    Layout::FormatState& s = *context.state;
    s.savedFlags = s.flags;
    s.savedTextColor = s.textColor;
    s.savedHoverTextColor = s.hoverTextColor;
    s.savedBackColor = s.backColor;
    s.savedHoverBackColor = s.hoverBackColor;
    s.savedTooltip = s.tooltip;
    s.savedVerb = s.verb;
}

void FXQTextFormatStyle::restoreState(Context& context) {
    Layout::FormatState& s = *context.state;
    // The flags come back as a whole, so everything the link switched on (underline, active,
    // region, tooltip) goes at once, together with any flag that was changed inside it.
    s.flags = s.savedFlags;
    s.textColor = s.savedTextColor;
    s.hoverTextColor = s.savedHoverTextColor;
    s.backColor = s.savedBackColor;
    s.hoverBackColor = s.savedHoverBackColor;
    s.tooltip = s.savedTooltip;
    s.verb = s.savedVerb;
}

// Collects a style class and registers it with the layout; nothing on the page changes its look
// here. "class" supplies the tag that the style is for and "name" its own name. The mask records
// which values were given, so a value that is 0 or a cleared flag can be told from one that was
// left out.
int32_t FXQTextFormatStyle::begin(Context& context) {
    FXApp* app = context.layout->getApp();
    Layout::StyleClass style;
    FXString tag, name;
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& key = context.tokens[i];
        const FXString& value = context.tokens[i + 1];
        if (fxqIs(key, u"class")) {
            tag = value;
        } else if (fxqIs(key, u"name")) {
            name = value;
        } else if (fxqIs(key, u"baseclass")) {
            style.baseClass = value;
        } else if (fxqIs(key, u"backcolor") || fxqIs(key, u"bgcolor") ||
                   fxqIs(key, u"bgcolor-gradient-1") || fxqIs(key, u"background")) {
            style.state.backColor = FXResourceRef(fxqColorValue(app, value));
            // The hover colour follows the plain one. Attributes are read in written order, so
            // "bgcolor-hover" has to come after "bgcolor" to give a different colour.
            style.state.hoverBackColor = style.state.backColor;
            style.mask |= 0x4;
        } else if (fxqIs(key, u"bgcolor-hover")) {
            style.state.hoverBackColor = FXResourceRef(fxqColorValue(app, value));
            style.mask |= 0x10;
        } else if (fxqIs(key, u"bgcolor-gradient-2")) {
            style.state.gradientColor = FXResourceRef(fxqColorValue(app, value));
            style.state.hoverGradientColor = style.state.gradientColor;
            style.mask |= 0x20;
        } else if (fxqIs(key, u"font-color")) {
            style.state.textColor = FXResourceRef(fxqColorValue(app, value));
            style.mask |= 0x1000;
        } else if (fxqIs(key, u"font-color-hover")) {
            style.state.hoverTextColor = FXResourceRef(fxqColorValue(app, value));
            style.mask |= 0x2000;
        } else if (fxqIs(key, u"font-decoration")) {
            if (fxqIs(value, u"underline")) {
                style.state.flags |= Layout::kUnderline;
                style.mask |= 0x4000;
            } else if (fxqIs(value, u"none")) {
                // "none" is a statement of its own: the bit is cleared but the mask is still set,
                // unlike for a style that does not mention decoration.
                style.state.flags &= ~Layout::kUnderline;
                style.mask |= 0x4000;
            }
        } else if (fxqIs(key, u"font-weight")) {
            // Other weights are ignored and leave the mask unset, so they say nothing about
            // boldness.
            if (fxqIs(value, u"bold") || fxqIs(value, u"b")) {
                style.state.flags |= Layout::kBold;
                style.mask |= 0x8000;
            }
        }
    }
    fxqApplyBlockAttributes(context, style.state.flags, &style.mask);
    fxqReadBackImage(context, style.backImage);
    // Comes last, when block attributes and background picture have been read into the style as
    // well.
    context.layout->registerStyle(tag, name, style);
    (*context.current)->flags |= Layout::kHoldsClasses;
    return 0;
}

int32_t FXQTextFormatStyle::end(Context&) {
    return 0;
}

int32_t FXQTextFormatLink::begin(Context& context) {
    // The state must be saved before the first change below, because the end tag restores from it.
    saveState(context);
    Layout::FormatState& s = *context.state;
    bool flat = false;
    bool underline = true;
    FXString className;
    for (int32_t i = 1; i + 1 <= context.count; i += 2) {
        const FXString& key = context.tokens[i];
        const FXString& value = context.tokens[i + 1];
        if ((fxqIs(key, u"format") || fxqIs(key, u"style")) && fxqIs(value, u"flat")) {
            flat = true;
            s.flags |= 0x12000;
            // Attributes act in written order and "flat" switches the underline back on, so
            // underline="false" has an effect only when it comes after it.
            underline = true;
        } else if (fxqIs(key, u"underline")) {
            // Words are tried first and numbers after them: "true" and 1 switch the underline on,
            // "false" and 0 switch it off.
            underline = fxqIs(value, u"true") || (!fxqIs(value, u"false") && fxqParseNumber(value));
        } else if (fxqIs(key, u"font-decoration-hover")) {
            if (fxqIs(value, u"underline")) {
                underline = true;
            } else if (fxqIs(value, u"none")) {
                underline = false;
            }
        } else if (fxqIs(key, u"url") || fxqIs(key, u"verb") || fxqIs(key, u"href")) {
            // The three names fill the same field, so the last one written wins.
            s.verb = value;
        } else if (fxqIs(key, u"tooltip")) {
            // A leading "#" refers to a named tooltip, and an unknown name leaves the tooltip
            // already in the state. Any other value is itself the text of a new, unnamed tooltip.
            if (value.length() > 0 && value.at(0) == u'#') {
                if (Layout::Tooltip* named = context.layout->findTooltip(value)) {
                    s.tooltip = named;
                }
            } else {
                s.tooltip = context.layout->newUnnamedTooltip(value);
            }
        } else if (fxqIs(key, u"class")) {
            className = value;
        }
    }
    if (underline) {
        s.flags |= Layout::kUnderline;
    }
    // A flat link keeps the colours of the text around it; any other link gets the layout's link
    // colour in both states.
    if (!flat) {
        s.flags |= Layout::kActive;
        s.textColor = context.layout->getLinkColor();
        s.hoverTextColor = context.layout->getLinkColor();
    }
    // Goes from general to particular: the class without a tag name, then the class for this very
    // tag, then the colours in the tag itself. Each step may override the one before, so the order
    // decides which colour is seen.
    context.layout->applyStyleToState(s, FXString(), className);
    context.layout->applyStyleToState(s, context.name(), className);
    fxqApplyColorAttributes(context, nullptr, &s);
    context.layout->newLink(context.position);
    s.flags |= Layout::kInRegion;
    // Also true for a tooltip that was already in the state before this tag.
    if (s.tooltip != nullptr) {
        s.flags |= Layout::kHasTooltip;
    }
    return 0;
}

int32_t FXQTextFormatLink::end(Context& context) {
    restoreState(context);
    // The link covers the text from the position stored by the start tag up to here.
    context.layout->closeLink(*context.currentLink, context.position);
    return 0;
}

int32_t FXQTextFormatParagraph::begin(Context& context) {
    // When the block cannot be opened, the attributes are skipped, since they would otherwise be
    // applied to the enclosing block.
    if (!context.layout->openElement(context, Layout::kTableLike | Layout::kParagraph)) {
        return 0;
    }
    Layout::Block* block = *context.current;
    fxqApplyBlockAttributes(context, context.state->flags);
    // Colours are offered to both the block and the state, so one call serves the area of the
    // paragraph and its text.
    fxqApplyColorAttributes(context, block, context.state);
    fxqApplyBackImageAttributes(context, block->backImage);
    return 0;
}

int32_t FXQTextFormatParagraph::end(Context& context) {
    // Closing changes the current block, so the pointer for the pad must be read after this call
    // and not before.
    context.layout->closeCurrent(context);
    // Two units of space after the paragraph, in the enclosing element.
    Layout::Block* block = *context.current;
    context.position =
        context.layout->addPrimitive(context.position, new VerticalPad(context.layout, block, 2));
    return kResultSwallowNewline;
}

int32_t FXQTextFormatTableBase::begin(Context& context) {
    // A false result skips the attributes but still returns the usual code, so the caller carries
    // on in the same way.
    if (!context.layout->applyTableAttributes(context, kind_)) {
        return beginCode_;
    }
    Layout::Block* block = *context.current;
    // The same attributes are applied twice to different targets: first to the alignment kept in
    // the block, then to the flags that the text inside it takes over.
    fxqApplyBlockAttributes(context, block->alignment);
    fxqApplyBlockAttributes(context, context.state->flags);
    fxqApplyColorAttributes(context, block, context.state);
    fxqApplyBackImageAttributes(context, block->backImage);
    return beginCode_;
}

int32_t FXQTextFormatTableBase::end(Context& context) {
    context.layout->closeCurrent(context);
    return endCode_;
}

namespace {

std::map<FXString, std::unique_ptr<FXQTextFormat>>& tagTable() {
    // A static inside the function is built on first use, so the table does not depend on the
    // order in which other global objects are set up.
    static std::map<FXString, std::unique_ptr<FXQTextFormat>> table;
    return table;
}

// Every name gets a handler object of its own, even when several share a class. The arguments are
// passed on as copies, because the loop uses them once for each name. Adding a name again replaces
// its earlier handler.
template <typename Handler, typename... Args>
void add(std::initializer_list<const char16_t*> names, Args... args) {
    for (const char16_t* name : names) {
        tagTable()[FXString(name)] = std::make_unique<Handler>(args...);
    }
}

}  // namespace

// Only the first call does any work. Before it, fxqFindTag finds no tag at all.
void fxqFillTagTable() {
    static bool filled = false;
    if (filled) {
        return;
    }
    filled = true;
    using Simple = FXQTextFormatSimple;
    using Outline = FXQTextFormatSimpleOutline;
    // The four numbers are the bits to set, the mask to clear first, the code of the start tag and
    // the code of the end tag.
    add<Simple>({u"text"}, 0u, 0u, 0, 0);
    add<Simple>({kPageRootName}, 0u, 0u, 11, 0);
    add<Simple>({u"left"}, 0u, 0x3u, 11, 0);
    add<Simple>({u"right"}, 1u, 0x3u, 11, 0);
    add<Simple>({u"center"}, 2u, 0x3u, 11, 0);
    add<Simple>({u"width", u"justify"}, 3u, 0x3u, 11, 0);
    // Uses bits of its own, 0x10 within 0x30, so vertical centring can be combined with left,
    // right or center, which use 0x3.
    add<Simple>({u"center_y"}, 0x10u, 0x30u, 11, 0);
    add<Outline>({u"bold", u"b"}, 0x200u, 0u, 0, 0);
    add<Outline>({u"italic", u"i"}, 0x400u, 0u, 0, 0);
    add<Outline>({u"underline", u"u"}, 0x800u, 0u, 0, 0);
    add<Outline>({u"shadow"}, 0x1000u, 0u, 0, 0);
    add<Simple>({u"nowrap", u"nobr"}, 0x8000u, 0u, 10, 0);
    // The start tag returns 0 and the end tag 1, so the effect comes with the end tag. The last
    // name is two characters, a backslash and an n, not a line feed.
    add<Simple>({u"br", u"endl", u"\\n"}, 0u, 0u, 0, 1);
    add<FXQTextFormatParagraph>({u"p"});
    add<FXQTextFormatIndent>({u"indent"});
    add<FXQTextFormatTabpoint>({u"tabpoint"});
    add<FXQTextFormatTab>({u"tab"});
    add<FXQTextFormatTextColor>({u"textcolor"});
    add<FXQTextFormatBackground>({u"background"});
    add<FXQTextFormatBackColor>({u"backcolor"});
    add<FXQTextFormatForeground>({u"foreground"});
    add<FXQTextFormatBackImage>({u"backimage", u"bgimage"});
    add<FXQTextFormatFont>({u"font"});
    add<FXQTextFormatLink>({u"link", u"a"});
    add<FXQTextFormatHotkey>({u"hotkey"});
    add<FXQTextFormatAnchor>({u"anchor"});
    add<FXQTextFormatTable>({u"table"});
    add<FXQTextFormatRow>({u"row", u"tr"});
    add<FXQTextFormatColumn>({u"column", u"col", u"td"});
    add<FXQTextFormatDiv>({u"div"});
    add<FXQTextFormatSeparator>({u"separator", u"hr"});
    add<FXQTextFormatVPad>({u"vpad"});
    add<FXQTextFormatImage>({u"image", u"img"});
    add<FXQTextFormatIcon>({u"icon"});
    add<FXQTextFormatWaterImage>({u"waterimage"});
    add<FXQTextFormatTag>({u"tag"});
    add<FXQTextFormatControl>({u"control"});
    add<FXQTextFormatHTML>({u"html"});
    add<FXQTextFormatStyle>({u"style"});
}

// The table owns the handler, so the caller must not delete it. An unknown name gives null, and
// case matters: "b" is found while "B" is not.
FXQTextFormat* fxqFindTag(const FXString& name) {
    auto found = tagTable().find(name);
    return found != tagTable().end() ? found->second.get() : nullptr;
}
