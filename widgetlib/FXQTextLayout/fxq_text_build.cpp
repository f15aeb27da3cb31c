// The text-buffer operations of the handlers, the result codes, and the finishing steps of a
// page: closing what is open, span placeholders of tables and the runs of the text.
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "toolkit/app/fx_app.h"
#include "widgetlib/FXQTextLayout/fxq_text_layout.h"

namespace {

// A position of -1 therefore means "append". With a length of 10, both -1 and 11 give 10, while 0
// and 10 stay as they are.
int32_t atOrEnd(int32_t position, int32_t length) {
    return position < 0 || position > length ? length : position;
}

}  // namespace

// The context points into the layout's own members, so what a handler changes through it takes
// effect at once. `position` is a copy of the text length and does not follow later insertions;
// buildElement sets it again before the end handler runs.
FXQTextLayout::FormatContext FXQTextLayout::newContext() {
    FormatContext context;
    context.layout = this;
    context.state = &state_;
    context.current = &current_;
    context.currentAnchor = &currentAnchor_;
    context.currentLink = &currentLink_;
    context.position = text_.length();
    return context;
}

int32_t FXQTextLayout::lineBreak(int32_t position) {
    position = atOrEnd(position, text_.length());
    // A soft break just before the position is upgraded to a line feed, so the length does not
    // change and one break does not become two.
    if (position > 0 && text_.at(position - 1) == kPageSoftBreak) {
        text_.setAt(position - 1, u'\n');
        return position;
    }
    text_.insert(position, u'\n');
    return position;
}

int32_t FXQTextLayout::softBreak(int32_t position) {
    position = atOrEnd(position, text_.length());
    // No soft break goes to the start of the text or behind another break, so repeated calls do
    // not pile up breaks.
    if (position == 0) {
        return position;
    }
    const char16_t before = text_.at(position - 1);
    if (before != u'\n' && before != kPageSoftBreak) {
        text_.insert(position, kPageSoftBreak);
    }
    return position;
}

// Only the text grows: snapshots, primitives and block positions behind the insertion are not
// moved. Code that inserts before them has to shift them itself, as mendBreakBeforePrimitive does.
int32_t FXQTextLayout::insertText(int32_t position, const FXString& text) {
    position = atOrEnd(position, text_.length());
    text_.insert(position, text);
    return position;
}

// The layout takes ownership of the item. The marker is set between soft breaks, and the position
// returned is that of the break after it: in an empty text the buffer becomes break, marker, break
// and the result is 2.
int32_t FXQTextLayout::addPrimitive(int32_t position, primitive* item) {
    position = atOrEnd(position, text_.length());
    item->layout = this;
    item->block = current_;
    const int32_t start = current_ != nullptr ? current_->start : 0;
    if (position >= start) {
        // At position 0 there is no character before, which counts as no break, so a soft break is
        // put in there too. mendBreakBeforePrimitive applies the same rule and must stay in step.
        const char16_t before = position > 0 ? text_.at(position - 1) : 0;
        if (before != u'\n' && before != kPageSoftBreak) {
            text_.insert(position, kPageSoftBreak);
            ++position;
        }
    }
    text_.insert(position, kPagePrimitive);
    auto old = primitives_.find(position);
    // The map holds one primitive for a position, so a different one already there is detached and
    // deleted; adding the same item again must not delete it.
    if (old != primitives_.end() && old->second != item) {
        old->second->layout = nullptr;
        delete old->second;
    }
    primitives_[position] = item;
    if (stateFlags_ & 1) {
        item->create();
    }
    text_.insert(position + 1, kPageSoftBreak);
    return position + 1;
}

// A state holds from its position up to the next key of the map. A second snapshot at the same
// position replaces the first.
int32_t FXQTextLayout::snapshotState(int32_t position, const FormatState& state) {
    position = atOrEnd(position, text_.length());
    snapshots_[position] = state;
    return position;
}

void FXQTextLayout::appendText(const FXString& piece) {
    // A primitive marker in outside text would stand for a primitive that does not exist.
    for (int32_t i = 0; i < piece.length(); ++i) {
        if (piece.at(i) != kPagePrimitive) {
            text_.append(piece.at(i));
        }
    }
}

bool FXQTextLayout::applyResult(int32_t code, FormatContext& context) {
    if (code == kResultLineBreak) {
        lineBreak(-1);
    } else if (code == kResultInsertText) {
        appendText(context.insert);
    }
    // The snapshot comes after the insertion, so the state starts behind the inserted text.
    snapshotState(-1, state_);
    return code == kResultRowEnd || code == kResultCellEnd || code == kResultTableEnd ||
           code == kResultSwallowNewline;
}

void FXQTextLayout::finish() {
    const int32_t length = text_.length();
    // Blocks and anchors are closed before anything is derived from them: placeholders copy the
    // cell's end, and runs are cut at block ends. The anchor loop relies on closeAnchor moving
    // `currentAnchor_` on until it is negative.
    for (Block* block = current_; block != nullptr;) {
        block = closeBlock(block, length);
    }
    current_ = &root_;
    skippedOpens_ = 0;
    while (currentAnchor_ >= 0) {
        closeAnchor(currentAnchor_, length);
    }
    expandSpans(root_);
    totalLines_ = 0;
    runs_.clear();
    buildRuns(root_);
    stateFlags_ |= 2;
}

void FXQTextLayout::expandSpans(Block& block) {
    if (block.flags & kTable) {
        // Spans are used up as their placeholders are made, so the passes stop at the first one
        // that adds nothing.
        while (expandTable(block)) {
        }
    }
    for (Block& child : block.children) {
        expandSpans(child);
    }
}

namespace {

int32_t spanOf(const FXQTextLayout::Block& cell) {
    return cell.colspan > 1 ? cell.colspan : 1;
}

// A placeholder's `parent` is the real cell and not its row, even when it is made from another
// placeholder; dropPlaceholders depends on this. It shares the cell's id and is empty, since both
// its ends are the cell's end.
FXQTextLayout::Block makePlaceholder(FXQTextLayout::Block& cell) {
    FXQTextLayout::Block holder;
    FXQTextLayout::Block* real = (cell.flags & FXQTextLayout::kPlaceholder) ? cell.parent : &cell;
    holder.id = cell.id;
    holder.flags = cell.flags | 0x2608;
    holder.start = holder.end = cell.end;
    holder.width = cell.width;
    holder.height = cell.height;
    holder.padding = cell.padding;
    holder.spacing = cell.spacing;
    holder.parent = real;
    return holder;
}

}  // namespace

bool FXQTextLayout::expandTable(Block& table) {
    bool added = false;
    for (auto row = table.children.begin(); row != table.children.end(); ++row) {
        if (!(row->flags & kRow)) {
            continue;
        }
        int32_t column = 0;
        for (auto cell = row->children.begin(); cell != row->children.end(); ++cell) {
            // Row spans go first, because the holder below must copy the column span before it is
            // cut to 1. A cell with both spans at 2 puts a holder of colspan 2 into the next row,
            // which is widened when the walk gets there.
            if (cell->rowspan >= 2) {
                auto next = row;
                for (++next; cell->rowspan >= 2 && next != table.children.end(); ++next) {
                    if (!(next->flags & kRow)) {
                        continue;
                    }
                    Block holder = makePlaceholder(*cell);
                    holder.colspan = cell->colspan;
                    auto at = next->children.begin();
                    // The place is counted in columns, not in cells: for column 2, a first cell
                    // with colspan 2 is enough to pass. A shorter row gets the holder at its end.
                    for (int32_t counted = 0; at != next->children.end() && counted < column;
                         ++at) {
                        counted += spanOf(*at);
                    }
                    next->children.insert(at, std::move(holder));
                    --cell->rowspan;
                    added = true;
                }
                // Spans past the last row are cut where the rows end.
                cell->rowspan = 1;
            }
            if (cell->colspan >= 2) {
                auto after = std::next(cell);
                while (cell->colspan >= 2) {
                    row->children.insert(after, makePlaceholder(*cell));
                    --cell->colspan;
                    added = true;
                }
            }
            // The column span is 1 by now; the placeholders just inserted are visited next and
            // count for themselves.
            column += spanOf(*cell);
        }
    }
    return added;
}

// `firstRun` to `endRun` is a half-open range that includes the runs of the children. A block
// [0,10) with a child [3,6) is cut as 0-3, the child's 3-6, then 6-10, so children must be in text
// order.
void FXQTextLayout::buildRuns(Block& block) {
    block.firstRun = static_cast<int32_t>(runs_.size());
    int32_t from = block.start;
    for (Block& child : block.children) {
        // A placeholder in a lower row still has the position of the cell above; following it
        // would set `from` back and give the same text out twice.
        if (child.flags & kPlaceholder) {
            continue;
        }
        segment(from, child.start);
        buildRuns(child);
        from = child.end;
    }
    segment(from, block.end);
    block.endRun = static_cast<int32_t>(runs_.size());
}

// Offsets from the iterator count from the start of the piece; `from` is added to get positions in
// the text. Tabs and line feeds end a run but belong to none: "a\tb" gives [0,1) and then [2,3)
// with kAtTab.
void FXQTextLayout::segment(int32_t from, int32_t to) {
    from = std::max(from, 0);
    to = std::min(to, text_.length());
    if (from >= to || app_ == nullptr) {
        return;
    }
    icu::BreakIterator* breaks = app_->getLineBreakIterator();
    if (breaks == nullptr) {
        return;
    }
    const icu::UnicodeString piece(text_.unicodeString(), from, to - from);
    breaks->setText(piece);
    segmentLines_ = 1;
    uint16_t pending = 0;
    const int32_t length = to - from;
    int32_t c = 0;
    while (c < length) {
        const int32_t h = breaks->following(c);
        if (h == icu::BreakIterator::DONE || h <= c) {
            break;
        }
        int32_t end = h;
        int32_t next = h;
        bool tab = false;
        for (int32_t i = c; i < h; ++i) {
            if (piece.charAt(i) == u'\t') {
                end = i;
                next = i + 1;
                tab = true;
                break;
            }
        }
        Run run;
        run.flags = pending;
        pending = 0;
        bool lineEnd = false;
        if (!tab && end > c && piece.charAt(end - 1) == u'\n') {
            lineEnd = true;
            --end;
        }
        if (tab) {
            pending |= Run::kAtTab;
            // A tab at the very start of the text makes no empty run; its flag waits in `pending`
            // for the run that follows.
            if (from + end == 0) {
                c = next;
                continue;
            }
        }
        for (int32_t i = c; i < end; ++i) {
            if (piece.charAt(i) == kPagePrimitive) {
                run.flags |= Run::kObject;
                break;
            }
        }
        run.start = from + c;
        run.end = from + end;
        if (end > c && piece.charAt(end - 1) == u' ') {
            run.flags |= Run::kBlank;
            // A run takes its format from its start, so a blank with a snapshot of its own needs
            // its own run. For "ab " with a snapshot at 2, the runs are [0,2) and [2,3).
            if (end - 1 > c && snapshots_.count(from + end - 1) != 0) {
                Run word = run;
                word.end = from + end - 1;
                appendRun(word);
                run.start = from + end - 1;
                run.flags = 0;
            }
        } else {
            while (run.end > run.start && !isBreakAllowed(text_.at(run.end - 1))) {
                --run.end;
            }
        }
        // This comes after the split, so the flag lands on the last run of the line.
        if (lineEnd) {
            run.flags |= Run::kLineEnd;
            pending = 0;
            ++segmentLines_;
        }
        appendRun(run);
        c = next;
    }
    // The iterator is shared: it must not keep the piece, which goes out of scope here.
    static const icu::UnicodeString kNothing;
    breaks->setText(kNothing);
    totalLines_ += segmentLines_;
}

void FXQTextLayout::appendRun(Run run) {
    // The copy is flagged, not the caller's run, so the two halves of a split are each judged by
    // the state at their own start.
    if (stateAt(run.start).flags & kNoWrap) {
        run.flags |= Run::kJoined;
    }
    runs_.push_back(run);
}
