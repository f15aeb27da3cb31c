/*
 * Tests the query chain, comparison, metaclass casts and cloning on a small node class that joins
 * three interfaces. The node asks its icon part, its colour part and then the browser item chain,
 * and the first non-null answer wins. Reference counts are read once the temporary references are
 * gone, so a leaked count would show.
 */
#include "processor/interface/interface_item.h"

#include <gtest/gtest.h>

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// A node that relates to another by a number: the same number is the same node, a number that
// starts with this one's digits lies inside it.
class Node : public BrowserItem, public ColorInterface, public IconInterface {
public:
    explicit Node(int number) : number_(number) {}

    Ref<> QueryInterface(InterfaceId id) override {
        // A null reference tests false and falls through to the next part. The class needs this
        // override, since its bases each bring their own QueryInterface for the shared Interface
        // base.
        if (Ref<> found = IconInterface::QueryInterface(id)) {
            return found;
        }
        if (Ref<> found = ColorInterface::QueryInterface(id)) {
            return found;
        }
        return BrowserItem::QueryInterface(id);
    }

    int Relate(Interface* other) override {
        // Gives null both for a null pointer and for an object of another class, so either one is
        // unrelated.
        auto* node = dynamic_cast<Node*>(other);
        if (node == nullptr) {
            return kUnrelated;
        }
        if (node->number_ == number_) {
            return kSame;
        }
        // Dropping the last digit gives the parent: 12 / 10 is 1, so node 12 lies inside node 1.
        // Just one level is seen: 123 / 10 is 12, so 123 is unrelated to 1.
        return node->number_ / 10 == number_ ? kInside : kUnrelated;
    }
    ObjectRef<BrowserItem> Clone() override { return ObjectRef<BrowserItem>(new Node(number_)); }
    int GetColor() override { return 3; }
    int GetIcon(int variant) override { return variant == 1 ? 12 : 1; }
    int GetIconState() override { return 0; }

private:
    int number_;
};

TEST(InterfaceItemTest, TheChainAnswersEveryInterfaceOfTheNodeAndNothingElse) {
    ObjectRef<Node> node(new Node(1));
    for (InterfaceId id :
         {InterfaceIds::kBrowserItem, InterfaceIds::kCompareTree, InterfaceIds::kCompare,
          InterfaceIds::kColorInterface, InterfaceIds::kIconInterface}) {
        Ref<> found = node->QueryInterface(id);
        ASSERT_TRUE(found) << std::hex << id;
        EXPECT_EQ(found.GetMetaClass()->GetInterfaceId(), id);
    }
    EXPECT_EQ(node->GetCount(), 1);  // every answer was released again
    EXPECT_FALSE(node->QueryInterface(InterfaceIds::kTextInterface));
    EXPECT_FALSE(node->QueryInterface(InterfaceIds::kInterface));
    EXPECT_FALSE(node->QueryInterface(InterfaceIds::kBrowser));
}

TEST(InterfaceItemTest, IsEqualHoldsExactlyWhenRelateAnswersTheSameNode) {
    ObjectRef<Node> parent(new Node(1));
    ObjectRef<Node> same(new Node(1));
    ObjectRef<Node> child(new Node(12));
    EXPECT_EQ(parent->Relate(same.Get()), CompareTree::kSame);
    EXPECT_TRUE(parent->IsEqual(same.Get()));
    EXPECT_EQ(parent->Relate(child.Get()), CompareTree::kInside);
    EXPECT_FALSE(parent->IsEqual(child.Get()));
    // The relation is one-way: 1 / 10 is 0 and not 12, so the child sees its parent as unrelated.
    EXPECT_EQ(child->Relate(parent.Get()), CompareTree::kUnrelated);
    EXPECT_FALSE(child->IsEqual(parent.Get()));
}

TEST(InterfaceItemTest, MetaClassesCastOnlyTheirOwnIdAndQueryNothingForNull) {
    ObjectRef<Node> node(new Node(1));
    const auto* meta = InterfaceMetaClass<BrowserItem>::Instance();
    EXPECT_EQ(meta->GetInterfaceId(), InterfaceIds::kBrowserItem);
    // The metaclass takes an untyped pointer, so the conversion to the BrowserItem part must come
    // before the call.
    BrowserItem* item = node.Get();
    EXPECT_TRUE(meta->Cast(InterfaceIds::kBrowserItem, item));
    // A base interface's id is no cast.
    EXPECT_FALSE(meta->Cast(InterfaceIds::kCompareTree, item));
    EXPECT_FALSE(meta->Cast(InterfaceIds::kCompare, item));
    EXPECT_FALSE(meta->QueryInterface(InterfaceIds::kBrowserItem, nullptr));
    EXPECT_EQ(node->GetCount(), 1);
}

TEST(InterfaceItemTest, CloneStandsForTheSameNodeAsANewObject) {
    ObjectRef<Node> node(new Node(7));
    ObjectRef<BrowserItem> copy = node->Clone();
    ASSERT_TRUE(copy);
    // Both sides are BrowserItem pointers, so different addresses mean two objects and not two
    // parts of one.
    EXPECT_NE(static_cast<BrowserItem*>(node.Get()), copy.Get());
    EXPECT_TRUE(copy->IsEqual(node.Get()));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
