// The fast bending law (model/BendLaw.h) against the plug-in's computeBending, which stays the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "model/BendLaw.h"
#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tests/fit/FitTestSupport.h"

namespace {

// The bits of a result, every NaN as one: where two NaNs meet in one operation,
// which one comes out (its sign, its payload) follows the operand order the
// compiler picked for a commutative operation, which the language leaves open.
std::uint32_t bitsOf(float value)
{
    if (std::isnan(value)) return 0x7fc00000u;
    std::uint32_t bits;
    // Copying the bytes is the defined way to see a float's representation. Comparing bits also
    // tells 0 from -0, which == takes as equal.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Ordinary values most of the time, special ones often enough to meet every branch with them.
class Draws {
public:
    explicit Draws(unsigned seed) : random_(seed) {}

    // One draw in six comes from the special list and the others lie between low and high. The
    // special ones ignore the range, so a caller asking for 0 to 1 can still get a NaN, an
    // infinity or a negative value.
    float value(float low, float high)
    {
        static const float special[] = {0.0f,
                                        -0.0f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        -std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::denorm_min(),
                                        -std::numeric_limits<float>::denorm_min(),
                                        std::numeric_limits<float>::min(),
                                        std::numeric_limits<float>::max(),
                                        -std::numeric_limits<float>::max(),
                                        1e-30f,
                                        1e30f,
                                        1.0f,
                                        0.5f};
        if (std::uniform_int_distribution<int>(0, 5)(random_) == 0) {
            return special[std::uniform_int_distribution<std::size_t>(0, std::size(special) - 1)(random_)];
        }
        return std::uniform_real_distribution<float>(low, high)(random_);
    }

    // Makes a table of one to five knots. The first age may be a special value, and if it is a NaN
    // or an infinity the later ages stay there, since adding a finite step does not change it.
    Pemloparameter table(float low, float high)
    {
        Pemloparameter t;
        const int points = std::uniform_int_distribution<int>(1, 5)(random_);
        float age = value(-2.0f, 2.0f);
        for (int k = 0; k < points; ++k) {
            t.points.push_back({age, value(low, high)});
            // The step is drawn directly, not through value(), so it is finite and not negative
            // and the ages do not fall. A step of 0 is possible and gives two knots the same age.
            age += std::uniform_real_distribution<float>(0.0f, 10.0f)(random_);
        }
        return t;
    }

private:
    std::mt19937 random_;
};

// The plug-in reads its tables at each element; the kernel reads them once per leaf.
model::BendLawAtAge lawAt(PemloPlugin& p, float age)
{
    return {p.bendZoneCenter, p.bendZoneShare, p.bendZoneLength.getValue(age), p.bendAngle.getValue(age)};
}

TEST(BendLawKernel, EveryElementIsThePluginsLawToTheBitOverRandomAndSpecialValues)
{
    std::istringstream in(exampleParameters());
    ParameterReadReport report;
    char owner;
    PemloPlugin p(in, &owner, report);
    ASSERT_FALSE(report.failed());
    // A fixed seed repeats the same cases with the same standard library, so the case number in a
    // failure message can be met again.
    Draws draw(20261221);
    int compared = 0;
    for (int c = 0; c < 200000; ++c) {
        // The ranges run past 0 and 1 on both sides, so the two laws must also agree on entries
        // that make no sensible leaf.
        p.bendZoneCenter = draw.value(-0.5f, 1.5f);
        p.bendZoneShare = draw.value(-0.5f, 1.5f);
        p.bendAngle = draw.table(-4.0f, 4.0f);
        p.bendZoneLength = draw.table(-0.2f, 1.2f);
        const float age = draw.value(-3.0f, 40.0f);
        const float s = draw.value(-1.0f, 30.0f);
        const float l = draw.value(0.0f, 3.0f);
        const float L = draw.value(0.0f, 30.0f);
        const float reference = p.computeBending(1, s, l, L, age);
        const float fast = model::leafBend(lawAt(p, age), l, L).at(s);
        ASSERT_EQ(bitsOf(fast), bitsOf(reference))
            << "case " << c << ": s " << s << " l " << l << " L " << L << " age " << age << " centre "
            << p.bendZoneCenter << " share " << p.bendZoneShare << ": " << fast << " against " << reference;
        ++compared;
    }
    EXPECT_EQ(compared, 200000);
}

TEST(BendLawKernel, AWholeLeafIsThePluginsLawElementByElement)
{
    std::istringstream in(exampleParameters());
    ParameterReadReport report;
    char owner;
    PemloPlugin p(in, &owner, report);
    ASSERT_FALSE(report.failed());
    Draws draw(7);
    std::mt19937 random(11);
    std::vector<float> angles;
    for (int c = 0; c < 5000; ++c) {
        p.bendZoneCenter = draw.value(0.0f, 1.0f);
        p.bendZoneShare = draw.value(0.0f, 1.0f);
        p.bendAngle = draw.table(0.0f, 3.2f);
        p.bendZoneLength = draw.table(0.0f, 1.0f);
        const float age = draw.value(0.0f, 20.0f);
        // Element count and length do not come from value(), which could return a NaN or an
        // infinity. The count sizes the loop below and the length divides into elements, so both
        // must be ordinary.
        const int elements = std::uniform_int_distribution<int>(1, 60)(random);
        const double length = std::uniform_real_distribution<double>(0.01, 100.0)(random);
        model::leafBends(lawAt(p, age), elements, length, angles);
        ASSERT_EQ(angles.size(), static_cast<std::size_t>(elements));
        // As the host cuts a grown leaf.
        const double elementLength = length / elements;
        for (int i = 0; i < elements; ++i) {
            // Positions are worked out in double and narrowed only in the call. The whole length
            // is passed as elements x elementLength, since dividing length and multiplying back
            // can miss it by a rounding, and one differing bit fails the comparison.
            const float reference =
                p.computeBending(1, static_cast<float>(i * elementLength), static_cast<float>(elementLength),
                                 static_cast<float>(elements * elementLength), age);
            ASSERT_EQ(bitsOf(angles[static_cast<std::size_t>(i)]), bitsOf(reference))
                << "leaf " << c << " element " << i << " of " << elements;
        }
    }
}

}  // namespace
