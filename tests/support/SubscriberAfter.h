// A test's subscriber placed after a given one in its channel's call order, which is ascending address.
#ifndef PEMLO_TESTS_SUPPORT_SUBSCRIBER_AFTER_H
#define PEMLO_TESTS_SUPPORT_SUBSCRIBER_AFTER_H

#include <functional>  // std::less
#include <memory>
#include <vector>

#include "framework/notifier.h"

// Makes subscribers of type W, each built from `owner`, until one lies after
// `handler` and so is called after it; returns that one, or nullptr after 64.
// `made` keeps every one alive, so that no freed address comes round again.
template <class W, class M>
W* subscriberAfter(const Felkan::subscriber<M>* handler, void* owner, std::vector<std::unique_ptr<W>>& made)
{
    const std::less<const Felkan::subscriber<M>*> before;
    while (made.size() < 64) {
        made.push_back(std::make_unique<W>(owner));
        if (before(handler, made.back().get())) return made.back().get();
    }
    return nullptr;
}

#endif
