// The threaded fan-out that lets the writers work side by side: order, axes and failures.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "tests/grow/HandMadeAxis.h"
#include "tools/grow/ParallelFan.h"

namespace {

using growtest::HandMadeAxis;

// Notes every call as text.
class Recorder : public grow::ElementSink {
public:
    void beginTime(double time, int index) override { log << "begin " << time << " " << index << "\n"; }
    void axis(const grow::AxisRow& a) override { log << "axis " << a.plant << "/" << a.axis << "\n"; }
    void element(const grow::ElementRow& e) override
    {
        // The axis name is read through axisRow rather than from the element itself, so an element
        // handed over with the wrong row, or with one reused for a later axis, gives different
        // text.
        log << "element " << e.plant << "/" << e.axis << "/" << e.element << " of " << e.axisRow->axis
            << "\n";
    }
    void endAxis(const grow::AxisRow& a) override { log << "end axis " << a.axis << "\n"; }
    void endTime(double time) override { log << "end " << time << "\n"; }
    void endRun() override { log << "end of run\n"; }
    std::ostringstream log;
};

void sendRun(grow::ElementSink& sink)
{
    for (int t = 0; t < 3; ++t) {
        sink.beginTime(10.0 * t, t);
        // The fourth argument jumps about instead of rising: 1, 38, 75 and so on to 297 at a = 8,
        // then 34 at a = 9.
        for (int a = 0; a < 40; ++a)
            HandMadeAxis(a % 3, a, a == 0 ? -1 : 0, 1 + (a * 37) % 300, 10.0 * t).sendTo(sink);
        sink.endTime(10.0 * t);
    }
    sink.endRun();
}

TEST(ParallelFan, EverySinkGetsEveryCallInOrderWithItsAxis)
{
    Recorder direct;
    sendRun(direct);
    Recorder first;
    Recorder second;
    grow::ParallelFan fan({&first, &second});
    sendRun(fan);
    // The logs are read while the fan still exists, so both sinks must have had every call by the
    // time endRun returns.
    EXPECT_EQ(first.log.str(), direct.log.str());
    EXPECT_EQ(second.log.str(), direct.log.str());
}

TEST(ParallelFan, ASinkThatThrowsStopsTheRunWithItsException)
{
    class Failing : public grow::ElementSink {
    public:
        void element(const grow::ElementRow& e) override
        {
            // Axis 20 first comes up at time 0, with 19 more axes and two more times to follow, so
            // the fan fails in mid-run. Any later call of sendRun may pass the exception on.
            if (e.axis == 20) throw std::runtime_error("disk full");
        }
    };
    Failing failing;
    Recorder recorder;
    grow::ParallelFan fan({&recorder, &failing});
    try {
        sendRun(fan);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
}

}  // namespace
