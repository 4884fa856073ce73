// The panels' clip ids: distinct within a picture, the same whenever the picture is drawn again.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/SvgPanel.h"

namespace {

using support::SvgPanel;

// Draws panels and compares the SVG text they return, looking at the id of the clip path that each
// panel's axes define. One test reads the ids of two panels and checks that lines and markers
// refer to their own panel's id. The other draws the same picture repeatedly, in sequence and on
// eight threads, and expects identical text, which ids taken from a counter shared by the process
// would break.
std::string clipIdIn(const std::string& axes)
{
    const std::string start = "<clipPath id=\"";
    const std::size_t at = axes.find(start);
    if (at == std::string::npos) return "";
    const std::size_t from = at + start.size();
    // Takes the text from just after the opening quote up to the next quote.
    return axes.substr(from, axes.find('"', from) - from);
}

// Two panels side by side, each with a line, as the tools draw them.
std::string picture()
{
    const SvgPanel left(40.0, 20.0, 200.0, 150.0, {0.0, 1.0}, {0.0, 1.0}, "left", "x", "y");
    const SvgPanel right(300.0, 20.0, 200.0, 150.0, {0.0, 1.0}, {0.0, 1.0}, "right", "x", "y");
    return left.axes() + left.line({{0.0, 0.0}, {1.0, 1.0}}, "#000") + right.axes() +
           right.line({{0.0, 1.0}, {1.0, 0.0}}, "#000");
}

TEST(SvgPanel, PanelsOfOnePictureClipToTheirOwnBoxAndLinesUseTheirPanelsClip)
{
    const SvgPanel left(40.0, 20.0, 200.0, 150.0, {0.0, 1.0}, {0.0, 1.0}, "left", "x", "y");
    const SvgPanel below(40.0, 200.0, 200.0, 150.0, {0.0, 1.0}, {0.0, 1.0}, "below", "x", "y");
    const std::string leftId = clipIdIn(left.axes());
    const std::string belowId = clipIdIn(below.axes());
    // Stops the test here, since an empty id would make the comparisons below meaningless.
    ASSERT_FALSE(leftId.empty());
    EXPECT_NE(leftId, belowId);
    EXPECT_NE(left.line({{0.0, 0.0}, {1.0, 1.0}}, "#000").find("url(#" + leftId + ")"), std::string::npos);
    EXPECT_NE(below.marker(0.5, 0.5, "#000").find("url(#" + belowId + ")"), std::string::npos);
}

TEST(SvgPanel, ThePictureDrawnAgainOrOnManyThreadsAtOnceIsTheSame)
{
    const std::string first = picture();
    EXPECT_EQ(picture(), first) << "drawn a second time in the process";
    // Sized before the threads start, so the references they hold stay valid; each thread writes
    // its own string and needs no lock.
    std::vector<std::string> drawn(8);
    std::vector<std::thread> threads;
    for (std::string& d : drawn) threads.emplace_back([&d] { d = picture(); });
    // All threads must have finished before their strings are read.
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], first) << "thread " << i;
}

}  // namespace
