// The element road: a page given as an XML element tree, every element one tag; and the
// replacement of one element of a built page by a new tree.
#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/xml/xml_node.h"
#include "widgetlib/FXQTextLayout/fxq_text_format.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_lexer.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"

namespace {

FXString widen(const std::string& text) {
    return FXString(text.c_str(), static_cast<int32_t>(text.size()), "UTF-8");
}

FXString piece(const UString& text) {
    return FXString(text.data(), static_cast<int32_t>(text.size()));
}

template <typename Visit>
void walk(FXQTextLayout::Block& block, Visit&& visit) {
    visit(block);
    for (FXQTextLayout::Block& child : block.children) {
        walk(child, visit);
    }
}

// Placeholders that stand for a cell of `removed` leave their rows.
void dropPlaceholders(FXQTextLayout::Block& block,
                      const std::set<const FXQTextLayout::Block*>& removed) {
    for (auto it = block.children.begin(); it != block.children.end();) {
        if ((it->flags & FXQTextLayout::kPlaceholder) && removed.count(it->parent) != 0) {
            it = block.children.erase(it);
            continue;
        }
        dropPlaceholders(*it, removed);
        ++it;
    }
}

// Records in document order.
const auto byStart = [](const auto& a, const auto& b) { return a.start < b.start; };

}  // namespace

FXQTextFormat* FXQTextLayout::findFormat(const FXString& name) {
    FXQTextFormat* handler = fxqFindTag(name);
    if (handler == nullptr) {
        text_.append(u'<');
        appendText(name);
        text_.append(u'>');
    }
    return handler;
}

bool FXQTextLayout::setContent(const XmlNode* element) {
    reset();
    if (element == nullptr) {
        finish();
        return false;
    }
    FXQTextFormat* handler = findFormat(widen(element->name));
    if (handler == nullptr) {
        finish();
        return false;
    }
    buildElement(element, handler);
    finish();
    return true;
}

void FXQTextLayout::buildElement(const XmlNode* element, FXQTextFormat* handler) {
    FormatContext context = newContext();
    context.tokens.push_back(widen(element->name));
    for (const auto& [name, value] : element->attributes) {
        if (static_cast<int32_t>(context.tokens.size()) + 2 > kMaxTagTokens) {
            break;
        }
        context.tokens.push_back(widen(name));
        context.tokens.push_back(piece(value));
    }
    context.count = static_cast<int32_t>(context.tokens.size()) - 1;
    applyResult(handler->begin(context), context);

    const auto text = [&](size_t i) {
        return i < element->texts.size() ? piece(element->texts[i]) : FXString();
    };
    FXString pending = text(0);
    for (size_t i = 0; i < element->children.size(); ++i) {
        const XmlNode* child = element->children[i];
        if (child->name == "tooltip") {
            defineTooltip(child);
            continue;
        }
        FXQTextFormat* childHandler = findFormat(widen(child->name));
        if (childHandler == nullptr) {
            continue;
        }
        const bool trim = !childHandler->isInline();
        if (trim && pending.length() > 0 && pending.at(0) == u' ') {
            pending.remove(0, 1);
        }
        appendText(pending);
        buildElement(child, childHandler);
        pending = text(i + 1);
        if (trim && pending.length() > 0 && pending.at(pending.length() - 1) == u' ') {
            pending.truncate(pending.length() - 1);
        }
    }
    appendText(pending);
    context.position = text_.length();
    context.insert.clear();
    applyResult(handler->end(context), context);
}

void FXQTextLayout::defineTooltip(const XmlNode* element) {
    FXString key(u"#");
    key.append(piece(element->getAttr("name", UString())));
    std::unique_ptr<Tooltip>& record = tooltips_[key];
    // A redefinition keeps the record that snapshots may point at and replaces its content.
    if (!record) {
        record = std::make_unique<Tooltip>();
    }
    record->tree = std::make_unique<XmlNode>(*element);
    record->tree->name = "text";
    record->flags = 1;
    record->text.clear();
}

// A primitive's marker follows a soft break unless a line feed or a soft break stands before it
// already. What follows a replaced element was built after the old one, so its first marker may
// have the break the new content makes needless, or lack the one it now needs. Records at the
// position itself stay where they are, as they would in a page built whole: the break was put in
// after they had been written there.
void FXQTextLayout::mendBreakBeforePrimitive(int32_t position) {
    const int32_t length = text_.length();
    const char16_t before = position > 0 ? text_.at(position - 1) : 0;
    const bool afterBreak = before == u'\n' || before == kPageSoftBreak;
    int32_t shift = 0;
    if (position < length && text_.at(position) == kPagePrimitive && !afterBreak) {
        text_.insert(position, kPageSoftBreak);
        shift = 1;
    } else if (position + 1 < length && text_.at(position) == kPageSoftBreak &&
               text_.at(position + 1) == kPagePrimitive && afterBreak) {
        text_.remove(position, 1);
        shift = -1;
    } else {
        return;
    }
    const auto moved = [&](int32_t at) { return at > position ? at + shift : at; };
    walk(root_, [&](Block& block) {
        block.start = moved(block.start);
        block.end = moved(block.end);
    });
    std::map<int32_t, FormatState> snapshots;
    for (auto& [at, state] : snapshots_) {
        snapshots[moved(at)] = std::move(state);
    }
    snapshots_ = std::move(snapshots);
    // The marker itself moves with the break in front of it.
    std::map<int32_t, primitive*> primitives;
    for (auto& [at, item] : primitives_) {
        primitives[at >= position && shift > 0 ? at + 1 : moved(at)] = item;
    }
    primitives_ = std::move(primitives);
    for (LinkRegion& link : links_) {
        link.start = moved(link.start);
        link.end = moved(link.end);
    }
    for (AnchorRegion& anchor : anchors_) {
        anchor.start = moved(anchor.start);
        if (anchor.end >= 0) {
            anchor.end = moved(anchor.end);
        }
    }
}

// What the steps of replacing an element share: where the old element stood in its parent and
// in the text, the blocks and records it leaves behind, and how far what follows moves.
struct FXQTextLayout::Replacement {
    Block* parent = nullptr;
    // The parent's child after the old element: where the new tree goes.
    std::list<Block>::iterator next;
    int32_t oldId = 0;
    int32_t oldStart = 0;
    int32_t oldEnd = 0;
    // The old element and its descendants, and how many of them are no placeholders.
    std::set<const Block*> removed;
    int32_t removedCount = 0;
    // Blocks that come before the old element in document order: an empty old element shares
    // its position with them, and they must not move.
    std::set<const Block*> preceding;
    std::set<const Block*> ancestors;
    // The blocks numbered after the old element, and every block the page held without it.
    std::vector<Block*> later;
    std::set<const Block*> before;
    // The records after the old element, set aside while the new tree is built.
    std::map<int32_t, FormatState> afterSnapshots;
    std::map<int32_t, primitive*> afterPrimitives;
    size_t oldLinks = 0;
    size_t oldAnchors = 0;
    size_t keptLength = 0;
    // The parent's children before the new tree was built in it.
    size_t childrenBefore = 0;
    int32_t idDelta = 0;
    int32_t delta = 0;

    int32_t moved(int32_t position) const {
        return position >= oldEnd ? position + delta : position;
    }
    // A region that starts where an empty old element stood began before it.
    int32_t movedStart(int32_t position) const {
        return position == oldStart && oldStart == oldEnd ? position : moved(position);
    }
    bool inside(int32_t position) const { return position >= oldStart && position < oldEnd; }
};

bool FXQTextLayout::replaceElement(const FXString& id, const XmlNode* element) {
    hover_ = active_ = nullptr;
    for (int i = 0; i < 5; ++i) {
        measurements_[i] = 0;
    }
    widthCache_.clear();
    Block* old = findBlock(id);
    if (old == nullptr || old->parent == nullptr) {
        return false;
    }
    Replacement r;
    r.parent = old->parent;
    auto at = r.parent->children.begin();
    while (at != r.parent->children.end() && (at->id != old->id || (at->flags & kPlaceholder))) {
        ++at;
    }
    if (at == r.parent->children.end()) {
        return false;
    }
    // The handler is found first, so that an element without one leaves the page as it was.
    FXQTextFormat* handler = nullptr;
    if (element != nullptr) {
        handler = fxqFindTag(widen(element->name));
        if (handler == nullptr) {
            return false;
        }
    }
    r.oldId = at->id;
    r.oldStart = at->start;
    r.oldEnd = replacedEnd(*at);
    const FormatState startState =
        at->format ? *at->format
                   : (effectiveFormat(r.parent) ? *effectiveFormat(r.parent) : *root_.format);
    forgetReplaced(r, *at);
    r.next = r.parent->children.erase(at);
    if (element == nullptr) {
        for (auto& [position, item] : primitives_) {
            if (r.removed.count(item->block) != 0) {
                item->block = r.parent;
            }
        }
        rebuildRuns();
        return true;
    }
    setAsideFollowing(r);
    buildReplacement(r, element, handler, startState);
    shiftFollowing(r);
    mendLinks(r);
    mendAnchors(r);
    // What the new tree opened in the parent moves to the old element's place.
    if (r.parent->children.size() > r.childrenBefore) {
        r.parent->children.splice(r.next, r.parent->children,
                                  std::next(r.parent->children.begin(), r.childrenBefore),
                                  r.parent->children.end());
    }
    mendBreakBeforePrimitive(text_.length() - static_cast<int32_t>(r.keptLength));
    expandSpans(root_);
    rebuildRuns();
    return true;
}

// The old element's end in the text. A paragraph's end tag added a pad after it: the pad goes
// with the paragraph, and the replacement's own end tag adds its pad again.
int32_t FXQTextLayout::replacedEnd(const Block& old) const {
    int32_t oldEnd = std::max(old.end, old.start);
    if (old.flags & kParagraph) {
        int32_t marker = oldEnd;
        if (marker < text_.length() && text_.at(marker) == kPageSoftBreak) {
            ++marker;
        }
        auto pad = primitives_.find(marker);
        if (marker < text_.length() && text_.at(marker) == kPagePrimitive &&
            pad != primitives_.end() && dynamic_cast<VerticalPad*>(pad->second) != nullptr) {
            oldEnd = marker + 1;
            if (oldEnd < text_.length() && text_.at(oldEnd) == kPageSoftBreak) {
                ++oldEnd;
            }
        }
    }
    return oldEnd;
}

// Everything that refers to the old element and its descendants goes with them; what stands
// before it and above it is noted, as it keeps its place.
void FXQTextLayout::forgetReplaced(Replacement& r, Block& old) {
    walk(old, [&](Block& block) {
        r.removed.insert(&block);
        if (!(block.flags & kPlaceholder)) {
            ++r.removedCount;
        }
    });
    for (auto it = ids_.begin(); it != ids_.end();) {
        it = r.removed.count(it->second) != 0 ? ids_.erase(it) : std::next(it);
    }
    dropPlaceholders(root_, r.removed);
    bool reached = false;
    walk(root_, [&](Block& block) {
        if (&block == &old) {
            reached = true;
        }
        if (!reached) {
            r.preceding.insert(&block);
        }
    });
    for (const Block* up = r.parent; up != nullptr; up = up->parent) {
        r.ancestors.insert(up);
    }
}

// The blocks and records after the old element are set aside; the old element's own records
// are dropped with it.
void FXQTextLayout::setAsideFollowing(Replacement& r) {
    walk(root_, [&](Block& block) {
        if (block.id > r.oldId) {
            r.later.push_back(&block);
        }
    });
    walk(root_, [&](Block& block) { r.before.insert(&block); });
    for (auto it = snapshots_.lower_bound(r.oldStart); it != snapshots_.end();) {
        if (it->first >= r.oldEnd) {
            r.afterSnapshots.insert(*it);
        }
        it = snapshots_.erase(it);
    }
    for (auto it = primitives_.lower_bound(r.oldStart); it != primitives_.end();) {
        if (it->first >= r.oldEnd) {
            r.afterPrimitives.insert(*it);
        } else {
            it->second->layout = nullptr;
            delete it->second;
        }
        it = primitives_.erase(it);
    }
    r.oldLinks = links_.size();
    r.oldAnchors = anchors_.size();
}

// The new tree built in the parent at the old element's place in the text and in the
// numbering; the blocks numbered after it are numbered again.
void FXQTextLayout::buildReplacement(Replacement& r, const XmlNode* element, FXQTextFormat* handler,
                                     const FormatState& startState) {
    const FXString kept = text_.mid(r.oldEnd, text_.length() - r.oldEnd);
    text_.truncate(r.oldStart);
    const int32_t counterBefore = elementCounter_;
    elementCounter_ = r.oldId - 1;
    current_ = r.parent;
    state_ = startState;
    skippedOpens_ = 0;
    r.childrenBefore = r.parent->children.size();
    buildElement(element, handler);
    current_ = &root_;
    skippedOpens_ = 0;

    r.idDelta = (elementCounter_ - (r.oldId - 1)) - r.removedCount;
    for (Block* block : r.later) {
        block->id += r.idDelta;
    }
    elementCounter_ = counterBefore + r.idDelta;
    r.delta = (text_.length() - r.oldStart) - (r.oldEnd - r.oldStart);
    text_.append(kept);
    r.keptLength = static_cast<size_t>(kept.length());
}

// The blocks and the set-aside records after the old element move by the change in length.
void FXQTextLayout::shiftFollowing(Replacement& r) {
    walk(root_, [&](Block& block) {
        if (r.before.count(&block) == 0) {
            return;
        }
        const bool before = r.preceding.count(&block) != 0;
        if (!before && block.start >= r.oldEnd) {
            block.start += r.delta;
        }
        if ((!before || r.ancestors.count(&block) != 0) && block.end >= r.oldEnd) {
            block.end += r.delta;
        }
    });
    // At a shared position the old record wins: it was written by what follows the element.
    for (auto& [position, state] : r.afterSnapshots) {
        snapshots_[position + r.delta] = std::move(state);
    }
    for (auto& [position, item] : r.afterPrimitives) {
        primitives_[position + r.delta] = item;
    }
}

// The old links that were inside the old element go (but the first, the page's own); the rest
// move, and the new tree's join them in document order, as a page built whole has them.
void FXQTextLayout::mendLinks(const Replacement& r) {
    std::deque<LinkRegion> links;
    int32_t currentLink = -1;
    for (size_t i = 0; i < links_.size(); ++i) {
        LinkRegion link = links_[i];
        if (i < r.oldLinks) {
            if (r.inside(link.start) && i != 0) {
                continue;
            }
            // An empty region moves with its start.
            const bool empty = link.end == link.start;
            link.start = r.movedStart(link.start);
            link.end = empty ? link.start : r.moved(link.end);
            for (int32_t* blockId : {&link.firstBlock, &link.endBlock}) {
                if (*blockId >= r.oldId + 1) {
                    *blockId += r.idDelta;
                }
            }
        }
        if (static_cast<int32_t>(i) == currentLink_) {
            currentLink = static_cast<int32_t>(links.size());
        }
        links.push_back(link);
    }
    if (links.size() > 1) {
        std::stable_sort(links.begin() + 1, links.end(), byStart);
    }
    links_ = std::move(links);
    currentLink_ = currentLink;
}

// The anchors the same way as the links.
void FXQTextLayout::mendAnchors(const Replacement& r) {
    std::deque<AnchorRegion> anchors;
    for (size_t i = 0; i < anchors_.size(); ++i) {
        AnchorRegion anchor = anchors_[i];
        if (i < r.oldAnchors) {
            if (r.inside(anchor.start) && i != 0) {
                continue;
            }
            const bool empty = anchor.end == anchor.start;
            anchor.start = r.movedStart(anchor.start);
            if (anchor.end >= 0) {
                anchor.end = empty ? anchor.start : r.moved(anchor.end);
            }
        }
        anchors.push_back(anchor);
    }
    if (anchors.size() > 1) {
        std::stable_sort(anchors.begin() + 1, anchors.end(), byStart);
    }
    anchors_ = std::move(anchors);
    currentAnchor_ = -1;
}

// Runs and lines made again from the blocks.
void FXQTextLayout::rebuildRuns() {
    runs_.clear();
    lines_.clear();
    totalLines_ = 0;
    buildRuns(root_);
    stateFlags_ |= 2;
}
