// The light tracer's figures for bench/report, each printed as one JSON line:
//
//   pemlo_light_bench floor PLANTS ROUNDS       the tracer on one thread against Embree's bare loop over the
//                                         same segments, direction by direction
//   pemlo_light_bench stand PLANTS THREADS REPEATS   the stand's light under the sky and the sun, timed
//   pemlo_light_bench density PLANTS FACTOR     the canopy's interception at the default density and at
//                                         FACTOR times it
//
// Every mode grows the demo stand of PLANTS plants first (bench/light_stand.h).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/light_stand.h"
#include "light/Tracer.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

light::TraceOptions optionsFor(const LitStand& stand, int threads, double density = 0.0)
{
    light::TraceOptions o;
    o.plot = stand.plot;
    o.threads = threads;
    o.rayDensity = density;
    return o;
}

// Each direction of the sky and the sun, alone with all the light: the
// tracer's trace under it against intersectAll over the segments it shoots.
// Each round times tracer, floor, floor, tracer for every direction in turn,
// so that a change of the machine's speed falls on both sides alike; the
// ratio is the floor's time over the tracer's for the same segments, that is
// the tracer's rays a second over the floor's.
int floorMode(int plants, int rounds)
{
    const LitStand stand = demoStand(plants);
    const light::Tracer tracer(stand.mesh.view(), optionsFor(stand, 1));
    struct Direction {
        light::Illumination alone;
        std::vector<light::Tracer::Segment> segments;
    };
    std::vector<Direction> directions;
    std::size_t segments = 0;
    long long rays = 0;
    double ringZ = 2.0;
    for (const light::WeightedDirection& w : light::lightDirections(skyAndSun())) {
        // The sun and one direction of each ring of the sky (the first of its zenith angle).
        if (!w.direct && w.direction.z == ringZ) continue;
        if (!w.direct) ringZ = w.direction.z;
        Direction d;
        d.alone.sky = {w.direction};
        d.alone.directShare = 0.0;
        d.segments = tracer.segments(w.direction);
        segments += d.segments.size();
        directions.push_back(std::move(d));
    }
    std::vector<double> ratios, tracerSeconds, floorSeconds;
    // Every ray ends on a face or the ground: the floor's hits are the tracer's rays less those landed.
    long long floorHits = 0;
    long long tracerHits = 0;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        double a = 0.0;
        double b = 0.0;
        for (const Direction& d : directions) {
            Clock::time_point start = Clock::now();
            const light::LightResult first = tracer.trace(d.alone);
            a += secondsSince(start);
            start = Clock::now();
            const std::size_t hits = tracer.intersectAll(d.segments);
            tracer.intersectAll(d.segments);
            b += secondsSince(start);
            start = Clock::now();
            const light::LightResult second = tracer.trace(d.alone);
            a += secondsSince(start);
            if (round < 0) {
                rays += first.canopy.rays;
                floorHits += static_cast<long long>(hits);
                tracerHits += first.canopy.rays - std::llround(first.canopy.ground * first.canopy.rays);
            }
            if (first.canopy.intercepted != second.canopy.intercepted) {
                std::cerr << "pemlo_light_bench: two traces of one direction differ\n";
                return 1;
            }
        }
        if (round < 0 && floorHits != tracerHits) {
            std::cerr << "pemlo_light_bench: the floor met " << floorHits << " faces, the tracer "
                      << tracerHits << ": they shot other segments\n";
            return 1;
        }
        if (round < 0) continue;
        ratios.push_back(b / a);
        tracerSeconds.push_back(a / 2.0);
        floorSeconds.push_back(b / 2.0);
    }
    std::cout << "{\"mode\": \"floor\", \"plants\": " << plants << ", \"faces\": " << stand.mesh.faceCount()
              << ", \"directions\": " << directions.size() << ", \"rays\": " << rays
              << ", \"segments\": " << segments << ", \"ratio\": " << median(ratios)
              << ", \"tracer_s\": " << median(tracerSeconds) << ", \"floor_s\": " << median(floorSeconds)
              << ", \"rounds\": " << rounds << "}" << std::endl;
    return 0;
}

// The stand's light under the sky and the sun at the default density: the
// tracer's structure built once, then `repeats` traces; each time on its own.
int standMode(int plants, int threads, int repeats)
{
    Clock::time_point start = Clock::now();
    const LitStand stand = demoStand(plants);
    const double grown = secondsSince(start);
    start = Clock::now();
    const light::Tracer tracer(stand.mesh.view(), optionsFor(stand, threads));
    const double built = secondsSince(start);
    const light::Illumination illumination = skyAndSun();
    std::vector<double> traced;
    light::LightResult result;
    for (int r = 0; r < repeats; ++r) {
        start = Clock::now();
        result = tracer.trace(illumination);
        traced.push_back(secondsSince(start));
    }
    std::cout << "{\"mode\": \"stand\", \"plants\": " << plants << ", \"threads\": " << threads
              << ", \"faces\": " << stand.mesh.faceCount() << ", \"rays\": " << result.canopy.rays
              << ", \"density\": " << tracer.rayDensity() << ", \"grow_s\": " << grown
              << ", \"build_s\": " << built << ", \"trace_s\": " << median(traced)
              << ", \"intercepted\": " << result.canopy.intercepted << ", \"peak_mb\": " << peakMegabytes()
              << "}" << std::endl;
    return 0;
}

// The canopy's intercepted fraction under the sky and the sun at the
// default density and at `factor` times it, to 17 digits: both are the same
// on any run and thread count.
int densityMode(int plants, double factor)
{
    const LitStand stand = demoStand(plants);
    const light::Illumination illumination = skyAndSun();
    const light::Tracer usual(stand.mesh.view(), optionsFor(stand, 0));
    const light::CanopyLight a = usual.trace(illumination).canopy;
    const light::Tracer dense(stand.mesh.view(), optionsFor(stand, 0, factor * usual.rayDensity()));
    const light::CanopyLight b = dense.trace(illumination).canopy;
    std::cout.precision(17);
    std::cout << "{\"mode\": \"density\", \"plants\": " << plants << ", \"faces\": " << stand.mesh.faceCount()
              << ", \"factor\": " << factor << ", \"density\": " << usual.rayDensity()
              << ", \"intercepted\": " << a.intercepted << ", \"dense_intercepted\": " << b.intercepted
              << ", \"rays\": " << a.rays << ", \"dense_rays\": " << b.rays << "}" << std::endl;
    return 0;
}

int usage()
{
    std::cerr << "usage: pemlo_light_bench floor PLANTS ROUNDS | stand PLANTS THREADS REPEATS | "
                 "density PLANTS FACTOR\n";
    return 2;
}

// A whole number from 1 to `largest`, or 0.
int count(const char* text, int largest)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 1 && value <= largest ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string& mode = args[0];
    const int plants = args.size() >= 2 ? count(args[1].c_str(), 100000) : 0;
    if (plants == 0) return usage();
    try {
        if (mode == "floor" && args.size() == 3) {
            const int rounds = count(args[2].c_str(), 1000);
            return rounds > 0 ? floorMode(plants, rounds) : usage();
        }
        if (mode == "stand" && args.size() == 4) {
            const int threads = count(args[2].c_str(), 4096);
            const int repeats = count(args[3].c_str(), 1000);
            return threads > 0 && repeats > 0 ? standMode(plants, threads, repeats) : usage();
        }
        if (mode == "density" && args.size() == 3) {
            const int factor = count(args[2].c_str(), 1000);
            return factor > 0 ? densityMode(plants, factor) : usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "pemlo_light_bench: " << e.what() << '\n';
        return 1;
    }
    return usage();
}
