// Writing the run's light into the summary.
#include "tools/grow/LightSummary.h"

#include <cstdio>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/NumberText.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

namespace {

using Json = nlohmann::json;

// Writes the light found for one time into the run's summary, as indented text and as JSON, and
// does the same for the options the light was traced with. The text and JSON forms do not call
// each other, but both read the same canopy balance and ask each organ for its mean irradiance
// over the plot's area, so a figure added to one has to be added to the other by hand. The text is
// rounded for reading, the JSON is not. Nothing is kept between calls.
std::string share(double value)
{
    return support::formattedNumbers("%.4g", value);
}

// Returns a reference into `t`, so it is good only while `t` lives.
const light::CanopyLight& canopyOf(const TimeLight& t)
{
    return t.light.result.canopy;
}

// A table row of one organ group: its area, what it intercepts and absorbs of
// the plot's light, and its mean irradiance.
std::string organColumns(const light::OrganLight& o, double plotArea)
{
    // The widths 10, 12, 10, 10 and 11 with a space between them make 57 characters. A number too
    // wide for its column pushes the later ones right, and snprintf cuts the row at 159
    // characters.
    char line[160];
    std::snprintf(line, sizeof line, "%10.4g %12.4g %10.4g %10.4g %11.4f", o.area, o.intercepted,
                  o.interceptedDirect, o.absorbed, o.meanIrradiance(plotArea));
    return line;
}

// Each word ends where its number in organColumns ends, at characters 10, 23, 34, 45 and 57, so
// the two change together. The heading brings its own line end; the rows do not.
const char* const organHeading = "      area  intercepted     direct   absorbed  irradiance\n";

Json organJson(const light::OrganLight& o, double plotArea)
{
    Json j;
    // A negative plant or axis and the rank of anything but a leaf are left out, not written as a
    // placeholder, so a reader of the JSON has to test for these keys.
    if (o.plant >= 0) j["plant"] = o.plant;
    if (o.axis >= 0) j["axis"] = o.axis;
    if (o.kind == light::leafKind) j["rank"] = o.rank;
    j["area"] = o.area;
    j["intercepted"] = o.intercepted;
    j["intercepted_direct"] = o.interceptedDirect;
    // Derived here, since the organ stores only the total and the direct part: 0.5 intercepted
    // with 0.3 direct gives 0.2 diffuse.
    j["intercepted_diffuse"] = o.intercepted - o.interceptedDirect;
    j["absorbed"] = o.absorbed;
    j["mean_irradiance"] = o.meanIrradiance(plotArea);
    return j;
}

}  // namespace

void writeLightOptions(std::ostream& out, const light::LightSettings& s)
{
    out << "light: " << light::radianceName(s.radiance) << " sky of " << s.skyDirections << " directions";
    if (s.sun) {
        out << " and the sun at " << support::formattedNumbers("%.4g", s.sun->elevation)
            << " deg elevation, azimuth " << support::formattedNumbers("%.4g", s.sun->azimuth) << " deg";
        // The place is looked at only when there is a sun, so a place given without one is not
        // printed.
        if (s.place) {
            out << " (latitude " << support::formattedNumbers("%.6g", s.place->latitude) << ", day "
                << support::formattedNumbers("%.6g", s.place->day) << ", hour "
                << support::formattedNumbers("%.6g", s.place->hour) << ")";
        }
        out << ", direct share " << support::formattedNumbers("%.4g", s.directShare);
    } else {
        out << ", no sun";
    }
    // The leaf optics are named only when there is scattering to use them. A ray density of zero
    // or less means that none was fixed; the density then used for a time stands in that time's
    // own lines.
    out << "; " << (s.periodic ? "the plot repeated as a field" : "the stand alone on open ground") << "; "
        << (s.scatteringOrders == 0
                ? std::string("no scattering")
                : std::to_string(s.scatteringOrders) +
                      " orders of scattering off leaves of "
                      "reflectance " +
                      support::formattedNumbers("%.4g", s.optics.reflectance) + " and transmittance " +
                      support::formattedNumbers("%.4g", s.optics.transmittance))
        << "; ray density "
        << (s.rayDensity > 0.0 ? support::formattedNumbers("%.6g", s.rayDensity)
                               : std::string("by each time's faces"))
        << "; seed " << s.seed << "\n";
}

// The run must have light and a stand: `context.light` and `context.stand` are read without a
// test.
void writeTimeLight(std::ostream& out, const RunContext& context, const TimeLight& t)
{
    const light::CanopyLight& c = canopyOf(t);
    const double plotArea = t.plot.area();
    out << "  light: the canopy intercepts " << share(c.intercepted) << " (direct "
        << share(c.interceptedDirect) << ", diffuse " << share(c.interceptedDiffuse)
        << "), the ground receives " << share(c.ground) << "; " << c.rays << " rays, "
        << support::formattedNumbers("%.4g", t.light.rayDensity) << " a unit of plot area\n";
    // Escaped, total ground and untraced light are printed only with at least one scattering
    // order, under the same condition as in timeLightJson.
    if (context.light->settings.scatteringOrders > 0) {
        out << "  light with scattering: absorbed " << share(c.absorbed) << ", escaped " << share(c.escaped)
            << ", ground " << share(c.groundTotal) << ", untraced " << share(c.untraced) << "\n";
    } else {
        out << "  light absorbed " << share(c.absorbed) << "\n";
    }
    out << "  gap fraction at";
    // The angles and the fractions are two lists matched by position: the first fraction belongs
    // to the first angle.
    for (const double a : t.light.gapZenithAngles) out << ' ' << support::formattedNumbers("%.0f", a);
    out << " deg from the zenith:";
    for (const double g : t.light.gapFractions) out << ' ' << support::formattedNumbers("%.3f", g);
    out << "\n";

    const light::OrganTables& organs = t.light.organs;
    // With one plant, least, mean and most would be the same number. The test also guarantees that
    // front() has something to return.
    if (organs.plants.size() > 1) {
        const light::OrganLight* least = &organs.plants.front();
        const light::OrganLight* most = least;
        double sum = 0.0;
        for (const light::OrganLight& p : organs.plants) {
            sum += p.intercepted;
            // Strict comparisons keep the first of equal plants: for 0.2, 0.1 and 0.1 the least is
            // the second plant, the most is the first and the mean is 0.1333.
            if (p.intercepted < least->intercepted) least = &p;
            if (p.intercepted > most->intercepted) most = &p;
        }
        out << "  light intercepted per plant: least " << share(least->intercepted) << " (plant "
            << least->plant << "), mean " << share(sum / static_cast<double>(organs.plants.size()))
            << ", most " << share(most->intercepted) << " (plant " << most->plant << ")\n";
    }
    if (!organs.leafRanks.empty()) {
        // The label is 11 characters wide, as are the two spaces and nine-character rank that
        // start each row, so the heading sits over its columns.
        out << "  leaf rank" << organHeading;
        for (const light::OrganLight& r : organs.leafRanks)
            out << "  " << support::formattedNumbers("%9.0f", r.rank) << organColumns(r, plotArea) << "\n";
    }
    // The leaf-by-leaf table is only for a stand of one plant, where it stays short; the JSON
    // lists the leaves for a stand of any size.
    if (context.stand->sites.size() == 1 && !organs.leaves.empty()) {
        out << "  leaf                 " << organHeading;
        for (const light::OrganLight& l : organs.leaves) {
            char name[32];
            // Short names are padded to 20 characters to keep the columns in line. A longer name
            // shifts its row, and one over 31 is cut to fit the buffer.
            std::snprintf(name, sizeof name, "%-20s", describeAxis(context.stand->plan, l.axis).c_str());
            out << "  " << name << organColumns(l, plotArea) << "\n";
        }
    }
}

Json lightOptionsJson(const light::LightSettings& s)
{
    Json j;
    j["sky"] = light::radianceName(s.radiance);
    j["sky_directions"] = s.skyDirections;
    if (s.sun) {
        // A braced list of pairs that each start with a string becomes a JSON object, not an
        // array, so further keys can be set on it below.
        Json sun = {{"elevation_deg", s.sun->elevation}, {"azimuth_deg", s.sun->azimuth}};
        if (s.place) {
            sun["latitude_deg"] = s.place->latitude;
            sun["day"] = s.place->day;
            sun["hour"] = s.place->hour;
        }
        j["sun"] = sun;
    } else {
        j["sun"] = nullptr;
    }
    // Without a sun the share is written as 0 whatever the settings hold, so that it agrees with
    // the null sun above.
    j["direct_share"] = s.sun ? s.directShare : 0.0;
    j["periodic"] = s.periodic;
    j["scattering_orders"] = s.scatteringOrders;
    j["leaf_reflectance"] = s.optics.reflectance;
    j["leaf_transmittance"] = s.optics.transmittance;
    // Null stands for a density chosen per time; the key itself is always present.
    j["ray_density"] = s.rayDensity > 0.0 ? Json(s.rayDensity) : Json(nullptr);
    j["seed"] = s.seed;
    return j;
}

Json timeLightJson(const RunContext& context, const TimeLight& t)
{
    const light::CanopyLight& c = canopyOf(t);
    const double plotArea = t.plot.area();
    Json j;
    j["plot"] = {{"x0", t.plot.x0}, {"y0", t.plot.y0},         {"x1", t.plot.x1},
                 {"y1", t.plot.y1}, {"ground", t.plot.ground}, {"area", plotArea}};
    j["intercepted"] = c.intercepted;
    j["intercepted_direct"] = c.interceptedDirect;
    j["intercepted_diffuse"] = c.interceptedDiffuse;
    j["ground"] = c.ground;
    j["absorbed"] = c.absorbed;
    if (context.light->settings.scatteringOrders > 0) {
        j["escaped"] = c.escaped;
        j["ground_total"] = c.groundTotal;
        j["untraced"] = c.untraced;
    }
    j["rays"] = c.rays;
    j["ray_density"] = t.light.rayDensity;
    j["gap_fraction_zenith_deg"] = t.light.gapZenithAngles;
    j["gap_fraction"] = t.light.gapFractions;
    const light::OrganTables& organs = t.light.organs;
    // Made arrays from the start because a default Json is null: a list with no entries must come
    // out as [] and not as null.
    Json plants = Json::array();
    for (const light::OrganLight& p : organs.plants) plants.push_back(organJson(p, plotArea));
    Json ranks = Json::array();
    for (const light::OrganLight& r : organs.leafRanks) ranks.push_back(organJson(r, plotArea));
    Json leaves = Json::array();
    for (const light::OrganLight& l : organs.leaves) {
        Json leaf = organJson(l, plotArea);
        // Only leaves get a name, looked up in the stand's plan by the axis index the organ
        // carries.
        leaf["name"] = describeAxis(context.stand->plan, l.axis);
        leaves.push_back(leaf);
    }
    j["plants"] = plants;
    j["leaf_ranks"] = ranks;
    j["leaves"] = leaves;
    return j;
}

}  // namespace grow
