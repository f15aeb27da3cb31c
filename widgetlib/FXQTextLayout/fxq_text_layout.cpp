/*
 * Keeps the state a page is built from: a tree of blocks under root_, the formats they inherit,
 * the primitives and pictures. Opening a block copies state_ into it only if it differs from what
 * the parent gives, and closing it puts that state back, so formatting ends with its element.
 * snapshots_ records the state by text position for later lookup. reset() must run its steps in
 * order, because the new root takes its format from the cleared state_. Primitives and loaded
 * pictures belong to the layout and are deleted by it.
 */
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/catalog/load_resource.h"
#include "common/file/process_paths.h"
#include "common/xml/xml_node.h"
#include "toolkit/app/fx_app.h"
#include "toolkit/app/fx_font.h"
#include "toolkit/app/fx_image.h"
#include "toolkit/app/fx_png.h"
#include "toolkit/app/fx_window.h"
#include "widgetlib/FXQTextLayout/fxq_text_format.h"

namespace {

// Equality of formats rests on this: references count as the same when color() agrees.
bool sameColor(const FXResourceRef& a, const FXResourceRef& b) {
    return a.color() == b.color();
}

// An application passed in wins over the owner's. The result may be null, so users of app_ have to
// test it.
FXApp* appOf(FXWindow* owner, FXApp* app) {
    if (app != nullptr) {
        return app;
    }
    return owner != nullptr ? owner->getApp() : nullptr;
}

// A picture name that may be read from the working directory: a plain file name.
bool plainFileName(const std::string& name) {
    // These names stand for no file: the empty one would leave just the directory, and the dots
    // are directories themselves.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // Both kinds of slash are refused, so "a/b" is turned down and the joined path names an entry
    // directly in the working directory.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// The whole of a regular file of the working directory, or nothing.
std::unique_ptr<uint8_t[]> readWorkingFile(const std::string& name, size_t& size) {
    if (!plainFileName(name)) {
        return nullptr;
    }
    const std::string path = working_directory() + "/" + name;
    // O_NOFOLLOW refuses a symbolic link, O_NONBLOCK keeps the open from waiting on a pipe that
    // has no writer, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> data;
    struct stat status {};
    // The checks are made on the open descriptor, so they hold for the very file that is read.
    // Empty files and those above the limit give nothing.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        status.st_size <= FXQTextLayout::kMaxImageFile) {
        size = static_cast<size_t>(status.st_size);
        data.reset(new uint8_t[size]);
        size_t done = 0;
        // read() may return less than asked for, so it is repeated until the size is reached. Zero
        // or an error ends the loop early.
        while (done < size) {
            const ssize_t got = ::read(fd, data.get() + done, size - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        // A file that came up short is dropped whole. The size stays set in that case, so callers
        // must test the pointer.
        if (done != size) {
            data.reset();
        }
    }
    ::close(fd);
    return data;
}

}  // namespace

bool FXQTextLayout::FormatState::operator==(const FormatState& o) const {
    // newBlock() uses this to decide whether a block needs a format of its own. A field added to
    // FormatState must be compared here too, or a block differing only in that field would
    // silently take its parent's value.
    return flags == o.flags && savedFlags == o.savedFlags && sameColor(textColor, o.textColor) &&
           sameColor(savedTextColor, o.savedTextColor) &&
           sameColor(hoverTextColor, o.hoverTextColor) &&
           sameColor(savedHoverTextColor, o.savedHoverTextColor) &&
           sameColor(backColor, o.backColor) && sameColor(savedBackColor, o.savedBackColor) &&
           sameColor(hoverBackColor, o.hoverBackColor) &&
           sameColor(savedHoverBackColor, o.savedHoverBackColor) &&
           sameColor(gradientColor, o.gradientColor) &&
           sameColor(savedGradientColor, o.savedGradientColor) &&
           sameColor(hoverGradientColor, o.hoverGradientColor) &&
           sameColor(savedHoverGradientColor, o.savedHoverGradientColor) && indent == o.indent &&
           tabStop == o.tabStop && tooltip == o.tooltip && savedTooltip == o.savedTooltip &&
           verb == o.verb && savedVerb == o.savedVerb && fontName == o.fontName;
}

void FXQTextLayout::FormatState::clear() {
    *this = FormatState();
}

FXQTextLayout::Tooltip::Tooltip() = default;
FXQTextLayout::Tooltip::~Tooltip() = default;

FXQTextLayout::primitive::~primitive() = default;

// Takes the item out of the layout's map without deleting it. Once layout is null, as during
// releasePrimitives(), it does nothing.
void FXQTextLayout::primitive::detach() {
    if (layout != nullptr) {
        layout->forgetPrimitive(this);
    }
}

// The application is worked out twice because the base class is constructed before app_ has its
// value. Without an application the fonts and colours aren't fetched.
FXQTextLayout::FXQTextLayout(FXWindow* owner, uint32_t options, FXApp* app)
    : FXQVerbProcessor(appOf(owner, app)),
      owner_(owner),
      app_(appOf(owner, app)),
      linkColor_(0xFFC00000u) {
    if (app_ != nullptr) {
        for (uint32_t i = 0; i < 3; ++i) {
            fonts_[i] = reinterpret_cast<FXFont*>(app_->getFont(i).value());
        }
        textColor_ = FXResourceRef(app_->getForeColor());
        backColor_ = FXResourceRef(app_->getBackColor());
    }
    fxqFillTagTable();
    resetRoot();
    current_ = &root_;
    state_.indent = 4;
    state_.tabStop = 8;
    // An entry at 0 gives stateAt() an answer for any position from 0 up.
    snapshots_[0] = state_;
    // Replaces the blank format that resetRoot() made before indent and tab stop were set. The
    // root needs a format, since the climb in effectiveFormat() ends there.
    root_.format = std::make_unique<FormatState>(state_);
}

FXQTextLayout::~FXQTextLayout() {
    // The first half of an entry says whether the layout owns the icon; those it doesn't own are
    // left alone. Owned ones go through the application when there is one.
    for (auto& [name, entry] : images_) {
        if (entry.first && app_ != nullptr) {
            app_->deleteResource(entry.second);
        } else if (entry.first) {
            delete entry.second;
        }
    }
    releasePrimitives();
}

// The map is moved out before anything is deleted and each item loses its layout pointer first, so
// an item that detaches itself while dying can't disturb the loop. The lines go as well, and a new
// layout() is needed to have them again.
void FXQTextLayout::releasePrimitives() {
    auto items = std::move(primitives_);
    primitives_.clear();
    for (auto& [position, item] : items) {
        item->layout = nullptr;
        delete item;
    }
    lines_.clear();
}

// Searches by address, because the key is a text position and the item isn't asked for it. An
// unknown item changes nothing.
void FXQTextLayout::forgetPrimitive(const primitive* item) {
    for (auto it = primitives_.begin(); it != primitives_.end(); ++it) {
        if (it->second == item) {
            primitives_.erase(it);
            return;
        }
    }
}

// Clearing the children destroys the whole tree, so pointers to blocks such as current_, hover_
// and active_ must be set anew afterwards, as reset() does.
void FXQTextLayout::resetRoot() {
    root_.id = 0;
    root_.start = root_.end = 0;
    root_.firstLine = root_.endLine = 0;
    root_.firstRun = root_.endRun = 0;
    root_.minWidth = root_.extra = root_.width = root_.height = root_.contentHeight = 0;
    root_.flags = root_.alignment = 0;
    root_.x = root_.y = root_.w = root_.h = 0;
    root_.padding = 0;
    root_.spacing = 1;
    root_.colspan = root_.rowspan = 0;
    root_.children.clear();
    root_.parent = nullptr;
    root_.backColor = root_.hoverBackColor = root_.gradientColor = root_.hoverGradientColor =
        root_.textColor = root_.hoverTextColor = FXResourceRef(0);
    root_.format = std::make_unique<FormatState>();
    root_.backImage.reset();
}

void FXQTextLayout::reset() {
    for (int32_t& word : measurements_) {
        word = 0;
    }
    segmentLines_ = 0;
    text_.clear();
    snapshots_.clear();
    runs_.clear();
    lines_.clear();
    widthCache_.clear();
    styles_.clear();
    ids_.clear();
    releasePrimitives();
    tooltips_.clear();
    unnamed_.clear();
    resetRoot();
    hover_ = nullptr;
    state_.clear();
    elementCounter_ = 0;
    skippedOpens_ = 0;
    anchors_.clear();
    links_.clear();
    // The root is opened only now, because newBlock() copies state_ into its format and counts its
    // id from elementCounter_; after the clearing above it gets id 1. The old children are already
    // gone, which newBlock() wouldn't see to for a root.
    current_ = newBlock(nullptr, 0, 0);
    newAnchor(0, FXString());
    newLink(0);
    hover_ = active_ = nullptr;
    selStart_ = selEnd_ = selAnchor_ = 0;
}

// Counts the steps up to the root: the root itself and null give 0, a child of the root gives 1.
int32_t FXQTextLayout::depthOf(const Block* block) const {
    int32_t depth = 0;
    for (; block != nullptr && block->parent != nullptr; block = block->parent) {
        ++depth;
    }
    return depth;
}

// Opens an element at text position start; a null parent means root_ is used again. Blocks are
// referred to by plain pointers, so the children's container must not move its elements when it
// grows.
FXQTextLayout::Block* FXQTextLayout::newBlock(Block* parent, int32_t start, uint32_t kind) {
    Block* block = &root_;
    if (parent != nullptr) {
        parent->children.emplace_back();
        block = &parent->children.back();
    }
    block->firstRun = block->endRun = -1;
    block->start = start;
    block->parent = parent;
    block->flags = kind;
    block->colspan = block->rowspan = 0;
    block->alignment = 0;
    block->height = 0;
    block->x = block->y = block->w = block->h = 0;
    block->backImage.reset();
    block->id = ++elementCounter_;
    if (parent == nullptr) {
        block->format = std::make_unique<FormatState>(state_);
    } else {
        // A paragraph in the same style as its parent stores nothing and finds its format by
        // climbing; one with, say, another indent keeps a copy.
        const FormatState* inherited = effectiveFormat(parent);
        if (inherited == nullptr || !(*inherited == state_)) {
            block->format = std::make_unique<FormatState>(state_);
        }
    }
    // Comes after the table's own format was settled: the contents start with plain colours and no
    // indent, while closing the table brings back the state from outside it.
    if (kind & kTable) {
        state_.textColor = FXResourceRef(0);
        state_.hoverTextColor = FXResourceRef(0);
        state_.backColor = backColor_;
        state_.hoverBackColor = backColor_;
        state_.indent = 0;
        state_.tabStop = 8;
    }
    if (parent != nullptr) {
        block->backColor = parent->backColor;
        block->hoverBackColor = parent->hoverBackColor;
        block->textColor = parent->textColor;
        block->hoverTextColor = parent->hoverTextColor;
        // The gradient itself isn't copied; the child only notes that its parent has one.
        if (parent->gradientColor.color() != 0) {
            block->flags |= kParentGradient;
        }
        block->flags |= parent->flags & (kHtml | kDisabled | kOpaque);
        // Rows, cells and divisions take over the parent's measures, while other blocks start with
        // width 0, padding 0 and spacing 1.
        if (kind & (kRow | kCell | kDivision)) {
            if (parent->width > 0) {
                // Number and percent flag travel together, otherwise 50 percent would turn into a
                // plain width of 50.
                block->width = parent->width;
                block->flags |= parent->flags & kWidthPercent;
            } else {
                block->width = 0;
            }
            // If the parent doesn't use points, pixels are set, so unitX() and unitY() answer 1
            // for such a block.
            block->flags |= (parent->flags & kUnitPoints) ? kUnitPoints : kUnitPixels;
            block->alignment = parent->alignment;
            block->padding = parent->padding;
            block->spacing = parent->spacing;
        } else {
            block->spacing = 1;
            block->padding = 0;
            block->width = 0;
        }
    } else {
        block->backColor = backColor_;
        block->hoverBackColor = backColor_;
        block->textColor = FXResourceRef(0);
        block->hoverTextColor = FXResourceRef(0);
        block->spacing = 1;
        block->padding = 0;
        block->width = 0;
    }
    // Taken last, so that it includes the changes made for a table. A second block opening at the
    // same position replaces the entry.
    snapshots_[start] = state_;
    return block;
}

// Restores the state in force when the block was opened, whether it was stored or inherited, and
// hands back the parent as the next current block.
FXQTextLayout::Block* FXQTextLayout::closeBlock(Block* block, int32_t position) {
    block->end = position;
    const FormatState* format = effectiveFormat(block);
    state_ = format != nullptr ? *format : *root_.format;
    return block->parent;
}

// Pairs end tags with opened blocks. After two start tags were skipped, the next two end tags only
// count down and the third closes a real block.
void FXQTextLayout::closeCurrent(FormatContext& context) {
    if (skippedOpens_ > 0) {
        // The matching start tag lay beyond the depth limit and opened nothing.
        --skippedOpens_;
        return;
    }
    Block* block = *context.current;
    // The root stays open until the page is finished: an end tag too many closes nothing, so
    // the current element is never null and the text after it still shows.
    if (block == nullptr || block->parent == nullptr) {
        return;
    }
    *context.current = closeBlock(block, context.position);
}

// Gives the format of the nearest block, from this one upwards, that has its own; null only if
// none on the way does.
const FXQTextLayout::FormatState* FXQTextLayout::effectiveFormat(const Block* block) const {
    for (; block != nullptr; block = block->parent) {
        if (block->format) {
            return block->format.get();
        }
    }
    return nullptr;
}

// The value is the token after the name. The first match wins, and a name in last place has no
// value, so the default is returned.
FXString FXQTextLayout::getAttribute(const std::vector<FXString>& tokens, int32_t count,
                                     const char16_t* name, const FXString& def) {
    const FXString key(name);
    for (int32_t i = 0; i < count && i + 1 < static_cast<int32_t>(tokens.size()); ++i) {
        if (tokens[i] == key) {
            return tokens[i + 1];
        }
    }
    return def;
}

// Gives the pixels per horizontal unit: 1 for blocks measured in pixels, unless points are set,
// and otherwise the width of an "x". Zero in the cache means not measured yet, and it stays the
// answer while there is no default font.
int32_t FXQTextLayout::unitX(const Block* block) {
    if (block != nullptr && (block->flags & (kHtml | kUnitPixels)) &&
        !(block->flags & kUnitPoints)) {
        return 1;
    }
    if (unitXCache_ == 0 && defaultFont() != nullptr) {
        unitXCache_ = defaultFont()->getTextWidth(u"x", 1);
    }
    return unitXCache_;
}

// The vertical counterpart, a third of the font's height rounded down: a height of 14 gives 4.
int32_t FXQTextLayout::unitY(const Block* block) {
    if (block != nullptr && (block->flags & (kHtml | kUnitPixels)) &&
        !(block->flags & kUnitPoints)) {
        return 1;
    }
    if (unitYCache_ == 0 && defaultFont() != nullptr) {
        unitYCache_ = defaultFont()->getFontHeight() / 3;
    }
    return unitYCache_;
}

// Keys of a map can't be changed in place, so it is rebuilt. From 5 by 3, entries at 2, 5 and 9
// move to 2, 8 and 12; the entry at from itself moves.
void FXQTextLayout::shiftSnapshots(int32_t from, int32_t delta) {
    std::map<int32_t, FormatState> shifted;
    for (auto& [position, state] : snapshots_) {
        shifted[position >= from ? position + delta : position] = std::move(state);
    }
    snapshots_ = std::move(shifted);
}

void FXQTextLayout::shiftPrimitives(int32_t from, int32_t delta) {
    std::map<int32_t, primitive*> shifted;
    for (auto& [position, item] : primitives_) {
        shifted[position >= from ? position + delta : position] = item;
    }
    primitives_ = std::move(shifted);
}

// Finds the last snapshot at or before the position: with entries at 0 and 10, position 9 gets the
// first and 10 the second. Before the first entry the root's format answers.
const FXQTextLayout::FormatState& FXQTextLayout::stateAt(int32_t position) const {
    auto it = snapshots_.upper_bound(position);
    if (it == snapshots_.begin()) {
        return *root_.format;
    }
    return std::prev(it)->second;
}

// Looks in the cache, then among the resources, then in the working directory. The icon stays the
// layout's, so callers must not delete it. Failures aren't cached and are tried again on the next
// call.
FXIcon* FXQTextLayout::getImage(const FXString& name, bool strip) {
    if (name.empty() || app_ == nullptr) {
        return nullptr;
    }
    FXString key = name;
    // The stripped picture is loaded with other options, so it is cached under a key of its own.
    if (strip) {
        key.append(u'i');
    }
    auto cached = images_.find(key);
    if (cached != images_.end()) {
        return cached->second.second;
    }
    std::string narrowName;
    for (int32_t i = 0; i < name.length(); ++i) {
        const char16_t c = name.at(i);
        // Only ASCII names are looked up; a zero character would cut the name short once it is
        // passed on as a C string.
        if (c == 0 || c >= 0x80) {
            return nullptr;
        }
        narrowName.push_back(static_cast<char>(c));
    }
    size_t size = 0;
    std::unique_ptr<uint8_t[]> data = load_resource(narrowName.c_str(), &size);
    if (!data || size == 0) {
        data = readWorkingFile(narrowName, size);
    }
    // The upper bound keeps the cast to 32 bits below from losing part of the size.
    if (!data || size == 0 || size > 0xFFFFFFFFu) {
        return nullptr;
    }
    auto* icon = new FXPNGIcon(app_, data.get(), static_cast<uint32_t>(size), 0xFF000000u,
                               strip ? 536u : 24u, 1, 1);
    // Marked as owned, which makes the destructor delete it.
    images_[key] = {true, icon};
    if (stateFlags_ & 1) {
        icon->create();
    }
    return icon;
}

// Puts text between two quote marks. Quote and primitive marks inside it are dropped, so the text
// can neither end the quotation early nor pass for a primitive; empty text gives just the two
// marks.
FXString FXQTextLayout::literal(const FXString& text) {
    FXString out;
    out.append(kPageQuote);
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.at(i);
        if (c != kPageQuote && c != kPagePrimitive) {
            out.append(c);
        }
    }
    out.append(kPageQuote);
    return out;
}
