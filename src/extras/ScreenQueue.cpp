#include "extras/ScreenQueue.h"

void TScreenQueue::Show(TScreen screen) {
    waiting.enqueue(std::move(screen));
    if (busy) return;
    busy = true;
    while (!waiting.isEmpty()) {
        const TScreen next = waiting.dequeue();
        try {
            next();
        } catch (...) {
            // A screen that failed is only not shown; the others still are.
        }
    }
    busy = false;
}
