#include "processor/operation/control.h"

#include <gtest/gtest.h>

#include <vector>

#include "processor/operation/operation_context_impl.h"
#include "processor/operation/size_control.h"
#include "tests/support/text.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

class PlainControl : public Control {
public:
    explicit PlainControl(OperationContext* owner = nullptr) : Control(owner) {}
    int32_t GetText(String&) override { return 0; }
    void SetText(const String&) override {}
};

class Watcher : public ControlObserver {
public:
    void OnControlChanged(Control* source) override { sources.push_back(source); }
    std::vector<Control*> sources;
};

// A size control over a stored value that counts the changes it reports.
class Size : public SizeControl {
public:
    Size(OperationContext* owner, uint32_t flags, double value)
        : SizeControl(owner, flags), value_(value) {}
    double GetValue() override { return value_; }
    void SetValue(double value) override { value_ = value; }

private:
    double value_;
};

class CountingContext : public OperationContextImpl {
public:
    void ControlChanged(Control* control, int32_t argument) override {
        ++changes;
        OperationContextImpl::ControlChanged(control, argument);
    }
    int changes = 0;
};

TEST(ControlTest, PlainControlDefaults) {
    PlainControl control;
    EXPECT_EQ(control.GetMaximum(), 2147483647);
    EXPECT_EQ(control.GetValue(), 0.0);
    EXPECT_TRUE(control.CanIncrease());
    EXPECT_TRUE(control.CanDecrease());
    EXPECT_FALSE(control.Refresh(&control));
    control.SetValue(5);
    control.Increase();
    control.Decrease();
    EXPECT_EQ(control.GetValue(), 0.0);
    control.Changed(0);  // no context: nothing happens
}

TEST(ControlTest, OwnerIsHeldWithoutACountAndReadsNullOnceTheContextWent) {
    auto context = MakeObject<CountingContext>();
    PlainControl control(context.Get());  // not stored: it outlives the context
    EXPECT_EQ(context->GetCount(), 1);
    EXPECT_EQ(control.GetOwner().Get(), static_cast<OperationContext*>(context.Get()));
    control.Changed(0);
    EXPECT_EQ(context->changes, 1);
    context = nullptr;  // the last count: the context goes at once
    EXPECT_FALSE(control.GetOwner());
    control.Changed(0);  // reaches nothing
}

TEST(ControlTest, ObserversAreToldInOrderAndRemovedOneEntryAtATime) {
    PlainControl control;
    PlainControl source;
    Watcher first;
    Watcher second;
    control.AddObserver(&first);
    control.AddObserver(&second);
    control.AddObserver(&first);
    control.RemoveObserver(&first);
    control.RemoveObserver(nullptr);  // absent: nothing
    control.Notify(&source);
    EXPECT_EQ(first.sources, std::vector<Control*>{&source});
    EXPECT_EQ(second.sources, std::vector<Control*>{&source});
}

TEST(SizeControlTest, StepsByTheTable) {
    struct Case {
        uint32_t flags;
        double value;
        int32_t step;
    } cases[] = {
        {1, 50, 2},             // 5 % of 50 is 2.5, truncated
        {1, 10, 0},             // 0.5 truncated
        {1, -50, 2},            // the step's absolute value
        {1, 1e15, 2147483647},  // beyond 32 bits: the largest step
        {0, 50, 1},
        {2, 1e15, 1},  // only bit 0 makes the step proportional
    };
    for (const Case& c : cases) {
        Size control(nullptr, c.flags, c.value);
        EXPECT_EQ(control.GetStep(c.value), c.step) << c.flags << " " << c.value;
    }
}

TEST(SizeControlTest, TextIsTheSizeInTheUnitItCallsFor) {
    struct Case {
        double value;
        std::u16string text;
        uint32_t unit;
    } cases[] = {
        {1.5 * 1024 * 1024 * 1024, u"1.5 GB", 3},
        {1536, u"1.5 KB", 1},
        {999, u"999 bytes", 0},
        {123.4 * 1024 * 1024, u"123.4 MB", 2},
    };
    for (const Case& c : cases) {
        Size control(nullptr, 0, c.value);
        String text;
        const int32_t length = control.GetText(text);
        EXPECT_EQ(TestSupport::U16(text), c.text);
        EXPECT_EQ(length, text.length());
        EXPECT_EQ(control.GetUnit(), c.unit);
    }
}

TEST(SizeControlTest, TextIsReadInTheUnitShownAndAlwaysReportsTheChange) {
    auto context = MakeObject<CountingContext>();
    auto* control = new Size(context.Get(), 0, 1.5 * 1024 * 1024 * 1024);
    context->SetControl(1, control);
    String shown;
    (void)control->GetText(shown);  // shows GB
    control->SetText(u"2");
    EXPECT_EQ(control->GetValue(), 2.0 * 1024 * 1024 * 1024);
    EXPECT_EQ(context->changes, 1);
    control->SetText(u"2");  // the same value: reported again
    EXPECT_EQ(context->changes, 2);
    control->SetText(u"512 MB");
    EXPECT_EQ(control->GetValue(), 512.0 * 1024 * 1024);
    // A text that holds no size leaves the value as it was.
    control->SetText(u"lots");
    EXPECT_EQ(control->GetValue(), 512.0 * 1024 * 1024);
    EXPECT_EQ(context->changes, 4);
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
