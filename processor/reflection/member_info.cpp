// Interface queries of the reflection interfaces: each answers its own id and otherwise asks its
// bases in declaration order.
#include "processor/reflection/member_info.h"

namespace Processor {

// Null here tells a derived class that the id is not Member's, so it can go on to its next base.
Ref<> Member::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Member>(this);
    }
    return Ref<>();
}

Ref<> ParametrizedMember::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ParametrizedMember>(this);
    }
    return Ref<>();
}

Ref<> MethodInfo::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<MethodInfo>(this);
    }
    // A null answer from Member means only that the id is not Member's, so the container base
    // still gets its turn.
    if (Ref<> answer = Member::QueryInterface(id)) {
        return answer;
    }
    return IfaceContainer::QueryInterface(id);
}

// The parent is ignored: whatever is passed, null included, the caller gets a new iterator over
// the parameters.
std::unique_ptr<Iterator> MethodInfo::GetIterator(const Ref<>&) {
    return CreateParameterIterator();
}

Ref<> Method::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Method>(this);
    }
    // MethodInfo also answers for Member and IfaceContainer, so this one call covers that whole
    // branch before the parameter side is asked.
    if (Ref<> answer = MethodInfo::QueryInterface(id)) {
        return answer;
    }
    return ParametrizedMember::QueryInterface(id);
}

Ref<> ParameterInfo::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<ParameterInfo>(this);
    }
    return Ref<>();
}

Ref<> Parameter::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<Parameter>(this);
    }
    return ParameterInfo::QueryInterface(id);
}

Ref<> MemberListInfo::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<MemberListInfo>(this);
    }
    return IfaceContainer::QueryInterface(id);
}

std::unique_ptr<Iterator> MemberListInfo::GetIterator(const Ref<>&) {
    return CreateIterator();
}

Ref<> MemberList::QueryInterface(InterfaceId id) {
    if (id == kInterfaceId) {
        return Ref<MemberList>(this);
    }
    return MemberListInfo::QueryInterface(id);
}

// Gives another counted reference to this object, so a caller that holds a full list already gets
// the same one back.
Ref<MemberList> MemberList::GetMemberList() {
    return Ref<MemberList>(this);
}

}  // namespace Processor
