// Splitting a mesh into the scenes it is lit as, each with the plot it stands on.
#include "tools/light/ScenePlan.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "support/NumberText.h"

namespace lighttool {

namespace {

// Marks a mesh vertex that has no place yet in the scene being built. sceneOf expects the whole
// slot table to hold this value on entry and leaves it so on return.
constexpr std::uint32_t noSlot = std::numeric_limits<std::uint32_t>::max();

std::string text(double value)
{
    return support::doubleText(value);
}

// A time as the faces hold it: a file that keeps times as floats matches a
// comment's time once it is rounded to a float.
double timeKey(double time, bool single)
{
    // NaN, infinities and values beyond float range are returned unchanged, since converting a
    // double that a float cannot hold is undefined. With `single` set, a comment's 0.1 becomes
    // about 0.10000000149, which is what a face's float 0.1 reads as once widened to double.
    if (!single || !(std::fabs(time) <= FLT_MAX)) return time;
    return static_cast<float>(time);
}

// The scene of `faces`, with the vertices they use in the order first used.
Scene sceneOf(const PlyMesh& mesh, const std::vector<double>& areas, std::vector<std::size_t> faces,
              std::vector<std::uint32_t>& slot)
{
    Scene s;
    s.faces = std::move(faces);
    s.triangles.reserve(3 * s.faces.size());
    s.ids.reserve(s.faces.size());
    s.areas.reserve(s.faces.size());
    for (const std::size_t f : s.faces) {
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = mesh.triangles[3 * f + c];
            // A vertex gets its scene number at its first use, and later corners reuse it. Faces
            // (7, 2, 9) and (9, 2, 4) give vertices 7, 2, 9, 4 and triangles 0 1 2 and 2 1 3.
            if (slot[v] == noSlot) {
                slot[v] = static_cast<std::uint32_t>(s.vertices.size());
                s.vertices.push_back(v);
                s.positions.insert(s.positions.end(), &mesh.positions[3 * v], &mesh.positions[3 * v] + 3);
            }
            s.triangles.push_back(slot[v]);
        }
        s.ids.push_back(mesh.ids[f]);
        s.areas.push_back(areas[f]);
    }
    // The table spans the whole mesh and is shared by the scenes of all times, so the entries used
    // here are cleared. Otherwise the next scene would take this one's numbers for vertices it
    // never copied. Walking only s.vertices keeps the cost to the scene's size.
    for (const std::uint32_t v : s.vertices) slot[v] = noSlot;
    return s;
}

// The x-y bounds of the scene's vertices, at `ground`, widened where they have no width or depth.
light::Plot boundsOf(const Scene& s, double ground)
{
    light::Plot p;
    // The bounds start inside out, so the first vertex sets all four. The scene must have a
    // vertex; planScenes ensures that by refusing a mesh without lit faces before it gets here.
    p.x0 = p.y0 = std::numeric_limits<double>::infinity();
    p.x1 = p.y1 = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s.positions.size(); i += 3) {
        p.x0 = std::min<double>(p.x0, s.positions[i]);
        p.x1 = std::max<double>(p.x1, s.positions[i]);
        p.y0 = std::min<double>(p.y0, s.positions[i + 1]);
        p.y1 = std::max<double>(p.y1, s.positions[i + 1]);
    }
    p.ground = ground;
    // Upright faces in one plane cover a line: the plot takes the line's length across it too.
    const double width = p.x1 - p.x0;
    const double depth = p.y1 - p.y0;
    // Both extents were measured before either is widened, so the order of these two lines does
    // not matter. Faces in the plane x = 2 with y from 0 to 4 get x from 0 to 4.
    if (!(width > 0.0)) p.x0 -= 0.5 * depth, p.x1 += 0.5 * depth;
    if (!(depth > 0.0)) p.y0 -= 0.5 * width, p.y1 += 0.5 * width;
    return p;
}

// Refuses a ground above the scene's lowest vertex, saying where the ground came from.
void checkGround(const Scene& s, bool fromCommandLine)
{
    std::size_t lowest = 0;
    for (std::size_t v = 1; v < s.vertices.size(); ++v)
        if (s.positions[3 * v + 2] < s.positions[3 * lowest + 2]) lowest = v;
    const double z = s.positions[3 * lowest + 2];
    // A vertex exactly on the ground passes, which is why the message below can offer the lowest z
    // itself as a ground that works.
    if (!(z < s.plot.ground)) return;
    const std::string where = "vertex " + std::to_string(s.vertices[lowest]) + " at z " + text(z) +
                              " lies below the ground at " + text(s.plot.ground);
    if (fromCommandLine) {
        throw SceneError(where + ": give --ground " + text(z) + " or lower (the ground is at 0 without it)",
                         true);
    }
    const std::string scene = s.time ? "time " + text(*s.time) + ": " : "";
    throw SceneError(scene + where + ", which its light-plot comment gives", false);
}

}  // namespace

// The view points into this scene's own arrays, so the scene must outlive it with those arrays
// unchanged. Triangle indices are scene numbers and match `positions` here, not the mesh's.
light::Mesh Scene::view() const
{
    light::Mesh m;
    m.positions = positions.data();
    m.vertexCount = vertices.size();
    m.triangles = triangles.data();
    m.faceCount = faces.size();
    return m;
}

std::vector<LightPlotComment> lightPlotComments(const std::vector<PlyComment>& comments)
{
    std::vector<LightPlotComment> plots;
    for (const PlyComment& c : comments) {
        std::istringstream in(c.text);
        std::string word;
        // Only a comment whose first word is exactly light-plot counts; others, empty ones
        // included, are passed over.
        if (!(in >> word) || word != "light-plot") continue;
        const std::string form = "header line " + std::to_string(c.line) +
                                 ": a light-plot comment reads 'comment light-plot TIME X0 Y0 X1 Y1 GROUND'";
        double numbers[6];
        int count = 0;
        bool remark = false;
        while (in >> word) {
            // This test comes before the word is stored, which keeps `count` within the six
            // entries of `numbers`. It also means that text after the sixth number is refused, not
            // taken as a remark.
            if (count == 6) throw PlyError(form + ", six numbers; this one holds more");
            double value = 0.0;
            const std::from_chars_result r = std::from_chars(word.data(), word.data() + word.size(), value);
            // The whole word must be one finite number: '1.5m' stops early, '1e999' is out of
            // range, and 'inf' parses but is not finite.
            if (r.ec != std::errc() || r.ptr != word.data() + word.size() || !std::isfinite(value)) {
                // A line that says what the others mean ("light-plot <time> ...: the plot ...") is no plot.
                if (count == 0) {
                    remark = true;
                    break;
                }
                throw PlyError(form + "; '" + word + "' is no number");
            }
            numbers[count++] = value;
        }
        if (remark) continue;
        // A bare 'light-plot' with nothing after it lands here with a count of 0, since it takes a
        // first word that is no number to make a remark.
        if (count < 6) throw PlyError(form + ", six numbers; this one holds " + std::to_string(count));
        for (const LightPlotComment& p : plots) {
            if (p.time == numbers[0]) {
                throw PlyError("header line " + std::to_string(c.line) +
                               ": a second light-plot comment for time " + text(p.time) +
                               " (the first is on line " + std::to_string(p.line) + ")");
            }
        }
        light::Plot plot;
        plot.x0 = numbers[1];
        plot.y0 = numbers[2];
        plot.x1 = numbers[3];
        plot.y1 = numbers[4];
        plot.ground = numbers[5];
        plots.push_back({numbers[0], plot, c.line});
    }
    return plots;
}

// `areas` runs parallel to the mesh's triangles. One scene comes from --plot, from --lone, or from
// a single comment on a mesh without times; otherwise there is one scene per distinct time among
// the lit faces. Each scene passes checkGround before it joins the plan, so one bad scene stops
// the whole plan.
ScenePlan planScenes(const PlyMesh& mesh, const std::vector<double>& areas, const PlotChoice& choice)
{
    ScenePlan plan;
    std::vector<std::size_t> lit;
    for (std::size_t f = 0; f < mesh.triangleCount(); ++f) {
        // Written so that a NaN area also counts as no area. Faces left out here reach no scene,
        // so their vertices affect neither bounds nor ground check.
        if (areas[f] > 0.0) {
            lit.push_back(f);
        } else {
            ++plan.withoutArea;
        }
    }
    if (lit.empty()) throw SceneError("no face of the mesh has an area: there is nothing to light", false);
    std::vector<std::uint32_t> slot(mesh.vertexCount(), noSlot);
    // Parsed even when --plot will override them, so a malformed light-plot comment still throws
    // PlyError.
    const std::vector<LightPlotComment> comments = lightPlotComments(mesh.comments);

    if (comments.empty() || choice.plot) {
        if (!comments.empty()) {
            plan.warnings.push_back(
                "--plot is given: the mesh's light-plot comments are not used, and "
                "every face is lit in one scene");
        }
        // Without --plot this branch is entered only when there are no comments, so --lone is the
        // one choice left.
        if (!choice.plot && !choice.lone) {
            throw SceneError(
                "no plot to light the mesh on: the file has no light-plot comments. Give the plot its stand "
                "stands on with --plot X0 Y0 X1 Y1 (and --ground Z), or --lone to light the mesh alone on "
                "open "
                "ground",
                true);
        }
        Scene s = sceneOf(mesh, areas, std::move(lit), slot);
        const double ground = choice.ground.value_or(0.0);
        if (choice.plot) {
            const std::array<double, 4>& p = *choice.plot;
            s.plot = light::Plot{p[0], p[1], p[2], p[3], ground};
            s.plotOrigin = "from --plot";
        } else {
            s.plot = boundsOf(s, ground);
            s.plotOrigin = "the mesh's x-y bounds";
        }
        checkGround(s, true);
        plan.scenes.push_back(std::move(s));
        return plan;
    }

    if (choice.ground) {
        throw SceneError("the mesh's light-plot comments give each time's ground: --ground goes with --plot",
                         true);
    }
    // A single comment needs no matching: its time is not used, and the scene's own time stays
    // unset, so checkGround's message names none.
    if (!mesh.hasTime) {
        if (comments.size() > 1) {
            throw SceneError(
                "the header has " + std::to_string(comments.size()) +
                    " light-plot comments, but the faces carry no time to tell which is theirs; give "
                    "--plot X0 Y0 X1 Y1 to light the whole mesh as one scene",
                false);
        }
        Scene s = sceneOf(mesh, areas, std::move(lit), slot);
        s.plot = comments[0].plot;
        s.plotOrigin = "from the light-plot comment on header line " + std::to_string(comments[0].line);
        checkGround(s, false);
        plan.scenes.push_back(std::move(s));
        return plan;
    }

    // The faces by time, the times in rising order.
    std::map<double, std::vector<std::size_t>> byTime;
    // `lit` is in rising order, so each time's faces keep their mesh order.
    for (const std::size_t f : lit) byTime[mesh.times[f]].push_back(f);
    for (auto& entry : byTime) {
        const double key = timeKey(entry.first, mesh.timeSingle);
        const LightPlotComment* found = nullptr;
        for (const LightPlotComment& c : comments)
            if (timeKey(c.time, mesh.timeSingle) == key) found = &c;
        // Only times that lit faces carry need a comment; a comment whose time no lit face has
        // simply yields no scene.
        if (!found) {
            std::string times;
            for (const LightPlotComment& c : comments) times += (times.empty() ? "" : ", ") + text(c.time);
            throw SceneError("the faces at time " + text(entry.first) +
                                 " have no light-plot comment (the header has one for " + times +
                                 "); give --plot X0 Y0 X1 Y1 to light the whole mesh as one scene",
                             false);
        }
        Scene s = sceneOf(mesh, areas, std::move(entry.second), slot);
        s.time = entry.first;
        s.plot = found->plot;
        s.plotOrigin = "from the light-plot comment on header line " + std::to_string(found->line);
        checkGround(s, false);
        plan.scenes.push_back(std::move(s));
    }
    return plan;
}

// Messages about a scene count faces and vertices within it; this puts the mesh's numbers in their
// place. With scene.faces {4, 9}, 'face 1' becomes 'face 9'.
std::string inMeshNumbers(const std::string& message, const Scene& scene, const PlyMesh& mesh)
{
    std::string out;
    std::size_t at = 0;
    while (at < message.size()) {
        const bool face = message.compare(at, 5, "face ") == 0;
        const bool vertex = message.compare(at, 7, "vertex ") == 0;
        // The letter test keeps the tail of a longer word from matching, as in 'surface 3'.
        const bool wordStart = at == 0 || !std::isalpha(static_cast<unsigned char>(message[at - 1]));
        if (!(face || vertex) || !wordStart) {
            out += message[at++];
            continue;
        }
        const std::size_t digits = at + (face ? 5 : 7);
        std::size_t end = digits;
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
        std::size_t n = 0;
        const std::from_chars_result r = std::from_chars(message.data() + digits, message.data() + end, n);
        const std::size_t count = face ? scene.faces.size() : scene.vertices.size();
        // With no digits, or a number too large or outside the scene, only the keyword is copied;
        // the loop then copies the digits as they stand.
        if (end == digits || r.ec != std::errc() || n >= count) {
            out += message.substr(at, digits - at);
            at = digits;
            continue;
        }
        if (face) {
            const std::size_t f = scene.faces[n];
            out += "face " + std::to_string(f);
            // Where the counts differ, a triangle's number need not be its face's number in the
            // file: a four-cornered face 0 gives triangles 0 and 1.
            if (mesh.fileFaces != mesh.triangleCount()) {
                out += " (a triangle of the file's face " + std::to_string(mesh.sourceFaces[f]) + ")";
            }
        } else {
            out += "vertex " + std::to_string(scene.vertices[n]);
        }
        at = end;
    }
    return out;
}

}  // namespace lighttool
