// The adapter that shows a runtime browser (a Processor::Browser whose nodes answer the runtime's
// item interfaces) as a browser model of the widget library:
//   FXQBrowserWrapItem<Item>              an item over one counted runtime node, with an owned
//                                         copy of its parent item (its group key)
//   FXQBrowserWrapIterator<Browser, Item> the children of one node, walked by the runtime
//                                         browser's own iterator, then the mounted browsers'
//   FXQBrowserWrap<Browser, Item>         the browser model over the runtime browser: its
//                                         iterators and the texts its nodes give
// Items hold references to runtime nodes only; iterators are made afresh for every walk, so
// nothing of the runtime tree is cached beyond the parent copies.
#pragma once

#include <cstdint>
#include <memory>

#include "processor/gc/member_ref.h"
#include "processor/interface/interface_browser.h"
#include "processor/interface/interface_item.h"
#include "processor/interface/interface_text.h"
#include "processor/string/string.h"
#include "widgetlib/app/fxq_format_arg.h"
#include "widgetlib/browser/fxq_browser.h"
#include "widgetlib/browser/fxq_browser_iterators.h"

template <class Item>
class FXQBrowserWrapItem : public FXQBrowserItem {
public:
    static const FXMetaClass metaClass;
    const FXMetaClass* getMetaClass() const override;

    FXQBrowserWrapItem() = default;
    // One reference to the node; the parent, when given, is copied.
    explicit FXQBrowserWrapItem(Processor::Ref<Item> object, const FXQBrowserItem* parent = nullptr)
        : object_(std::move(object)), parent_(parent != nullptr ? parent->clone() : nullptr) {}
    FXQBrowserWrapItem(const FXQBrowserWrapItem& other)
        : FXQBrowserItem(other),
          object_(other.object_),
          parent_(other.parent_ ? other.parent_->clone() : nullptr) {}
    FXQBrowserWrapItem& operator=(const FXQBrowserWrapItem&) = delete;
    ~FXQBrowserWrapItem() override = default;

    const Processor::Ref<Item>& getObject() const { return object_; }

    // 1 the same node, 2 the other node lies inside this one, 0 otherwise (also for an item of
    // another kind). Two items without a node are the same; one without a node holds any other.
    int32_t compare(const FXQBrowserItem* other) const override {
        const auto* wrapped = dynamic_cast<const FXQBrowserWrapItem*>(other);
        if (wrapped == nullptr) {
            return COMPARE_UNRELATED;
        }
        if (!object_) {
            return wrapped->object_ ? COMPARE_CONTAINS : COMPARE_SAME;
        }
        if (!wrapped->object_) {
            return COMPARE_UNRELATED;
        }
        Processor::Interface* theirs = wrapped->object_.Get();
        if (auto tree = object_.template Query<Processor::CompareTree>()) {
            const int relation = tree->Relate(theirs);
            return relation == COMPARE_SAME || relation == COMPARE_CONTAINS ? relation
                                                                            : COMPARE_UNRELATED;
        }
        if (auto plain = object_.template Query<Processor::Compare>()) {
            return plain->IsEqual(theirs) ? COMPARE_SAME : COMPARE_UNRELATED;
        }
        return COMPARE_UNRELATED;
    }
    FXQBrowserItem* clone() const override { return new FXQBrowserWrapItem(*this); }
    bool isFolder() const override { return object_ && object_->HasChildren(); }
    // A copy of the stored parent, or null.
    FXQBrowserItem* getParent() const override {
        const FXQBrowserItem* parent = getGroupKey();
        return parent != nullptr ? parent->clone() : nullptr;
    }
    // The stored parent (owned by the item): the item that stands for its group.
    virtual const FXQBrowserItem* getGroupKey() const { return parent_.get(); }
    void setParent(const FXQBrowserItem* parent) {
        parent_.reset(parent != nullptr ? parent->clone() : nullptr);
    }

    // The node's text of the kind; out is left alone and the answer is false when the item has
    // no node, the node no text interface, or no text of that kind.
    bool getText(int32_t kind, FXString& out) const {
        if (!object_) {
            return false;
        }
        auto texts = object_.template Query<Processor::TextInterface>();
        Processor::String text;
        if (!texts || !texts->GetText(kind, text, 0)) {
            return false;
        }
        out = fxqToFXString(text);
        return true;
    }

protected:
    Processor::Ref<Item> object_;
    mutable std::unique_ptr<FXQBrowserItem> parent_;
};

template <class Browser, class Item>
class FXQBrowserWrapIterator : public FXQBrowserIterator {
public:
    FXQBrowserWrapIterator(const FXQBrowserItem* parent, const FXQBrowser::MountTable& mounts,
                           Processor::ObjectRef<Processor::Browser> browser)
        : FXQBrowserIterator(parent, mounts), browser_(std::move(browser)) {}
    ~FXQBrowserWrapIterator() override {
        children_.reset();
        browser_ = nullptr;
    }

    void reset() override {
        children_.reset();
        FXQBrowserIterator::reset();
    }
    // Asks the runtime browser for the children of the parent's node on first use.
    bool start() override {
        if (!children_ && browser_) {
            const auto* parent = dynamic_cast<const Item*>(getParent());
            children_ = browser_->GetIterator(
                parent != nullptr ? Processor::Ref<>(parent->getObject()) : Processor::Ref<>());
        }
        return FXQBrowserIterator::start();
    }
    void next() override {
        if (ownValid()) {
            children_->Next();
            dropCurrent();
        }
        FXQBrowserIterator::next();
    }

protected:
    bool ownValid() const override { return children_ && children_->IsValid(); }
    // A new item for the runtime iterator's node, of the parent's browser, with a copy of the
    // parent as its parent.
    FXQBrowserItem* fetch() override {
        if (!ownValid()) {
            return FXQBrowserIterator::fetch();
        }
        auto node = Processor::Ref<typename Item::Node>::From(
            children_->GetCurrent().QueryInterface(Item::Node::kInterfaceId));
        if (!node) {
            return nullptr;
        }
        auto* item = new Item(std::move(node), getParent());
        if (getParent() != nullptr) {
            item->ownerId = getParent()->ownerId;
        }
        return item;
    }

private:
    Processor::ObjectRef<Processor::Browser> browser_;
    std::unique_ptr<Processor::Iterator> children_;
};

template <class Browser, class Item>
class FXQBrowserWrap : public FXQBrowser {
public:
    FXQBrowserWrap(FXQuelmarApp* app, Browser* browser)
        : FXQBrowser(app), browser_(this, browser) {}
    ~FXQBrowserWrap() override { browser_.Clear(); }

    Processor::ObjectRef<Browser> getWrapped() const { return browser_.Get(); }

    iterator* createChildIterator(const FXQBrowserItem* parent, const MountTable& mounts,
                                  uint32_t) override {
        Processor::ObjectRef<Browser> browser = browser_.Get();
        if (!browser) {
            return nullptr;
        }
        return new FXQBrowserWrapIterator<Browser, Item>(
            parent, mounts, Processor::ObjectRef<Processor::Browser>(browser.Get()));
    }
    // Text kind 0, the name.
    FXString getItemTitle(const FXQBrowserItem* item) override { return textOf(item, 0); }
    // Text kind 1, the second text.
    FXString getItemHelp(const FXQBrowserItem* item) override { return textOf(item, 1); }
    // Text kind 4, the tip.
    FXString getItemTip(const FXQBrowserItem* item) override { return textOf(item, 4); }

protected:
    static FXString textOf(const FXQBrowserItem* item, int32_t kind) {
        FXString text;
        if (const auto* wrapped =
                dynamic_cast<const FXQBrowserWrapItem<typename Item::Node>*>(item)) {
            (void)wrapped->getText(kind, text);
        }
        return text;
    }

private:
    Processor::MemberRef<Browser> browser_;
};
