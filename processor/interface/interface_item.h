// The interfaces of the nodes of a browser tree: Processor::CompareTree places two nodes in the
// tree relative to each other, Processor::BrowserItem is a node that can copy itself, and
// Processor::ColorInterface and Processor::IconInterface give the small codes that the views
// turn into a colour and an image.
#pragma once

#include "processor/interface/ref_object.h"
#include "processor/variant/compare.h"

namespace Processor {

class CompareTree : public Compare {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kCompareTree;

    // How the node `other` (the Interface part of the other object) stands to this one.
    enum Relation : int {
        kUnrelated = 0,
        kSame = 1,
        kInside = 2,  // the other node lies inside this one
    };

    // Answers its own id and otherwise asks its Compare part.
    Ref<> QueryInterface(InterfaceId id) override;

    // True exactly when Relate of `other` answers kSame.
    [[nodiscard]] bool IsEqual(Interface* other) override;
    [[nodiscard]] virtual int Relate(Interface* other) = 0;

protected:
    ~CompareTree() override = default;
};

class BrowserItem : public CompareTree {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kBrowserItem;

    Ref<> QueryInterface(InterfaceId id) override;

    // A new object of the same kind that stands for the same node.
    [[nodiscard]] virtual ObjectRef<BrowserItem> Clone() = 0;

protected:
    ~BrowserItem() override = default;
};

class ColorInterface : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kColorInterface;

    Ref<> QueryInterface(InterfaceId id) override;

    [[nodiscard]] virtual int GetColor() = 0;

protected:
    ~ColorInterface() override = default;
};

class IconInterface : public virtual Interface {
public:
    static constexpr InterfaceId kInterfaceId = InterfaceIds::kIconInterface;

    Ref<> QueryInterface(InterfaceId id) override;

    // The icon code of the item; `variant` picks one of the item's icons (1 the marker).
    [[nodiscard]] virtual int GetIcon(int variant) = 0;
    [[nodiscard]] virtual int GetIconState() = 0;

protected:
    ~IconInterface() override = default;
};

}  // namespace Processor
