// The host's scheduler: the process-wide simulation clock.
#ifndef TOVR_SCHEDULER_H
#define TOVR_SCHEDULER_H

class Scheduler {
public:
    static Scheduler* instance();

    // Not const: the host declares it so, and a const one is another symbol.
    double getTopClock();
    void setTopClock(double time);

private:
    Scheduler() = default;

    double topClock = 0.0;
};

#endif
