#pragma once
// One of the program's own modal screens at a time. Timers and network answers can ask for a screen
// while another is open (a modal window runs its own event loop, so they keep coming): such a screen
// waits and is shown after the ones before it have closed, in the order asked for. A screen that the
// user cannot see must not hold the others back: it fails with TScreenNotShown and is passed over.

#include <QQueue>

#include <functional>
#include <stdexcept>

class TTraceLog;

// A screen did not come up where the user can see it (no size, off every screen, never shown).
class TScreenNotShown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TScreenQueue {
public:
    using TScreen = std::function<void()>;

    explicit TScreenQueue(TTraceLog &log) : log(log) {}

    // Shows the screen now when none is open, else after those before it; a screen that throws is
    // passed over (one that was not shown with a line in the trace log) and the next one follows.
    void Show(TScreen screen);
    // A screen is open now.
    bool Busy() const { return busy; }
    int Waiting() const { return int(waiting.size()); }
    // The program is ending: screens that wait are not shown any more.
    void DropWaiting() { waiting.clear(); }

private:
    TTraceLog &log;
    QQueue<TScreen> waiting;
    bool busy = false;
};
