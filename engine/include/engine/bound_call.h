// whileAlive: a callback bound to a node's life, for action and timeline callbacks that may
// outlive the node they call into.
//
// The callable holds a weak handle to the node, never a strong one: binding never keeps the
// node alive. Each call first takes the handle; once the node is destroyed the call is skipped
// and does nothing. While the call runs the node is held, so the callback may drop the node's
// last owner. Bind only a node a shared_ptr owns (not from its constructor): an unowned node's
// calls are always skipped.
//
// whileAlive(node, fn, bound...) called with (args...) runs std::invoke(fn, node, args...,
// bound...): the call's own arguments first (CallFuncN's target, CallFuncND's node and data),
// then the bound ones. fn is a member function of the node's class or anything callable with
// the node's pointer first.
// A bound NodeRef ties the call to that node's life as well: the call is skipped once it is
// gone, and fn gets its pointer. Binding a node by shared_ptr or raw pointer does not compile:
// the one would keep it alive, the other could dangle.
#pragma once

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/node.h"

namespace eng {

namespace bound_call_detail {

template <class A> struct IsNodeRef : std::false_type {};
template <class U> struct IsNodeRef<NodeRef<U>> : std::true_type {};

template <class A> struct IsSharedPtr : std::false_type {};
template <class U> struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};

template <class A> struct HoldsNode : std::false_type {};
template <class U> struct HoldsNode<std::shared_ptr<U>> : std::is_base_of<Node, std::remove_cv_t<U>> {};
template <class U> struct HoldsNode<U*> : std::is_base_of<Node, std::remove_cv_t<U>> {};

// A bound NodeRef is locked for the length of one call; anything else is passed as it is.
template <class A> auto lock(const A& bound) {
    if constexpr (IsNodeRef<A>::value)
        return bound.lock();
    else
        return std::cref(bound);
}

template <class H> bool present(const H& held) {
    if constexpr (IsSharedPtr<H>::value)
        return held != nullptr;
    else
        return true;
}

template <class H> decltype(auto) pass(const H& held) {
    return held.get();
}

} // namespace bound_call_detail

template <class T, class F, class... Bound>
requires std::is_base_of_v<Node, T>
auto whileAlive(T* node, F fn, Bound... bound) {
    static_assert(
        !(bound_call_detail::HoldsNode<Bound>::value || ...),
        "whileAlive: bind a node as a NodeRef; a shared_ptr keeps it alive, a raw pointer can dangle");
    return [node, alive = node->weak_from_this(), fn = std::move(fn),
            ... bound = std::move(bound)](auto&&... args) -> void {
        const auto keep = alive.lock();
        if (!keep) return;
        std::apply(
            [&](const auto&... held) {
                if ((bound_call_detail::present(held) && ...))
                    std::invoke(fn, node, std::forward<decltype(args)>(args)...,
                                bound_call_detail::pass(held)...);
            },
            std::tuple{bound_call_detail::lock(bound)...});
    };
}

} // namespace eng
