// The element road: a page given as an XML element tree, every element one tag; and the
// replacement of one element of a built page by a new tree.
#include <algorithm>
#include <set>
#include <string>

#include "common/xml/xml_node.h"
#include "widgetlib/FXQTextLayout/fxq_text_format.h"
#include "widgetlib/FXQTextLayout/fxq_text_primitives.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"
#include "widgetlib/FXQTextLayout/fxq_text_lexer.h"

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
    Block* parent = old->parent;
    auto at = parent->children.begin();
    while (at != parent->children.end() && (at->id != old->id || (at->flags & kPlaceholder))) {
        ++at;
    }
    if (at == parent->children.end()) {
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
    const int32_t oldId = at->id;
    const int32_t oldStart = at->start;
    int32_t oldEnd = std::max(at->end, at->start);
    // A paragraph's end tag added a pad after it: the pad goes with the paragraph, and the
    // replacement's own end tag adds its pad again.
    if (at->flags & kParagraph) {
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
    const FormatState startState =
        at->format ? *at->format
                   : (effectiveFormat(parent) ? *effectiveFormat(parent) : *root_.format);

    // Everything that refers to the old element and its descendants goes with them.
    std::set<const Block*> removed;
    int32_t removedCount = 0;
    walk(*at, [&](Block& block) {
        removed.insert(&block);
        if (!(block.flags & kPlaceholder)) {
            ++removedCount;
        }
    });
    for (auto it = ids_.begin(); it != ids_.end();) {
        it = removed.count(it->second) != 0 ? ids_.erase(it) : std::next(it);
    }
    dropPlaceholders(root_, removed);
    // Blocks that come before the old element in document order: an empty old element shares
    // its position with them, and they must not move.
    std::set<const Block*> preceding;
    bool reached = false;
    walk(root_, [&](Block& block) {
        if (&block == &*at) {
            reached = true;
        }
        if (!reached) {
            preceding.insert(&block);
        }
    });
    std::set<const Block*> ancestors;
    for (const Block* up = parent; up != nullptr; up = up->parent) {
        ancestors.insert(up);
    }
    auto next = parent->children.erase(at);
    if (element == nullptr) {
        for (auto& [position, item] : primitives_) {
            if (removed.count(item->block) != 0) {
                item->block = parent;
            }
        }
        runs_.clear();
        lines_.clear();
        totalLines_ = 0;
        buildRuns(root_);
        stateFlags_ |= 2;
        return true;
    }

    std::vector<Block*> later;
    walk(root_, [&](Block& block) {
        if (block.id > oldId) {
            later.push_back(&block);
        }
    });
    std::set<const Block*> before;
    walk(root_, [&](Block& block) { before.insert(&block); });

    std::map<int32_t, FormatState> afterSnapshots;
    for (auto it = snapshots_.lower_bound(oldStart); it != snapshots_.end();) {
        if (it->first >= oldEnd) {
            afterSnapshots.insert(*it);
        }
        it = snapshots_.erase(it);
    }
    std::map<int32_t, primitive*> afterPrimitives;
    for (auto it = primitives_.lower_bound(oldStart); it != primitives_.end();) {
        if (it->first >= oldEnd) {
            afterPrimitives.insert(*it);
        } else {
            it->second->layout = nullptr;
            delete it->second;
        }
        it = primitives_.erase(it);
    }
    const size_t oldLinks = links_.size();
    const size_t oldAnchors = anchors_.size();

    const FXString kept = text_.mid(oldEnd, text_.length() - oldEnd);
    text_.truncate(oldStart);
    const int32_t counterBefore = elementCounter_;
    elementCounter_ = oldId - 1;
    current_ = parent;
    state_ = startState;
    skippedOpens_ = 0;
    const size_t childrenBefore = parent->children.size();
    buildElement(element, handler);
    current_ = &root_;
    skippedOpens_ = 0;

    const int32_t idDelta = (elementCounter_ - (oldId - 1)) - removedCount;
    for (Block* block : later) {
        block->id += idDelta;
    }
    elementCounter_ = counterBefore + idDelta;
    const int32_t delta = (text_.length() - oldStart) - (oldEnd - oldStart);
    text_.append(kept);

    walk(root_, [&](Block& block) {
        if (before.count(&block) == 0) {
            return;
        }
        const bool before = preceding.count(&block) != 0;
        if (!before && block.start >= oldEnd) {
            block.start += delta;
        }
        if ((!before || ancestors.count(&block) != 0) && block.end >= oldEnd) {
            block.end += delta;
        }
    });
    // At a shared position the old record wins: it was written by what follows the element.
    for (auto& [position, state] : afterSnapshots) {
        snapshots_[position + delta] = std::move(state);
    }
    for (auto& [position, item] : afterPrimitives) {
        primitives_[position + delta] = item;
    }

    const auto moved = [&](int32_t position) {
        return position >= oldEnd ? position + delta : position;
    };
    // A region that starts where an empty old element stood began before it.
    const auto movedStart = [&](int32_t position) {
        return position == oldStart && oldStart == oldEnd ? position : moved(position);
    };
    const auto inside = [&](int32_t position) { return position >= oldStart && position < oldEnd; };
    std::deque<LinkRegion> links;
    int32_t currentLink = -1;
    for (size_t i = 0; i < links_.size(); ++i) {
        LinkRegion link = links_[i];
        if (i < oldLinks) {
            if (inside(link.start) && i != 0) {
                continue;
            }
            // An empty region moves with its start.
            const bool empty = link.end == link.start;
            link.start = movedStart(link.start);
            link.end = empty ? link.start : moved(link.end);
            for (int32_t* blockId : {&link.firstBlock, &link.endBlock}) {
                if (*blockId >= oldId + 1) {
                    *blockId += idDelta;
                }
            }
        }
        if (static_cast<int32_t>(i) == currentLink_) {
            currentLink = static_cast<int32_t>(links.size());
        }
        links.push_back(link);
    }
    // The records of the new tree join in document order, as a page built whole has them.
    const auto byStart = [](const auto& a, const auto& b) { return a.start < b.start; };
    if (links.size() > 1) {
        std::stable_sort(links.begin() + 1, links.end(), byStart);
    }
    links_ = std::move(links);
    currentLink_ = currentLink;
    std::deque<AnchorRegion> anchors;
    for (size_t i = 0; i < anchors_.size(); ++i) {
        AnchorRegion anchor = anchors_[i];
        if (i < oldAnchors) {
            if (inside(anchor.start) && i != 0) {
                continue;
            }
            const bool empty = anchor.end == anchor.start;
            anchor.start = movedStart(anchor.start);
            if (anchor.end >= 0) {
                anchor.end = empty ? anchor.start : moved(anchor.end);
            }
        }
        anchors.push_back(anchor);
    }
    if (anchors.size() > 1) {
        std::stable_sort(anchors.begin() + 1, anchors.end(), byStart);
    }
    anchors_ = std::move(anchors);
    currentAnchor_ = -1;

    // What the new tree opened in the parent moves to the old element's place.
    if (parent->children.size() > childrenBefore) {
        parent->children.splice(next, parent->children,
                                std::next(parent->children.begin(), childrenBefore),
                                parent->children.end());
    }
    mendBreakBeforePrimitive(text_.length() - kept.length());
    expandSpans(root_);
    runs_.clear();
    lines_.clear();
    totalLines_ = 0;
    buildRuns(root_);
    stateFlags_ |= 2;
    return true;
}
