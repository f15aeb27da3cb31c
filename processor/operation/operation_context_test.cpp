#include "processor/operation/operation_context_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "processor/commit/testing/commit_fakes.h"
#include "processor/gc/collector.h"
#include "processor/gc/member_ref.h"
#include "processor/operation/control.h"

namespace Processor {
namespace {
namespace CORVALEN_UNIT {

// A control that reports its life and answers Refresh as told.
class Probe : public Control {
public:
    Probe(OperationContext* owner, std::vector<int>* log, int name, bool refreshes,
          int* destroyed = nullptr)
        : Control(owner), log_(log), name_(name), refreshes_(refreshes), destroyed_(destroyed) {}
    ~Probe() override {
        if (destroyed_ != nullptr) {
            ++*destroyed_;
        }
    }
    int32_t GetText(String& out) override {
        out = String(u"probe");
        return out.length();
    }
    void SetText(const String&) override { Changed(0); }
    bool Refresh(Control* source) override {
        log_->push_back(name_);
        lastSource = source;
        return refreshes_;
    }
    void Notify(Control* source) override {
        log_->push_back(-name_);
        Control::Notify(source);
    }
    Control* lastSource = nullptr;

private:
    std::vector<int>* log_;
    int name_;
    bool refreshes_;
    int* destroyed_;
};

class Context : public OperationContextImpl {};

TEST(OperationContextTest, HoldsControlsByIdAndDeletesThemAtTheEnd) {
    int destroyed = 0;
    std::vector<int> log;
    Probe* replaced = nullptr;
    {
        auto context = MakeObject<Context>();
        EXPECT_EQ(context->GetControl(7), nullptr);
        replaced = new Probe(context.Get(), &log, 1, false, &destroyed);
        context->SetControl(7, replaced);
        EXPECT_EQ(context->GetControl(7), replaced);
        auto* second = new Probe(context.Get(), &log, 2, false, &destroyed);
        context->SetControl(7, second);
        EXPECT_EQ(context->GetControl(7), second);
        EXPECT_EQ(destroyed, 0);  // the replaced control is not the context's any more
        context->SetControl(3, new Probe(context.Get(), &log, 3, false, &destroyed));
    }
    EXPECT_EQ(destroyed, 2);
    delete replaced;
    EXPECT_EQ(destroyed, 3);
}

TEST(OperationContextTest, AChangeRefreshesEveryControlInIdOrderAndNotifiesThoseThatChanged) {
    std::vector<int> log;
    auto context = MakeObject<Context>();
    auto* high = new Probe(context.Get(), &log, 30, true);
    auto* low = new Probe(context.Get(), &log, 10, false);
    auto* middle = new Probe(context.Get(), &log, 20, true);
    context->SetControl(30, high);
    context->SetControl(10, low);
    context->SetControl(20, middle);
    low->SetText(u"x");  // reports its change through the context
    EXPECT_EQ(log, (std::vector<int>{10, 20, -20, 30, -30}));
    EXPECT_EQ(high->lastSource, low);
    EXPECT_EQ(low->lastSource, low);
}

TEST(OperationContextTest, ForwardsTheMessengerOperations) {
    auto context = MakeObject<Context>();
    Messenger::Message message;
    EXPECT_EQ(context->ShowMessage(message), 0);
    context->CloseMessage(3);
    context->CloseAllMessages();
    EXPECT_FALSE(context->GetMessenger());

    auto messenger = MakeObject<Testing::AnsweringMessenger>(0x20000);
    context->SetMessenger(Ref<Messenger>(messenger.Get()));
    EXPECT_EQ(context->ShowMessage(message), 0x20000);
    context->CloseMessage(3);
    context->CloseAllMessages();
    EXPECT_EQ(messenger->closed, std::vector<uint32_t>{3});
    EXPECT_EQ(messenger->closedAll, 1);
    EXPECT_EQ(context->GetMessenger().Get(), messenger.Get());
}

class CountedContext : public OperationContextImpl {
public:
    explicit CountedContext(std::atomic<int>& destroyed) : destroyed_(destroyed) {}

protected:
    ~CountedContext() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

// A messenger that keeps the context whose questions it shows.
class KeepingMessenger : public Testing::AnsweringMessenger {
public:
    explicit KeepingMessenger(std::atomic<int>& destroyed)
        : AnsweringMessenger(1), context(static_cast<RefObject*>(this)), destroyed_(destroyed) {}
    MemberRef<OperationContext> context;

protected:
    ~KeepingMessenger() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

TEST(OperationContextTest, ContextAndAMessengerThatKeepsItAreFreedTogether) {
    std::atomic<int> destroyed{0};
    int controlsDestroyed = 0;
    std::vector<int> log;
    {
        auto context = MakeObject<CountedContext>(destroyed);
        context->SetControl(1, new Probe(context.Get(), &log, 1, false, &controlsDestroyed));
        auto messenger = MakeObject<KeepingMessenger>(destroyed);
        messenger->context = context.Get();
        context->SetMessenger(Ref<Messenger>(messenger.Get()));
        Messenger::Message message;
        EXPECT_EQ(context->ShowMessage(message), 1);
    }
    for (int pass = 0; pass < 20 && destroyed.load() < 2; ++pass) {
        GC::WaitForPass();
    }
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(controlsDestroyed, 1);
}

TEST(OperationContextTest, AnswersItsInterfaces) {
    auto context = MakeObject<Context>();
    EXPECT_EQ(context->QueryInterface(InterfaceIds::kOperationContext).Get(),
              static_cast<void*>(static_cast<OperationContext*>(context.Get())));
    EXPECT_TRUE(context->QueryInterface(InterfaceIds::kMessenger));
    EXPECT_FALSE(context->QueryInterface(InterfaceIds::kCommit));
}

}  // namespace CORVALEN_UNIT
}  // namespace
}  // namespace Processor
