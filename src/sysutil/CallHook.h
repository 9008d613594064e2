#pragma once
// Feature objects tell the screen what changed through std::function hooks, which stay empty where
// nothing shows (tests without a page): calling one is "if assigned".

#include <utility>

template <class Hook, class... Args> void CallHook(const Hook &hook, Args &&...args) {
    if (hook) hook(std::forward<Args>(args)...);
}
