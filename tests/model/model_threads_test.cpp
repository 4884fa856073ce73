// The model from eight threads at once over one parameter set: every result the same bits as from one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "model/AxisQueries.h"
#include "model/ParameterFile.h"
#include "model/ParameterText.h"
#include "model/Parameters.h"
#include "model/QueryAnswers.h"

namespace {

// Comparing bits is stricter than comparing with ==: 0.0 and -0.0 count as different, while a NaN
// equals another with the same pattern. memcpy reads the representation without breaking the
// aliasing rules.
std::uint64_t bits(double value)
{
    std::uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

std::uint32_t bits(float value)
{
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// Every answer the model gives for the example file over a grid of places and
// ages, as bits, with the file's text as the writer gives it.
struct Answers {
    // Compared position by position, so every run must push its results in the same order; float
    // results are widened from 32 bits.
    std::vector<std::uint64_t> values;
    std::string text;

    bool operator==(const Answers& o) const { return values == o.values && text == o.text; }
};

// Steps through 46 ages from -3.75 to 97.5. Each gives 41 places times 3 results plus 5 single
// ones, 128 in all, so with the leaf answer the list holds 46 * 128 + 1 = 5889 values.
Answers answersOf(const model::Parameters& p)
{
    Answers out;
    constexpr int elements = 40;
    const float l = 1.0f / elements;
    for (int a = -5; a <= 130; a += 3) {
        const float age = static_cast<float>(a) * 0.75f;
        // Each call makes its own frozen set, so the threads share only p.
        const model::Parameters frozen = model::frozenAt(p, age);
        for (int i = 0; i <= elements; ++i) {
            const float s = static_cast<float>(i) * l;
            out.values.push_back(bits(p.computeBending(0, s, l, 1.0f, age)));
            out.values.push_back(bits(p.computeTorsion(0, s, l, 1.0f, age)));
            out.values.push_back(bits(frozen.computeBending(0, s, l, 1.0f, age)));
        }
        out.values.push_back(bits(p.shrunk(GEOM_DIAMETER, age, 2.5)));
        out.values.push_back(bits(p.shrunk(GEOM_LENGTH, age, 0.75)));
        out.values.push_back(
            bits(model::tillerAnswer(p.tillerAngle, p.tillerValue, AxisQueries::tillerInsertionAngle, age)));
        out.values.push_back(
            bits(model::tillerAnswer(p.tillerAngle, p.tillerValue, AxisQueries::tillerValue, age)));
        out.values.push_back(bits(p.bendZoneLength.getValue(age)));
    }
    out.values.push_back(bits(*model::leafAnswer(AxisQueries::leafMillion)));
    out.text = model::parameterText(p);
    return out;
}

TEST(ModelThreads, EightThreadsAtOnceGiveWhatOneThreadGives)
{
    std::ifstream file(PEMLO_EXAMPLE_PARAMETERS);
    ASSERT_TRUE(file.is_open()) << PEMLO_EXAMPLE_PARAMETERS;
    model::Parameters parameters;
    const ParameterReadReport report = readParameters(file, parameters);
    ASSERT_FALSE(report.failed()) << describeParameterProblem(PEMLO_EXAMPLE_PARAMETERS, report);
    // The threads get a const view, which limits them to the model's const operations.
    const model::Parameters& shared = parameters;

    const Answers alone = answersOf(shared);
    // Guards against a trivial pass, since two empty answer lists would also compare equal.
    ASSERT_GT(alone.values.size(), 1000u);

    constexpr int threadCount = 8;
    // Sized before the threads start, so the vector never reallocates under them and each thread
    // writes to its own element.
    std::vector<Answers> found(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it. Four rounds lengthen the
        // overlap between threads; the last round's answers are the ones compared.
        threads.emplace_back([&shared, &found, t] {
            for (int round = 0; round < 4; ++round) found[t] = answersOf(shared);
        });
    }
    // The results may be read only after every thread has been joined.
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < threadCount; ++t) EXPECT_TRUE(found[t] == alone) << "thread " << t;
}

}  // namespace
