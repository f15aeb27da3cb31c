// Fdisk::DM::MethodObserver: an observer of the plex layer's messages that hands each message to
// a member function of a receiver. The receiver is not owned: whoever keeps the observer keeps
// the receiver alive as long.
#pragma once

#include "fdisk/ver2/dm/message.h"

namespace Fdisk::DM {

template <typename Receiver, typename T>
class MethodObserver : public ObserverInterface<T> {
public:
    using Method = void (Receiver::*)(T);

    MethodObserver(Receiver* receiver, Method method) : receiver_(receiver), method_(method) {}

    void Notify(T message) override { (receiver_->*method_)(message); }

private:
    Receiver* receiver_;
    Method method_;
};

}  // namespace Fdisk::DM
