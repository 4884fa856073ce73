#include "light/Tracer.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

namespace light {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Rays a task shoots, and faces a scattering task emits from: fixed sizes, so
// that the work and every random number are the same on any thread count.
constexpr std::size_t raysPerTask = 512;
constexpr std::size_t facesPerTask = 128;
// A ray that has crossed the plot this often without meeting anything runs
// almost level; it is counted as escaped.
constexpr int maxSegments = 100000;
constexpr double maxRaysPerDirection = 2.0e8;

// SplitMix64: small, fast, and every stream is fixed by its seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state;
};

// The seed of one task of one stream of work (a direction, an order of scattering, a gap angle).
std::uint64_t taskSeed(std::uint64_t seed, std::uint64_t stream, std::uint64_t task)
{
    Random a(seed ^ (stream * 0xD1B54A32D192ED03ull));
    Random b(a.next() ^ (task * 0x8CB92BA72F3D8DD7ull));
    return b.next();
}

struct Vec {
    double x;
    double y;
    double z;
};

Vec operator*(double s, const Vec& v)
{
    return {s * v.x, s * v.y, s * v.z};
}
Vec operator+(const Vec& a, const Vec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec unit(const Vec& v)
{
    return (1.0 / std::sqrt(dot(v, v))) * v;
}

// Runs task(i) for every i below `count` on `threads` threads; the first
// exception stops the rest and is thrown here.
template <class Task>
void parallelFor(std::size_t count, int threads, const Task& task)
{
    std::atomic<std::size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;
    const auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failing);
                if (!failure) failure = std::current_exception();
                next = count;
            }
        }
    };
    const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// Where a ray ends.
struct Outcome {
    enum Kind { onFace, ground, escaped } kind;
    std::uint32_t face;
    bool front;  // it met the side the face's normal points to
    Vec end;     // on the ground, where it landed (before any wrap is undone)
};

// Rays over a rectangle in a stratified grid: one ray in each of nx by ny cells.
struct RayGrid {
    double x0;
    double y0;
    double width;
    double depth;
    std::size_t nx;
    std::size_t ny;
    std::size_t count() const { return nx * ny; }
};

RayGrid rayGrid(double x0, double y0, double x1, double y1, double density)
{
    const double width = x1 - x0;
    const double depth = y1 - y0;
    const double wanted = std::ceil(density * width * depth);
    if (!(wanted <= maxRaysPerDirection)) {
        throw LightError("the ray density asks for " + std::to_string(wanted) +
                         " rays per direction, more than the 2e8 a run may shoot");
    }
    RayGrid grid{x0, y0, width, depth, 1, 1};
    grid.nx =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(std::sqrt(wanted * width / depth))));
    grid.ny = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(wanted / grid.nx)));
    return grid;
}

void embreeError(void* message, RTCError, const char* text)
{
    *static_cast<std::string*>(message) = text != nullptr ? text : "unknown error";
}

}  // namespace

double defaultRayDensity(const Mesh& mesh)
{
    // The face size that half the area lies in faces up to: many small faces
    // (a stem's tube) hold little of the area and would not need the rays.
    std::vector<double> areas = faceAreas(mesh);
    std::sort(areas.begin(), areas.end());
    double total = 0.0;
    for (const double a : areas) total += a;
    double below = 0.0;
    for (const double a : areas) {
        below += a;
        if (below >= 0.5 * total && a > 0.0) return 4.0 / a;
    }
    return 1.0;
}

struct Tracer::Impl {
    TraceOptions options;
    // The tracer works relative to the plot's corner on the ground: the plot
    // runs from (0, 0, 0) to its width and depth, and every face is moved by
    // -origin. Rays are laid out over the plot in these coordinates, so a mesh
    // and its plot moved together get the same rays, and far from the origin
    // the faces and rays keep the precision they have near it.
    Plot plot;
    Vec origin{0.0, 0.0, 0.0};
    double density = 0.0;
    int threads = 1;
    std::size_t faceCount = 0;
    std::vector<float> corners;         // 9 per face: its three corners
    std::vector<Vec> normals;           // per face, unit, from its corners in order
    std::vector<double> areas;          // per face
    std::vector<std::uint32_t> faceOf;  // per Embree triangle: the face it copies
    double top = 0.0;                   // rays start from this height, above every face
    double epsilon = 0.0;               // how far a scattered ray starts off its face
    double lowX = 0.0, highX = 0.0, lowY = 0.0, highY = 0.0, lowZ = 0.0;  // the faces' bounds
    std::string embreeMessage;
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;

    ~Impl()
    {
        if (scene != nullptr) rtcReleaseScene(scene);
        if (device != nullptr) rtcReleaseDevice(device);
    }

    void build(const Mesh& mesh);
    // Where a ray ends; `record`, if given, gets each piece shot between the plot's sides.
    Outcome follow(Vec origin, const Vec& direction, double nearest,
                   std::vector<Segment>* record = nullptr) const;
    Vec wrapped(Vec p) const;
    // One ray from the grid cell `cell` toward -sky, with its start.
    Vec primaryOrigin(const RayGrid& grid, std::size_t cell, Random& random, const Vec& sky) const;
    RayGrid primaryGrid(const Vec& sky) const;
    bool onPlot(const Vec& p) const
    {
        return p.x >= plot.x0 && p.x <= plot.x1 && p.y >= plot.y0 && p.y <= plot.y1;
    }
};

void Tracer::Impl::build(const Mesh& mesh)
{
    faceCount = mesh.faceCount;
    corners.resize(9 * faceCount);
    normals.resize(faceCount);
    areas = faceAreas(mesh);
    lowX = lowY = lowZ = infinity;
    highX = highY = -infinity;
    double highZ = -infinity;
    for (std::size_t f = 0; f < faceCount; ++f) {
        Vec v[3];
        for (int c = 0; c < 3; ++c) {
            const float* p = mesh.positions + 3 * static_cast<std::size_t>(mesh.triangles[3 * f + c]);
            float* corner = &corners[9 * f + 3 * c];
            corner[0] = static_cast<float>(p[0] - origin.x);
            corner[1] = static_cast<float>(p[1] - origin.y);
            corner[2] = static_cast<float>(p[2] - origin.z);
            v[c] = {corner[0], corner[1], corner[2]};
            lowX = std::min(lowX, v[c].x);
            highX = std::max(highX, v[c].x);
            lowY = std::min(lowY, v[c].y);
            highY = std::max(highY, v[c].y);
            lowZ = std::min(lowZ, v[c].z);
            highZ = std::max(highZ, v[c].z);
        }
        normals[f] = unit(cross(v[1] + (-1.0) * v[0], v[2] + (-1.0) * v[0]));
    }
    const double extent =
        std::max({highX - lowX, highY - lowY, highZ - plot.ground, plot.x1 - plot.x0, plot.y1 - plot.y0,
                  std::fabs(highX), std::fabs(lowX), std::fabs(highY), std::fabs(lowY), std::fabs(highZ)});
    epsilon = 1e-6 * extent;
    top = highZ + 1e-4 * extent;

    // A periodic plot holds every face that reaches into it from a neighbouring copy of itself.
    const double width = plot.x1 - plot.x0;
    const double depth = plot.y1 - plot.y0;
    std::vector<float> vertices;
    for (std::size_t f = 0; f < faceCount; ++f) {
        const float* c = &corners[9 * f];
        const double x0 = std::min({c[0], c[3], c[6]});
        const double x1 = std::max({c[0], c[3], c[6]});
        const double y0 = std::min({c[1], c[4], c[7]});
        const double y1 = std::max({c[1], c[4], c[7]});
        for (int i = -1; i <= 1; ++i) {
            for (int j = -1; j <= 1; ++j) {
                if ((i != 0 || j != 0) && !options.periodic) continue;
                const double dx = i * width;
                const double dy = j * depth;
                if (options.periodic &&
                    (x1 + dx < plot.x0 || x0 + dx > plot.x1 || y1 + dy < plot.y0 || y0 + dy > plot.y1))
                    continue;
                for (int k = 0; k < 3; ++k) {
                    vertices.push_back(static_cast<float>(c[3 * k] + dx));
                    vertices.push_back(static_cast<float>(c[3 * k + 1] + dy));
                    vertices.push_back(c[3 * k + 2]);
                }
                faceOf.push_back(static_cast<std::uint32_t>(f));
            }
        }
    }
    if (faceOf.empty()) throw LightError("no face lies over the plot");

    device = rtcNewDevice(("threads=" + std::to_string(threads)).c_str());
    if (device == nullptr)
        throw LightError("the ray tracer could not start (Embree found no usable processor)");
    rtcSetDeviceErrorFunction(device, embreeError, &embreeMessage);
    scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const std::size_t triangles = faceOf.size();
    auto* vertexBuffer = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * triangles));
    auto* indexBuffer = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles));
    if (vertexBuffer == nullptr || indexBuffer == nullptr) {
        rtcReleaseGeometry(geometry);
        throw LightError("the ray tracer could not hold the scene: " + embreeMessage);
    }
    std::copy(vertices.begin(), vertices.end(), vertexBuffer);
    for (std::size_t t = 0; t < 3 * triangles; ++t) indexBuffer[t] = static_cast<unsigned>(t);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    if (rtcGetDeviceError(device) != RTC_ERROR_NONE || !embreeMessage.empty()) {
        throw LightError("the ray tracer could not build the scene: " + embreeMessage);
    }
}

Vec Tracer::Impl::wrapped(Vec p) const
{
    const double width = plot.x1 - plot.x0;
    const double depth = plot.y1 - plot.y0;
    p.x -= std::floor((p.x - plot.x0) / width) * width;
    p.y -= std::floor((p.y - plot.y0) / depth) * depth;
    return p;
}

// Measured on the 25-plant demo stand on one thread against Embree's bare loop over the same segments
// (0.83 of its speed): stepping through the grid's cells instead of dividing, one division a direction
// for the crossing of the plot, and hits counted per triangle on the thread's own counts gave the same
// bits and no measurable gain; the direction's reciprocals in place of the divisions gained 3 to 4 %,
// but a ray grazing a segment's end may then end elsewhere, so the divisions stay.
Outcome Tracer::Impl::follow(Vec p, const Vec& d, double nearest, std::vector<Segment>* record) const
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    for (int segment = 0; segment < maxSegments; ++segment) {
        // How far the ray goes before it leaves the plot through a side, the ground or the top.
        double tx = infinity;
        double ty = infinity;
        if (options.periodic) {
            if (d.x > 0.0) tx = (plot.x1 - p.x) / d.x;
            if (d.x < 0.0) tx = (plot.x0 - p.x) / d.x;
            if (d.y > 0.0) ty = (plot.y1 - p.y) / d.y;
            if (d.y < 0.0) ty = (plot.y0 - p.y) / d.y;
        }
        double tz = infinity;
        if (d.z < 0.0) tz = (plot.ground - p.z) / d.z;
        if (d.z > 0.0) tz = (top - p.z) / d.z;
        const double t = std::max(0.0, std::min({tx, ty, tz}));

        RTCRayHit hit;
        hit.ray.org_x = static_cast<float>(p.x);
        hit.ray.org_y = static_cast<float>(p.y);
        hit.ray.org_z = static_cast<float>(p.z);
        hit.ray.dir_x = static_cast<float>(d.x);
        hit.ray.dir_y = static_cast<float>(d.y);
        hit.ray.dir_z = static_cast<float>(d.z);
        hit.ray.tnear = segment == 0 ? static_cast<float>(nearest) : 0.0f;
        hit.ray.tfar = static_cast<float>(t);
        hit.ray.time = 0.0f;
        hit.ray.mask = 0xFFFFFFFFu;
        hit.ray.id = 0;
        hit.ray.flags = 0;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        hit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        if (record != nullptr) {
            record->push_back({{hit.ray.org_x, hit.ray.org_y, hit.ray.org_z},
                               {hit.ray.dir_x, hit.ray.dir_y, hit.ray.dir_z},
                               hit.ray.tfar});
        }
        rtcIntersect1(scene, &context, &hit);
        if (hit.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
            const std::uint32_t f = faceOf[hit.hit.primID];
            return {Outcome::onFace, f, dot(d, normals[f]) < 0.0, p};
        }
        if (tz <= tx && tz <= ty) {
            if (d.z < 0.0) return {Outcome::ground, 0, false, p + tz * d};
            return {Outcome::escaped, 0, false, p};
        }
        p = p + t * d;
        // Out through a side, in again through the opposite one.
        if (tx <= ty) p.x = d.x > 0.0 ? plot.x0 : plot.x1;
        if (ty <= tx) p.y = d.y > 0.0 ? plot.y0 : plot.y1;
    }
    return {Outcome::escaped, 0, false, p};
}

RayGrid Tracer::Impl::primaryGrid(const Vec& sky) const
{
    if (options.periodic) return rayGrid(plot.x0, plot.y0, plot.x1, plot.y1, density);
    // Alone: over what the faces' bounding box, and the plot, cast up along the direction onto the top.
    const double along = 1.0 / sky.z;
    const double far = (top - plot.ground) * along;
    const double x0 = std::min(plot.x0, lowX) + std::min(0.0, sky.x) * far;
    const double x1 = std::max(plot.x1, highX) + std::max(0.0, sky.x) * far;
    const double y0 = std::min(plot.y0, lowY) + std::min(0.0, sky.y) * far;
    const double y1 = std::max(plot.y1, highY) + std::max(0.0, sky.y) * far;
    return rayGrid(x0, y0, x1, y1, density);
}

Vec Tracer::Impl::primaryOrigin(const RayGrid& grid, std::size_t cell, Random& random, const Vec&) const
{
    const double cx = static_cast<double>(cell % grid.nx);
    const double cy = static_cast<double>(cell / grid.nx);
    return {grid.x0 + grid.width * (cx + random.uniform()) / static_cast<double>(grid.nx),
            grid.y0 + grid.depth * (cy + random.uniform()) / static_cast<double>(grid.ny), top};
}

Tracer::Tracer(const Mesh& mesh, const TraceOptions& options) : impl(std::make_unique<Impl>())
{
    checkScene(mesh, options.plot, options.periodic);
    if (!(options.rayDensity >= 0.0) || !std::isfinite(options.rayDensity)) {
        throw LightError("the ray density is a number of rays per unit area above 0");
    }
    if (options.scatteringOrders < 0 || options.scatteringOrders > 100) {
        throw LightError("the orders of scattering lie from 0 to 100, not " +
                         std::to_string(options.scatteringOrders));
    }
    const LeafOptics& optics = options.optics;
    if (!(optics.reflectance >= 0.0 && optics.transmittance >= 0.0 &&
          optics.reflectance + optics.transmittance <= 1.0)) {
        throw LightError("a leaf's reflectance and transmittance are at least 0 and add up to at most 1");
    }
    if (options.threads < 0) throw LightError("the threads are a count of at least 0 (0: every core)");
    impl->options = options;
    const Plot& plot = options.plot;
    impl->origin = {plot.x0, plot.y0, plot.ground};
    impl->plot = Plot{0.0, 0.0, plot.x1 - plot.x0, plot.y1 - plot.y0, 0.0};
    impl->density = options.rayDensity > 0.0 ? options.rayDensity : defaultRayDensity(mesh);
    impl->threads = options.threads > 0 ? options.threads
                                        : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    impl->build(mesh);
}

Tracer::~Tracer() = default;

const TraceOptions& Tracer::options() const
{
    return impl->options;
}
double Tracer::rayDensity() const
{
    return impl->density;
}

LightResult Tracer::trace(const Illumination& illumination) const
{
    const Impl& s = *impl;
    const std::vector<WeightedDirection> directions = lightDirections(illumination);
    double incident = 0.0;
    for (const WeightedDirection& w : directions) {
        if (!(w.direction.z > 0.0) || !(w.direction.weight >= 0.0) || !std::isfinite(w.direction.weight)) {
            throw LightError(
                "every direction of the light comes from above the horizon with a weight of at least 0");
        }
        incident += w.direction.weight;
    }
    if (!(incident > 0.0)) throw LightError("the sun and the sky send no light");

    const std::size_t faces = s.faceCount;
    const double plotArea = s.plot.area();
    std::vector<double> front(faces, 0.0);  // power met on each side, as a fraction of E x plot area
    std::vector<double> back(faces, 0.0);
    LightResult result;
    result.faces.direct.assign(faces, 0.0);
    result.faces.diffuse.assign(faces, 0.0);
    result.faces.absorbed.assign(faces, 0.0);
    CanopyLight& canopy = result.canopy;

    // Straight from the sun and the sky: every ray of one direction carries the
    // same power, so counting the hits per face side is exact whatever the order.
    std::vector<std::atomic<std::uint32_t>> hits(2 * faces);
    for (std::size_t k = 0; k < directions.size(); ++k) {
        const SkyDirection& sky = directions[k].direction;
        const Vec up = unit({sky.x, sky.y, sky.z});
        const Vec down = -1.0 * up;
        const RayGrid grid = s.primaryGrid(up);
        const double power =
            sky.weight / incident * (grid.width * grid.depth) / plotArea / static_cast<double>(grid.count());
        for (auto& h : hits) h.store(0, std::memory_order_relaxed);
        std::atomic<long long> ground{0};
        const std::size_t tasks = (grid.count() + raysPerTask - 1) / raysPerTask;
        parallelFor(tasks, s.threads, [&](std::size_t task) {
            Random random(taskSeed(s.options.seed, k, task));
            long long landed = 0;
            const std::size_t end = std::min(grid.count(), (task + 1) * raysPerTask);
            for (std::size_t cell = task * raysPerTask; cell < end; ++cell) {
                const Outcome o = s.follow(s.primaryOrigin(grid, cell, random, up), down, 0.0);
                if (o.kind == Outcome::onFace) {
                    hits[2 * o.face + (o.front ? 0 : 1)].fetch_add(1, std::memory_order_relaxed);
                } else if (o.kind == Outcome::ground && (s.options.periodic || s.onPlot(o.end))) {
                    ++landed;
                }
            }
            ground += landed;
        });
        canopy.rays += static_cast<long long>(grid.count());
        std::vector<double>& received = directions[k].direct ? result.faces.direct : result.faces.diffuse;
        double intercepted = 0.0;
        for (std::size_t f = 0; f < faces; ++f) {
            const double a = power * hits[2 * f].load(std::memory_order_relaxed);
            const double b = power * hits[2 * f + 1].load(std::memory_order_relaxed);
            front[f] += a;
            back[f] += b;
            received[f] += a + b;
            intercepted += a + b;
        }
        (directions[k].direct ? canopy.interceptedDirect : canopy.interceptedDiffuse) += intercepted;
        canopy.ground += power * static_cast<double>(ground.load());
    }
    canopy.intercepted = canopy.interceptedDirect + canopy.interceptedDiffuse;
    canopy.groundTotal = canopy.ground;
    const LeafOptics& optics = s.options.optics;
    const double absorptance = optics.absorptance();
    for (std::size_t f = 0; f < faces; ++f) result.faces.absorbed[f] = absorptance * (front[f] + back[f]);

    // Scattered light, order by order: each face side sends out what it
    // reflects and transmits, in rays of about equal power from random points,
    // spread as from a matt surface; each task's hits are added in task order.
    const std::size_t emitTarget = std::max<std::size_t>(faces, s.primaryGrid({0.0, 0.0, 1.0}).count());
    for (int order = 1; order <= s.options.scatteringOrders; ++order) {
        double emitted = 0.0;
        for (std::size_t f = 0; f < faces; ++f)
            emitted += (optics.reflectance + optics.transmittance) * (front[f] + back[f]);
        if (!(emitted > 0.0)) break;
        const double quantum = emitted / static_cast<double>(emitTarget);
        struct Hit {
            std::uint32_t side;  // 2 x face + 0 front, 1 back
            double power;
        };
        struct TaskResult {
            std::vector<Hit> hits;
            double ground = 0.0;
            double escaped = 0.0;
            long long rays = 0;
        };
        const std::size_t tasks = (faces + facesPerTask - 1) / facesPerTask;
        std::vector<TaskResult> results(tasks);
        parallelFor(tasks, s.threads, [&](std::size_t task) {
            Random random(taskSeed(s.options.seed, (1ull << 32) + static_cast<std::uint64_t>(order), task));
            TaskResult& r = results[task];
            const std::size_t end = std::min(faces, (task + 1) * facesPerTask);
            for (std::size_t f = task * facesPerTask; f < end; ++f) {
                for (int side = 0; side < 2; ++side) {
                    // The front side sends out what it reflects of the light met on it and transmits of
                    // the light met on the back.
                    const double out = side == 0
                                           ? optics.reflectance * front[f] + optics.transmittance * back[f]
                                           : optics.reflectance * back[f] + optics.transmittance * front[f];
                    if (!(out > 0.0)) continue;
                    const double count = std::max(1.0, std::ceil(out / quantum));
                    const double each = out / count;
                    const Vec n = side == 0 ? s.normals[f] : -1.0 * s.normals[f];
                    const Vec t =
                        unit(std::fabs(n.x) > 0.5 ? cross(n, {0.0, 1.0, 0.0}) : cross(n, {1.0, 0.0, 0.0}));
                    const Vec b = cross(n, t);
                    const float* c = &s.corners[9 * f];
                    for (long long ray = 0; ray < static_cast<long long>(count); ++ray) {
                        double u = random.uniform();
                        double v = random.uniform();
                        if (u + v > 1.0) {
                            u = 1.0 - u;
                            v = 1.0 - v;
                        }
                        Vec p{c[0] + u * (c[3] - c[0]) + v * (c[6] - c[0]),
                              c[1] + u * (c[4] - c[1]) + v * (c[7] - c[1]),
                              c[2] + u * (c[5] - c[2]) + v * (c[8] - c[2])};
                        const double phi = 2.0 * pi * random.uniform();
                        const double r2 = random.uniform();
                        const double sine = std::sqrt(r2);
                        const Vec d = unit(sine * std::cos(phi) * t + sine * std::sin(phi) * b +
                                           std::sqrt(1.0 - r2) * n);
                        p = p + s.epsilon * n;
                        if (s.options.periodic) p = s.wrapped(p);
                        const Outcome o = s.follow(p, d, s.epsilon);
                        ++r.rays;
                        if (o.kind == Outcome::onFace) {
                            r.hits.push_back(
                                {static_cast<std::uint32_t>(2 * o.face + (o.front ? 0 : 1)), each});
                        } else if (o.kind == Outcome::ground) {
                            if (s.options.periodic || s.onPlot(o.end)) r.ground += each;
                        } else {
                            r.escaped += each;
                        }
                    }
                }
            }
        });
        std::fill(front.begin(), front.end(), 0.0);
        std::fill(back.begin(), back.end(), 0.0);
        for (const TaskResult& r : results) {
            for (const Hit& h : r.hits) (h.side % 2 == 0 ? front : back)[h.side / 2] += h.power;
            canopy.groundTotal += r.ground;
            canopy.escaped += r.escaped;
            canopy.rays += r.rays;
        }
        for (std::size_t f = 0; f < faces; ++f)
            result.faces.absorbed[f] += absorptance * (front[f] + back[f]);
    }
    // What the last order met and would scatter again.
    for (std::size_t f = 0; f < faces; ++f)
        canopy.untraced += (optics.reflectance + optics.transmittance) * (front[f] + back[f]);

    for (std::size_t f = 0; f < faces; ++f) {
        canopy.absorbed += result.faces.absorbed[f];
        // Per unit of the face's area, as a fraction of the horizontal irradiance.
        const double perArea = plotArea / s.areas[f];
        result.faces.direct[f] *= perArea;
        result.faces.diffuse[f] *= perArea;
        result.faces.absorbed[f] *= perArea;
    }
    return result;
}

std::vector<double> Tracer::gapFractions(const std::vector<double>& zenithAngles) const
{
    const Impl& s = *impl;
    std::vector<double> gaps;
    for (std::size_t k = 0; k < zenithAngles.size(); ++k) {
        const double zenith = zenithAngles[k];
        if (!(zenith >= 0.0 && zenith < 90.0)) {
            throw LightError("a gap fraction's zenith angle lies from 0 up to 90 degrees, not " +
                             std::to_string(zenith));
        }
        const double theta = zenith * pi / 180.0;
        const Plot& plot = s.plot;
        const RayGrid grid = rayGrid(plot.x0, plot.y0, plot.x1, plot.y1, s.density);
        const std::size_t tasks = (grid.count() + raysPerTask - 1) / raysPerTask;
        std::atomic<long long> through{0};
        parallelFor(tasks, s.threads, [&](std::size_t task) {
            Random random(taskSeed(s.options.seed, (2ull << 32) + k, task));
            long long landed = 0;
            const std::size_t end = std::min(grid.count(), (task + 1) * raysPerTask);
            for (std::size_t cell = task * raysPerTask; cell < end; ++cell) {
                // Landing points spread over the plot, each ray from its own azimuth.
                const Vec ground = s.primaryOrigin(grid, cell, random, {0.0, 0.0, 1.0});
                const double phi = 2.0 * pi * random.uniform();
                const Vec up{std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi),
                             std::cos(theta)};
                const double rise = s.top - plot.ground;
                Vec start{ground.x + up.x / up.z * rise, ground.y + up.y / up.z * rise, s.top};
                if (s.options.periodic) start = s.wrapped(start);
                if (s.follow(start, -1.0 * up, 0.0).kind == Outcome::ground) ++landed;
            }
            through += landed;
        });
        gaps.push_back(static_cast<double>(through.load()) / static_cast<double>(grid.count()));
    }
    return gaps;
}

std::vector<Tracer::Segment> Tracer::segments(const SkyDirection& direction) const
{
    const Impl& s = *impl;
    const Vec up = unit({direction.x, direction.y, direction.z});
    const RayGrid grid = s.primaryGrid(up);
    std::vector<Segment> all;
    for (std::size_t task = 0; task * raysPerTask < grid.count(); ++task) {
        Random random(taskSeed(s.options.seed, 0, task));
        const std::size_t end = std::min(grid.count(), (task + 1) * raysPerTask);
        for (std::size_t cell = task * raysPerTask; cell < end; ++cell)
            s.follow(s.primaryOrigin(grid, cell, random, up), -1.0 * up, 0.0, &all);
    }
    return all;
}

std::size_t Tracer::intersectAll(const std::vector<Segment>& segments) const
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::size_t hits = 0;
    for (const Segment& g : segments) {
        RTCRayHit hit;
        hit.ray.org_x = g.origin[0];
        hit.ray.org_y = g.origin[1];
        hit.ray.org_z = g.origin[2];
        hit.ray.dir_x = g.direction[0];
        hit.ray.dir_y = g.direction[1];
        hit.ray.dir_z = g.direction[2];
        hit.ray.tnear = 0.0f;
        hit.ray.tfar = g.length;
        hit.ray.time = 0.0f;
        hit.ray.mask = 0xFFFFFFFFu;
        hit.ray.id = 0;
        hit.ray.flags = 0;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        hit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(impl->scene, &context, &hit);
        if (hit.hit.geomID != RTC_INVALID_GEOMETRY_ID) ++hits;
    }
    return hits;
}

}  // namespace light
