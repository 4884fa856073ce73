// The run's account: axes and elements per kind, the axis queries' answers, each leaf's bend and twist
// against the tables, elements below ground; as text and as JSON.
#ifndef PEMLO_GROW_SUMMARY_H
#define PEMLO_GROW_SUMMARY_H

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/grow/CanopySummary.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/Snapshot.h"

namespace grow {

// A leaf's whole bend and twist, radians: from the frame the host gave its
// first element to the frame its last element took. The leaf bends in one
// vertical plane, so this is the bend of its tip's direction, and the twist
// left about it; the twist is counted in whole turns as its elements' twists add up.
struct LeafTurn {
    double bending = 0.0;
    double torsion = 0.0;
    double elementTorsion = 0.0;  // the sum of the elements' twists
};
LeafTurn leafTurn(const Felkan::Vector3& startMain, const Felkan::Vector3& startNormal,
                  const Felkan::Vector3& lastMain, const Felkan::Vector3& lastNormal, double elementTorsion);
LeafTurn leafTurn(const Snapshot& snapshot, const AxisRecord& leaf);

// The lowest and highest answer a subscriber gave to one query on one kind of axis.
struct QueryAnswers {
    bool any = false;
    float lo = 0.0f;
    float hi = 0.0f;
};

struct LeafLine {
    int plant;
    int axis;
    float age;
    int elements;
    LeafTurn turn;
    bool belowGround;
};

// Leaf inclination classes of 10 degrees, from the horizontal (0) to the vertical (90).
constexpr int inclinationClasses = 9;

struct TimeSummary {
    double time = 0.0;
    long long axes[axisKindCount] = {0, 0, 0};
    long long elements[axisKindCount] = {0, 0, 0};
    QueryAnswers answers[axisKindCount][axisQueryCount];
    long long elementsBelowGround = 0;  // an element whose base or tip has z < 0
    long long leavesBelowGround = 0;    // a leaf with such an element
    std::vector<LeafLine> leaves;       // every leaf of a single plant; left empty for a stand
    // The leaf blades' one-sided area, all plants, from the faces every mesh output writes,
    // and the same by inclination class; the area-weighted sum of inclinations (radians).
    double leafArea = 0.0;
    double inclinationArea[inclinationClasses] = {};
    double inclinationSum = 0.0;
    CanopyTime canopy;  // the leaves' structure in a light model's terms
};

// The area-weighted mean leaf inclination, degrees; 0 without leaf area.
double meanLeafInclination(const TimeSummary& summary);

// Collects the summary as the run streams; keeps one line per leaf only when
// the stand is a single plant. Its three parts (the counts and leaf lines, the
// canopy's faces as placed, the leaves as grown) do not depend on each other,
// so a caller may feed each on a thread of its own (parts()) instead of this;
// times() reads them once they have had the run.
class SummaryCollector : public SinkParts {
public:
    explicit SummaryCollector(const Stand& stand);
    // With the context's leaf area density layers and, set beside the canopy's own Beer's law, its light.
    explicit SummaryCollector(const RunContext& context);

    std::vector<TimeSummary> times() const;

private:
    void gatherParts();

    class Counts : public ElementSink, private MeshPieces {
    public:
        explicit Counts(bool onePlant_) : onePlant(onePlant_) {}
        void beginTime(double time, int timeIndex) override;
        void axis(const AxisRow& axis) override;
        void element(const ElementRow& element) override;
        void endAxis(const AxisRow& axis) override;
        std::vector<TimeSummary> summaries;

    private:
        void piece(const ElementRow& element, const MeshVertex* vertices, int vertexCount,
                   const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes) override;

        bool onePlant;
        AxisMesher leafMesher;
        Felkan::Vector3 startMain;
        Felkan::Vector3 startNormal;
        Felkan::Vector3 lastMain;
        Felkan::Vector3 lastNormal;
        double elementTorsion = 0.0;
        bool axisBelowGround = false;
    };

    Counts counts;
    CanopyTimes canopy;
};

// No axis of the plant in the plug-in's leaf or tiller range: known before the run.
std::vector<std::string> categoryWarnings(const RunContext& context);
// Leaves reaching below the ground.
std::vector<std::string> groundWarnings(const std::vector<TimeSummary>& times);

// Every warning of a grown run, as pemlo-grow prints them and the summary JSON
// and Python list them: the categories', the ground's and the bend tables'.
std::vector<std::string> runWarnings(const RunContext& context, const std::vector<TimeSummary>& times);

// The text summary for standard output. Leaves are listed one by one for a
// single plant; a stand gets totals only.
void writeSummary(std::ostream& out, const RunContext& context, const std::vector<TimeSummary>& times);

// The same figures as one JSON object, for scripts collecting many runs.
void writeSummaryJson(std::ostream& out, const RunContext& context, const std::vector<TimeSummary>& times);
std::string summaryJson(const RunContext& context, const std::vector<TimeSummary>& times);

// The summary.json format: collects the run and writes the JSON at its end.
class SummaryWriter : public OutputWriter {
public:
    SummaryWriter(const RunContext& context, std::ostream& out);
    void beginTime(double time, int timeIndex) override { collector.beginTime(time, timeIndex); }
    void axis(const AxisRow& axis) override { collector.axis(axis); }
    void element(const ElementRow& element) override { collector.element(element); }
    void endAxis(const AxisRow& axis) override { collector.endAxis(axis); }
    void endTime(double time) override { collector.endTime(time); }
    void finish() override;

private:
    RunContext context;
    std::ostream& out;
    SummaryCollector collector;
};

}  // namespace grow

#endif
