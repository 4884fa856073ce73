// A format's writer made afresh for each time.
#include "tools/grow/PerTimeFiles.h"

#include <charconv>
#include <string>

#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Passes the run on to an inner writer that lives from beginTime to endTime, so rows may only
// arrive between those two calls. Each inner writer sees a run of a single time with index 0, on
// the streams picked by the real time index. It is finished at endTime, which leaves nothing for
// finish to do. The format is held by reference and the streams as plain pointers, so both must
// outlive their use here.
class PerTimeWriter : public OutputWriter {
public:
    PerTimeWriter(const OutputFormat& format_, const RunContext& context_,
                  const std::vector<std::vector<std::ostream*>>& streams_)
        : format(format_), context(context_), streams(streams_)
    {
    }

    void beginTime(double time, int timeIndex) override
    {
        RunContext one = context;
        one.times = {time};
        one.materialFile = perTimeName(context.materialFile, time);
        inner = format.make(one, streams[static_cast<std::size_t>(timeIndex)]);
        inner->beginTime(time, 0);
    }
    void axis(const AxisRow& a) override { inner->axis(a); }
    void element(const ElementRow& e) override { inner->element(e); }
    void endAxis(const AxisRow& a) override { inner->endAxis(a); }
    void endTime(double time) override
    {
        inner->endTime(time);
        inner->finish();
        inner.reset();
    }
    void finish() override {}

private:
    const OutputFormat& format;
    RunContext context;
    std::vector<std::vector<std::ostream*>> streams;
    std::unique_ptr<OutputWriter> inner;
};

}  // namespace

bool writesPerTime(const std::string& format)
{
    const OutputFormat* f = findFormat(format);
    // An unknown name gives false, not an error.
    return f != nullptr && f->perTime;
}

std::string perTimeName(const std::string& file, double time)
{
    // Only the last dot splits the name: plant.ply at 12.5 becomes plant-t12.5.ply. A name without
    // a dot gets the time at its end.
    const std::size_t dot = file.rfind('.');
    const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    // The shortest text that reads back to the time, so that two times never share a name: plant-t1234567.ply
    // and plant-t1234568.ply, not two plant-t1.23457e+06.ply.
    char text[32];
    // to_chars writes no terminating null, so the text's end is taken from end.ptr. The shortest
    // form of a double needs at most 24 characters, so 32 is enough.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, time);
    return stem + "-t" + std::string(text, end.ptr) + extension;
}

std::unique_ptr<OutputWriter> makePerTimeWriter(const OutputFormat& format, const RunContext& context,
                                                const std::vector<std::vector<std::ostream*>>& streams)
{
    return std::make_unique<PerTimeWriter>(format, context, streams);
}

}  // namespace grow
