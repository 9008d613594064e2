#include "extras/ScreenQueue.h"

#include "shell/TraceLog.h"

void TScreenQueue::Show(TScreen screen) {
    waiting.enqueue(std::move(screen));
    if (busy) return;
    busy = true;
    while (!waiting.isEmpty()) {
        const TScreen next = waiting.dequeue();
        try {
            next();
        } catch (const TScreenNotShown &notShown) {
            log.WriteLog(QStringLiteral("Screen not shown, passed over: ") +
                         QString::fromUtf8(notShown.what()));
        } catch (...) {
            // A screen that failed is only not shown; the others still are.
        }
    }
    busy = false;
}
