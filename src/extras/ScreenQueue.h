#pragma once
// One of the program's own modal screens at a time. Timers and network answers can ask for a screen
// while another is open (a modal window runs its own event loop, so they keep coming): such a screen
// waits and is shown after the ones before it have closed, in the order asked for.

#include <QQueue>

#include <functional>

class TScreenQueue {
public:
    using TScreen = std::function<void()>;

    // Shows the screen now when none is open, else after those before it; a screen that throws is
    // passed over and the next one follows.
    void Show(TScreen screen);
    // A screen is open now.
    bool Busy() const { return busy; }
    int Waiting() const { return int(waiting.size()); }
    // The program is ending: screens that wait are not shown any more.
    void DropWaiting() { waiting.clear(); }

private:
    QQueue<TScreen> waiting;
    bool busy = false;
};
