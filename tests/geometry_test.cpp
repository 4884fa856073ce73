// The host's geometry: Matrix4 products and transforms, Vector3, and the
// reference frame of GeomBrancTOVR::determine_plagio.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstdint>
#include <cstring>  // std::memcpy
#include <limits>
#include <random>
#include <string>

#include "host/GeomBrancTOVR.h"
#include "host/Matrix4.h"
#include "host/Vector3.h"

namespace {

using Felkan::Matrix4;
using Felkan::Vector3;

// Rounded to a float, so pi / 2 is not exactly a quarter turn and its cosine is not exactly 0. The
// tests of quarter turns therefore compare with a small tolerance.
constexpr float pi = 3.14159265358979f;

// Comparing bits is stricter than ==: it tells -0 from +0, and it lets a NaN equal a NaN of the
// same bits. memcpy is used because reading the float through an integer pointer would break the
// aliasing rules.
std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Takes the values row by row: row i, column j is v[4 * i + j]. The parameter is a reference to an
// array, so an array of any other size does not compile.
Matrix4 fromRows(const float (&v)[16])
{
    return Matrix4(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                   v[14], v[15]);
}

// A rigid frame somewhere in space, turned about a slanted axis.
Matrix4 someFrame(const Vector3& origin)
{
    // The translation stands on the left, so the turn does not move the origin and the frame's
    // position is exactly the one given. Later tests compare that position without a tolerance.
    return Matrix4::translation(origin) * Matrix4::axisRotation(Vector3(0.3f, -0.5f, 0.8f), 0.9f);
}

// Used only to label failures. std::to_string prints six decimals, so a component such as 2e-30
// appears as 0.000000.
std::string show(const Vector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Compares the three direction columns over all four rows, so their bottom entries count too. The
// fourth column, the position, is left out except for its last entry, which must be exactly 1.
void expectSameOrientation(const Matrix4& a, const Matrix4& b, const std::string& what)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(a(row, column), b(row, column)) << what << " at (" << row << ", " << column << ")";
        }
    }
    EXPECT_EQ(a(3, 3), 1.0f) << what;
}

// The tolerance holds for each component on its own, not for the distance between the two points.
void expectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << ": " << show(actual) << " vs " << show(expected);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << ": " << show(actual) << " vs " << show(expected);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << ": " << show(actual) << " vs " << show(expected);
}

// ---------------------------------------------------------------- product

// The reference sum: row by column, in index order, one operation at a time.
Matrix4 plainProduct(const Matrix4& a, const Matrix4& b)
{
    // Float addition is not associative: 1e8 + 1 - 1e8 gives 0 from left to right, because 1e8 + 1
    // rounds back to 1e8, while 1e8 - 1e8 + 1 gives 1. The order of the terms here is therefore
    // part of what is tested, and changing it breaks the comparison bit for bit.
    float v[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = a(i, 0) * b(0, j);
            sum = sum + a(i, 1) * b(1, j);
            sum = sum + a(i, 2) * b(2, j);
            sum = sum + a(i, 3) * b(3, j);
            v[4 * i + j] = sum;
        }
    }
    return fromRows(v);
}

TEST(Matrix4Product, EqualsThePlainRowByColumnLoopBitForBit)
{
    // Values over many magnitudes, with signed zeros, subnormals and
    // infinities, so that any other order of summation or a fused
    // multiply-add shows up in the last bits.
    std::mt19937 random(20240611);
    // The fixed seed repeats the same values on each run with one standard library. Another
    // library may turn the same generator output into other values, since the standard does not
    // fix how the distributions work.
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 30);
    const float specials[] = {0.0f, -0.0f, 1e-40f, -3e-42f, std::numeric_limits<float>::infinity(), 1.0f};
    // Every 50th round mixes in special values, at the indices divisible by 5. In round 49 index 0
    // takes specials[49 % 6 = 1], which is -0, and index 15 takes specials[64 % 6 = 4], which is
    // infinity. Otherwise the exponents stay within 30 either way, so a product stays within 2^60
    // and cannot overflow.
    auto value = [&](int round, int index) {
        if (round % 50 == 49 && index % 5 == 0) return specials[(round + index) % 6];
        return std::ldexp(mantissa(random), exponent(random));
    };
    for (int round = 0; round < 2000; ++round) {
        float va[16];
        float vb[16];
        for (int i = 0; i < 16; ++i) va[i] = value(round, i);
        // The shift by 3 puts the special values of b at entries 2, 7 and 12, while those of a are
        // at 0, 5, 10 and 15.
        for (int i = 0; i < 16; ++i) vb[i] = value(round, i + 3);
        const Matrix4 a = fromRows(va);
        const Matrix4 b = fromRows(vb);
        const Matrix4 product = a * b;
        const Matrix4 expected = plainProduct(a, b);
        for (int i = 0; i < 16; ++i) {
            // Infinity times zero gives NaN in some rounds, and a NaN is never equal to itself
            // under ==, so the bits are compared. The assertion stops at the first difference
            // instead of reporting up to 2000 x 16 = 32000 of them.
            ASSERT_EQ(bitsOf(product.data()[i]), bitsOf(expected.data()[i]))
                << "round " << round << ", entry " << i << ": " << product.data()[i] << " vs "
                << expected.data()[i];
        }
    }
}

TEST(Matrix4Product, AppliesTheRightOperandFirst)
{
    // Turn a quarter counter-clockwise about z, then move by x: the origin
    // lands on x. The other order moves first, so the move is turned onto y.
    const Matrix4 move = Matrix4::translation(Vector3(1.0f, 0.0f, 0.0f));
    const Matrix4 turn = Matrix4::axisRotation(Vector3(0.0f, 0.0f, 1.0f), pi / 2);
    expectNear((move * turn).getTranslation(), Vector3(1.0f, 0.0f, 0.0f), 1e-7f, "move x turn");
    expectNear((turn * move).getTranslation(), Vector3(0.0f, 1.0f, 0.0f), 1e-7f, "turn x move");
    // The same quarter turn carries the main direction x onto y.
    expectNear((turn * move).getMainVector(), Vector3(0.0f, 1.0f, 0.0f), 1e-7f, "turned main direction");
}

TEST(Matrix4Copy, CopiesAndAssignmentKeepEveryValue)
{
    const Matrix4 frame = someFrame(Vector3(4.0f, -5.0f, 6.0f));
    Matrix4 copy(frame);
    EXPECT_TRUE(copy == frame);
    Matrix4 assigned = Matrix4::identity();
    assigned = frame;
    EXPECT_TRUE(assigned == frame);
    const Matrix4& same = assigned;
    assigned = same;  // self-assignment leaves it as it was
    EXPECT_TRUE(assigned == frame);
}

// ---------------------------------------------------------------- translation

TEST(Matrix4Translation, MovesAFrameWithoutTurningIt)
{
    struct Case {
        const char* name;
        Vector3 origin;
        Vector3 move;
    };
    const Case cases[] = {
        {"from the origin", Vector3(0.0f, 0.0f, 0.0f), Vector3(1.5f, -2.0f, 3.25f)},
        {"from elsewhere", Vector3(10.0f, 20.0f, -30.0f), Vector3(-0.1f, 0.2f, 0.3f)},
        {"a zero move", Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        const Matrix4 frame = someFrame(c.origin);
        // Exact comparisons hold here because the left factor has only ones and zeros beside the
        // move. A direction entry becomes 1 x r plus zeros, which is r. A position entry becomes t
        // plus the move, rounded once, just as the sum of the two vectors is.
        const Matrix4 moved = Matrix4::translation(c.move) * frame;
        expectSameOrientation(moved, frame, c.name);
        EXPECT_TRUE(moved.getTranslation() == frame.getTranslation() + c.move)
            << c.name << ": " << show(moved.getTranslation());
    }
}

TEST(Matrix4Translation, ByTheOppositeOfItsPositionPutsAFrameAtTheOrigin)
{
    const Matrix4 frame = someFrame(Vector3(0.7f, -12.5f, 3.1f));
    // Each position entry becomes t + (-t), which is exactly 0 in floating point, so no tolerance
    // is needed.
    const Matrix4 atOrigin = Matrix4::translation(-frame.getTranslation()) * frame;
    expectSameOrientation(atOrigin, frame, "at the origin");
    EXPECT_TRUE(atOrigin.getTranslation() == Vector3(0.0f, 0.0f, 0.0f)) << show(atOrigin.getTranslation());
}

// ---------------------------------------------------------------- rotation

TEST(Matrix4AxisRotation, MatchesAnIndependentAngleAxisReference)
{
    // Eigen builds the matrix by another arrangement of the same formula, in
    // double here, so the two agree only up to single-precision rounding.
    struct Case {
        Vector3 axis;
        float angle;
    };
    // Beyond the three main axes, the table has axes far from unit length, an axis pointing
    // backwards, negative angles, a zero angle, a half turn, and 7.0, which is more than a full
    // turn.
    const Case cases[] = {
        {Vector3(1.0f, 0.0f, 0.0f), 0.5f},     {Vector3(0.0f, 1.0f, 0.0f), -1.2f},
        {Vector3(0.0f, 0.0f, 1.0f), pi / 2},   {Vector3(0.0f, 0.0f, -1.0f), pi / 2},
        {Vector3(1.0f, 1.0f, 1.0f), 2.0f},     {Vector3(3.0f, -4.0f, 12.0f), -0.3f},
        {Vector3(0.01f, 0.02f, -0.03f), 1.0f}, {Vector3(-250.0f, 80.0f, 3.0f), -2.9f},
        {Vector3(0.3f, -0.5f, 0.8f), 0.0f},    {Vector3(0.3f, -0.5f, 0.8f), -pi},
        {Vector3(0.6f, 0.0f, -0.8f), 7.0f},    {Vector3(1e-3f, 1.0f, 0.0f), 1e-4f},
    };
    for (const Case& c : cases) {
        // An Eigen angle-axis needs a unit axis, so only the reference is given a normalised one.
        // axisRotation gets the axis as it stands in the table and has to remove its length
        // itself.
        const Eigen::Vector3d axis(c.axis.x, c.axis.y, c.axis.z);
        const Eigen::Matrix3d expected = Eigen::AngleAxisd(c.angle, axis.normalized()).toRotationMatrix();
        const Matrix4 rotation = Matrix4::axisRotation(c.axis, c.angle);
        const std::string name = "axis " + show(c.axis) + ", angle " + std::to_string(c.angle);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The tolerance is less than two steps of a float next to 1 (1.19e-7 each). The
                // last row and column take no part in the rotation and must be exact.
                EXPECT_NEAR(rotation(row, column), expected(row, column), 2e-7) << name;
            }
            EXPECT_EQ(rotation(row, 3), 0.0f) << name;
            EXPECT_EQ(rotation(3, row), 0.0f) << name;
        }
        EXPECT_EQ(rotation(3, 3), 1.0f) << name;
    }
}

TEST(Matrix4AxisRotation, AxisWithoutDirectionGivesTheIdentity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The angle is not zero, so an identity can come only from the axis being rejected. One NaN or
    // infinite component is enough for that, even beside a usable one.
    for (const Vector3& axis : {Vector3(0.0f, 0.0f, 0.0f), Vector3(-0.0f, 0.0f, -0.0f),
                                Vector3(nan, 0.0f, 1.0f), Vector3(inf, 0.0f, 0.0f)}) {
        EXPECT_TRUE(Matrix4::axisRotation(axis, 0.8f) == Matrix4::identity()) << show(axis);
    }
}

TEST(Matrix4AxisRotation, VeryShortAndVeryLongAxesTurnAsTheirDirection)
{
    // Scaling by a power of two changes no direction; the rotation must not
    // change either, down to the subnormal and up to the largest axes.
    const Vector3 axis(1.0f, -2.0f, 3.0f);
    const Matrix4 expected = Matrix4::axisRotation(axis, 0.6f);
    // At 2^70 and 2^-70 the components are ordinary floats but their squares are not: 2^140 is
    // past the largest float, near 2^128, and 2^-140 is subnormal and has lost digits. At 2^-140
    // the components are themselves subnormal, and at 2^125 the largest, 3 x 2^125, is about
    // 1.3e38 and still finite.
    for (int exponent : {-140, -70, 70, 125}) {
        const float scale = std::ldexp(1.0f, exponent);
        EXPECT_TRUE(Matrix4::axisRotation(axis * scale, 0.6f) == expected) << "axis scaled by 2^" << exponent;
    }
}

TEST(Matrix4AxisRotation, TurnsAFrameAboutTheOrigin)
{
    const Vector3 axis(0.2f, 0.9f, -0.4f);
    const Matrix4 rotation = Matrix4::axisRotation(axis, 1.1f);

    // A frame at the origin stays there, exactly.
    const Matrix4 atOrigin = Matrix4::axisRotation(Vector3(1.0f, 0.0f, 1.0f), 0.4f);
    // Both factors have the position (0, 0, 0), so each term of the product's position has a zero
    // factor and nothing is rounded.
    EXPECT_TRUE((rotation * atOrigin).getTranslation() == Vector3(0.0f, 0.0f, 0.0f));

    // A frame on the axis keeps its place; one off the axis turns about it,
    // keeping its distance from the origin; its directions turn with it.
    const Matrix4 onAxis = Matrix4::translation(axis * 3.0f);
    expectNear((rotation * onAxis).getTranslation(), axis * 3.0f, 1e-6f, "frame on the axis");
    const Matrix4 offAxis = someFrame(Vector3(5.0f, 0.0f, -2.0f));
    const Matrix4 turned = rotation * offAxis;
    EXPECT_NEAR(turned.getTranslation().norm(), offAxis.getTranslation().norm(), 1e-5f);
    // The direction is turned by treating it as a position: it becomes the translation of a frame,
    // the rotation is applied to that frame, and the result is read back as its translation.
    const Matrix4 turnedMain = rotation * Matrix4::translation(offAxis.getMainVector());
    expectNear(turned.getMainVector(), turnedMain.getTranslation(), 1e-6f, "main direction");
}

// ---------------------------------------------------------------- Vector3

TEST(Vector3Operations, ArithmeticAndDirection)
{
    // The components are small and exact in binary, so the sums and products are exact and can be
    // compared with ==. For example a.b = 4 - 1 - 3 = 0, and the last component of the cross
    // product is 1 x 0.5 - (-2) x 4 = 8.5.
    const Vector3 a(1.0f, -2.0f, 3.0f);
    const Vector3 b(4.0f, 0.5f, -1.0f);
    EXPECT_TRUE(-a == Vector3(-1.0f, 2.0f, -3.0f));
    EXPECT_TRUE(a + b == Vector3(5.0f, -1.5f, 2.0f));
    EXPECT_TRUE(a - b == Vector3(-3.0f, -2.5f, 4.0f));
    EXPECT_TRUE(a * 2.0f == Vector3(2.0f, -4.0f, 6.0f));
    EXPECT_EQ(a.dot(b), 0.0f);
    EXPECT_EQ(a.dot(a), 14.0f);
    EXPECT_TRUE(a.cross(b) == Vector3(0.5f, 13.0f, 8.5f));
    EXPECT_EQ(Vector3(3.0f, 0.0f, -4.0f).norm(), 5.0f);
    EXPECT_TRUE(Vector3(3.0f, 0.0f, -4.0f).normalized() == Vector3(0.6f, 0.0f, -0.8f));
}

TEST(Vector3Operations, NormalisingKeepsTheDirectionOfExtremeVectorsAndZeroesTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A float length would overflow or underflow here and lose the direction.
    const Vector3 v(3.0f, 0.0f, -4.0f);
    // The same scales as for the rotation axes: the squares leave the range of normal floats in
    // all four, while the length still fits. Even 5 x 2^125, about 2.1e38, lies below the largest
    // float, 3.4e38.
    for (int exponent : {-140, -70, 70, 125}) {
        const float scale = std::ldexp(1.0f, exponent);
        EXPECT_TRUE((v * scale).normalized() == Vector3(0.6f, 0.0f, -0.8f)) << "scaled by 2^" << exponent;
        EXPECT_EQ((v * scale).norm(), 5.0f * scale) << "scaled by 2^" << exponent;
    }
    // A vector without a usable direction gives the zero vector, not NaN.
    for (const Vector3& w : {Vector3(0.0f, 0.0f, 0.0f), Vector3(nan, 1.0f, 0.0f),
                             Vector3(std::numeric_limits<float>::infinity(), 0.0f, 0.0f)}) {
        EXPECT_TRUE(w.normalized() == Vector3(0.0f, 0.0f, 0.0f)) << show(w);
    }
}

// ---------------------------------------------------------------- determine_plagio

void expectRightHandedOrthonormal(const Matrix4& frame, const std::string& name)
{
    // The third direction is compared with main x normal, which settles the handedness. It also
    // makes the third direction a unit vector square to the other two, since those are checked for
    // length and right angle.
    const Vector3 main = frame.getMainVector();
    const Vector3 normal = frame.getNormalVector();
    const Vector3 third = frame.getThirdVector();
    // A fatal assertion in a helper ends only the helper: the checks below are skipped, but the
    // calling test goes on with its own.
    for (int i = 0; i < 16; ++i) ASSERT_FALSE(std::isnan(frame.data()[i])) << name << ", entry " << i;
    EXPECT_NEAR(main.norm(), 1.0f, 1e-6f) << name;
    EXPECT_NEAR(normal.norm(), 1.0f, 1e-6f) << name;
    EXPECT_NEAR(main.dot(normal), 0.0f, 1e-6f) << name;
    expectNear(third, main.cross(normal), 1e-6f, name + ": third direction");
    EXPECT_TRUE(frame(3, 0) == 0.0f && frame(3, 1) == 0.0f && frame(3, 2) == 0.0f && frame(3, 3) == 1.0f)
        << name;
}

// Uses atan2 of the cross product's length and the dot product. Unlike an arc cosine, this stays
// accurate near 0 and 180 degrees, and the vectors need not have unit length, because it cancels
// in the ratio. The result lies between 0 and pi and has no sign.
float angleBetween(const Vector3& a, const Vector3& b)
{
    const Eigen::Vector3d u(a.x, a.y, a.z);
    const Eigen::Vector3d v(b.x, b.y, b.z);
    return static_cast<float>(std::atan2(u.cross(v).norm(), u.dot(v)));
}

TEST(DeterminePlagio, GivesAnOrthonormalFrameWhosePositiveTurnDroops)
{
    const Vector3 down(0.0f, 0.0f, -1.0f);
    // None of these is parallel to down, so each has a bending axis of its own. (1e-4, 2e-4, -1)
    // comes close to it, and the last one is so short that the squares of its components underflow
    // to 0 in single precision.
    const Vector3 mainDirs[] = {
        Vector3(1.0f, 0.0f, 0.0f),     Vector3(0.0f, -3.0f, 0.0f),  Vector3(0.3f, -2.0f, 0.5f),
        Vector3(1.0f, 1.0f, -1.0f),    Vector3(-0.2f, 0.1f, 40.0f), Vector3(1e-4f, 2e-4f, -1.0f),
        Vector3(2e-30f, 0.0f, 1e-30f),
    };
    GeomBrancTOVR geometry;
    for (const Vector3& mainDir : mainDirs) {
        const std::string name = "mainDir " + show(mainDir);
        // The frame starts with a turn of its own, so the checks also show that the old directions
        // are replaced while the position stays.
        Matrix4 frame = someFrame(Vector3(7.0f, -8.0f, 9.0f));
        geometry.determine_plagio(frame, mainDir, down);

        expectRightHandedOrthonormal(frame, name);
        EXPECT_TRUE(frame.getMainVector() == mainDir.normalized()) << name;
        EXPECT_TRUE(frame.getTranslation() == Vector3(7.0f, -8.0f, 9.0f)) << name << ": translation kept";
        const Vector3 normal = frame.getNormalVector();
        // Exactly 0, because the normal is square to down, which has only a z component: the z
        // component of main x down is made of products with zero.
        EXPECT_EQ(normal.z, 0.0f) << name << ": the bending axis is horizontal";

        // A positive turn about the normal brings the main direction toward
        // down by the angle turned: half its angle to down leaves the other half.
        const float before = angleBetween(frame.getMainVector(), down);
        // For a horizontal main direction, 90 degrees from down, the half turn is 45 degrees and
        // leaves 45. With the normal pointing the other way the turn would lift the leaf and leave
        // 135, so this fixes the normal's sign.
        const Matrix4 bent = Matrix4::axisRotation(normal, before / 2) * frame;
        EXPECT_NEAR(angleBetween(bent.getMainVector(), down), before / 2, 2e-6f) << name;
    }
}

TEST(DeterminePlagio, AHorizontalFrameTurnedAQuarterAboutItsNormalPointsStraightDown)
{
    GeomBrancTOVR geometry;
    Matrix4 frame = Matrix4::identity();
    // With main along y and down along -z, the normal is y x (-z) = -x. A positive quarter turn
    // about -x carries y onto -z.
    geometry.determine_plagio(frame, Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f));
    const Matrix4 bent = Matrix4::axisRotation(frame.getNormalVector(), pi / 2) * frame;
    expectNear(bent.getMainVector(), Vector3(0.0f, 0.0f, -1.0f), 1e-7f, "drooped main direction");
    expectNear(bent.getNormalVector(), frame.getNormalVector(), 1e-7f, "the bending axis stays");
}

TEST(DeterminePlagio, FallsBackToAFixedNormalWithoutEverGivingNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vector3 mainDir;
        Vector3 vertical;
        Vector3 main;    // expected main direction
        Vector3 normal;  // expected normal
    };
    const Vector3 x(1.0f, 0.0f, 0.0f);
    const Vector3 y(0.0f, 1.0f, 0.0f);
    // The table fixes two substitutions. A main direction that is zero, NaN or infinite becomes x.
    // When main and vertical give no bending axis, because they are parallel or the vertical is
    // unusable, the normal is y, or x when main itself lies along y. Both can apply at once: a
    // zero main with a vertical along x first becomes x, is then parallel to the vertical, and
    // gets y.
    const Case cases[] = {
        {"main along vertical", Vector3(0.0f, 0.0f, -3.0f), Vector3(0.0f, 0.0f, -1.0f),
         Vector3(0.0f, 0.0f, -1.0f), y},
        {"main against vertical", Vector3(0.0f, 0.0f, 4.0f), Vector3(0.0f, 0.0f, -1.0f),
         Vector3(0.0f, 0.0f, 1.0f), y},
        {"zero main", Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), x, y},
        {"NaN main", Vector3(nan, 1.0f, 0.0f), Vector3(0.0f, 0.0f, -1.0f), x, y},
        {"infinite main", Vector3(0.0f, -inf, 0.0f), Vector3(0.0f, 0.0f, -1.0f), x, y},
        {"zero main along vertical x", Vector3(0.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f), x, y},
        {"main along vertical y", Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f), y, x},
        {"zero vertical", Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), y},
        {"NaN vertical", Vector3(0.0f, 0.0f, 1.0f), Vector3(nan, 0.0f, -1.0f), Vector3(0.0f, 0.0f, 1.0f), y},
    };
    GeomBrancTOVR geometry;
    for (const Case& c : cases) {
        Matrix4 frame = Matrix4::translation(Vector3(1.0f, 2.0f, 3.0f));
        geometry.determine_plagio(frame, c.mainDir, c.vertical);
        expectRightHandedOrthonormal(frame, c.name);
        // Compared exactly: in these cases the directions lie along the axes, so no rounding is
        // allowed for.
        EXPECT_TRUE(frame.getMainVector() == c.main) << c.name << ": " << show(frame.getMainVector());
        EXPECT_TRUE(frame.getNormalVector() == c.normal) << c.name << ": " << show(frame.getNormalVector());
        EXPECT_TRUE(frame.getTranslation() == Vector3(1.0f, 2.0f, 3.0f)) << c.name;
    }
    // A slanted main direction along a slanted vertical still gets a normal
    // orthogonal to it.
    Matrix4 frame = Matrix4::identity();
    // The vertical is -5 times the main direction. Since 0.6 and 0.8 are rounded as floats, 0.6 x
    // 4 and 0.8 x 3 agree only up to rounding, and the cross product need not come out as exactly
    // 0. The plain fallback y would not do here either: its dot product with main is 0.6, not 0.
    // Only the orthonormal frame is required, not a particular normal.
    geometry.determine_plagio(frame, Vector3(0.0f, 0.6f, 0.8f), Vector3(0.0f, -3.0f, -4.0f));
    expectRightHandedOrthonormal(frame, "slanted, parallel");
}

}  // namespace
