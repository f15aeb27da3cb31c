// The iterators of the browser model.
//   FXQBrowserIterator     the children of one parent: the browser's own (supplied by a derived
//                          class through ownValid and fetch), then the contributions of the
//                          sub-browsers mounted on the parent, in mount id order.
//   FXQStlBrowserIterator  the elements of an item list between two positions.
//   FXQCheckIterator       the effective checked items of a browser with hierarchical checks:
//                          a checked folder with exclusions below it is replaced by its shown,
//                          non-excluded descendants, recursively.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "processor/interface/ref_object.h"
#include "widgetlib/browser/fxq_browser.h"

class FXQBrowserIterator : public FXQBrowser::iterator {
public:
    // Takes the mount records of the table whose mount item equals the parent.
    FXQBrowserIterator(const FXQBrowserItem* parent, const FXQBrowser::MountTable& mounts);
    ~FXQBrowserIterator() override;
    FXQBrowserIterator(const FXQBrowserIterator&) = delete;
    FXQBrowserIterator& operator=(const FXQBrowserIterator&) = delete;

    void reset() override;
    void next() override;
    bool isValid() const override;
    bool start() override;
    FXQBrowserItem* current() override;
    const FXQBrowserItem* currentConst() const override;

    const FXQBrowserItem* getParent() const { return parent_.get(); }

protected:
    // No parent and no mount records: only the derived class's own items.
    FXQBrowserIterator();

    // A new item for the current position: a derived class answers its own item while its own
    // items are valid, and the base's answer (a clone of the record's sub-root) otherwise.
    virtual FXQBrowserItem* fetch();
    // Whether the derived class's own position holds an item; the base has none.
    virtual bool ownValid() const;

    // Drops the cached current item (a derived class calls it when its own position moves).
    void dropCurrent();

private:
    // Moves to the next contribution of the mount records, starting at position_.
    void settle();

    std::unique_ptr<FXQBrowserItem> parent_;
    mutable std::unique_ptr<FXQBrowserItem> current_;
    std::vector<const FXQBrowser::Mount*> records_;
    // Position in records_; -1 while the own items are not done.
    int32_t position_ = -1;
    std::unique_ptr<FXQBrowser::iterator> nested_;
};

class FXQStlBrowserIterator : public FXQBrowserIterator {
public:
    using Position = FXQBrowser::ItemList::const_iterator;

    FXQStlBrowserIterator(Position first, Position last);

    void reset() override;
    void next() override;
    bool start() override;
    // The list element itself.
    FXQBrowserItem* current() override;

protected:
    FXQBrowserItem* fetch() override;
    bool ownValid() const override;

private:
    Position first_;
    Position position_;
    Position last_;
};

class FXQCheckIterator : public FXQBrowser::iterator {
public:
    explicit FXQCheckIterator(FXQBrowser* browser);
    ~FXQCheckIterator() override;

    void reset() override;
    void next() override;
    bool isValid() const override;
    bool start() override;
    FXQBrowserItem* current() override;
    const FXQBrowserItem* currentConst() const override;

private:
    // Settles on an item to yield at or after the current set-1 element.
    void normalise();
    // Whether an element of the excluded set lies below the item.
    bool hasExclusionBelow(const FXQBrowserItem* item) const;
    // Advances the child iterators to the next child to yield; false when the walk below the
    // current set-1 element is done.
    bool advanceChildren(bool step);

    Processor::ObjectRef<FXQBrowser> browser_;
    FXQBrowser::ItemList::const_iterator position_;
    FXQBrowser::ItemList::const_iterator end_;
    const FXQBrowser::ItemList* excluded_;
    std::unique_ptr<FXQBrowser::iterator> child_;
    std::vector<std::unique_ptr<FXQBrowser::iterator>> stack_;
};
