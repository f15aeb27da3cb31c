// Selection filters: the caller's callback, the exclusion list of the include/exclude entry point
// and name masks over another filter; the test a filter puts to a node, and the merging of two
// mask filters when two selections of one directory are united.
#include <algorithm>

#include "archive/sel_dir/sel_node.h"

namespace {

bool Contains(const MaskList& masks, const UString& mask) {
    return std::find(masks.begin(), masks.end(), mask) != masks.end();
}

}  // namespace

SelNodeFilter::~SelNodeFilter() = default;

bool SelectedFile::accept(SelectionCallback* callback, const MaskList* masks, bool include) {
    if (callback == nullptr) {
        return true;
    }
    if (masks != nullptr && !masks->empty()) {
        const char16_t* leaf = name();
        bool matched = false;
        for (const UString& mask : *masks) {
            if (callback->match_mask(dir_.get(), leaf, mask)) {
                matched = true;
                break;
            }
        }
        if (include != matched) {
            return false;
        }
    }
    return callback->accept_file(value, dir_.get(), id_.get(), entry(), path_);
}

bool SelectedDir::accept(SelectionCallback* callback, const MaskList* masks, bool include) {
    if (type_ == kLocationKindA || type_ == kLocationKindB) {
        return false;
    }
    if (callback == nullptr) {
        return true;
    }
    return callback->accept_dir(value, dir_.get(), entry(), path_, name_);
}

bool SelNodeFilterImpl::skip(SelNode& node, const MaskList* masks, bool include) {
    return !node.accept(callback_, masks, include);
}

FilterRef SelNodeFilterImpl::clone() {
    return make_counted<SelNodeFilterImpl>(callback_);
}

bool SimpleSelNodeFilter::skip(SelNode& node, const MaskList* masks, bool include) {
    for (const NodeRef& listed : excluded) {
        if (listed->same_entry(node)) {
            return true;
        }
    }
    return false;
}

FilterRef SimpleSelNodeFilter::clone() {
    auto copy = make_counted<SimpleSelNodeFilter>();
    copy->excluded = excluded;
    return copy;
}

bool SelNodeSubFilterImpl::skip(SelNode& node, const MaskList* masks, bool include) {
    if (!inner_) {
        return false;
    }
    if (masks == nullptr) {
        return inner_->skip(node, &masks_, mode_ != 0);
    }
    MaskList joined = *masks;
    joined.insert(joined.end(), masks_.begin(), masks_.end());
    return inner_->skip(node, &joined, mode_ != 0);
}

void SelNodeSubFilterImpl::merge(SelNodeFilter& other) {
    if (other.kind() == 0) {
        masks_.clear();
        return;
    }
    if (other.kind() != 2) {
        return;
    }
    auto& sub = static_cast<SelNodeSubFilterImpl&>(other);
    const MaskList& theirs = sub.masks_;
    if (theirs.empty()) {
        masks_.clear();
        return;
    }
    if (mode_ != sub.mode_) {
        if (mode_ == 0) {
            // Leaving out fewer: what the other takes is no longer left out.
            for (const UString& mask : theirs) {
                auto found = std::find(masks_.begin(), masks_.end(), mask);
                if (found != masks_.end()) {
                    masks_.erase(found);
                }
            }
            return;
        }
        // This takes masks, the other leaves some out: the union leaves out what the other
        // leaves out and this does not take.
        MaskList left;
        for (const UString& mask : theirs) {
            if (!Contains(masks_, mask)) {
                left.push_back(mask);
            }
        }
        masks_ = std::move(left);
        mode_ = 0;
        return;
    }
    if (mode_ != 0) {
        for (const UString& mask : theirs) {
            if (!Contains(masks_, mask)) {
                masks_.push_back(mask);
            }
        }
        return;
    }
    MaskList both;
    for (const UString& mask : theirs) {
        if (Contains(masks_, mask)) {
            both.push_back(mask);
        }
    }
    masks_ = std::move(both);
}

FilterRef SelNodeSubFilterImpl::clone() {
    return make_counted<SelNodeSubFilterImpl>(inner_, masks_, mode_);
}

FilterRef make_sub_filter(const FilterRef& inner, const MaskList& masks, uint8_t mode) {
    return make_counted<SelNodeSubFilterImpl>(inner, masks, mode);
}
