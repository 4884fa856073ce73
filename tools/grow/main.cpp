// pemlo-grow: loads the plug-in as the host does, grows a demo plant and shows what the parameter file does to its leaves.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/Scheduler.h"
#include "tools/grow/GrowthPass.h"
#include "tools/grow/OutputSet.h"
#include "tools/grow/PlantDescription.h"
#include "tools/grow/PlantPlan.h"
#include "tools/grow/PluginLoader.h"
#include "tools/grow/Snapshot.h"
#include "tools/grow/Summary.h"
#include "tools/grow/SvgPicture.h"
#include "tools/grow/ViewerPage.h"
#include "tools/grow/Writers.h"

namespace fs = std::filesystem;

namespace {

constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

// The owner under which the plug-in's handlers register and the host notifies.
int hostOwner = 0;

std::string programFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    return fs::path(path).parent_path().string();
}

// Counts what a pass places, for the timing runs.
class CountingSink : public grow::PlacementSink {
public:
    void axis(const grow::AxisState&) override {}
    void element(const grow::ElementState& e) override { lengths += e.length; }
    double lengths = 0.0;  // read back, so that nothing of the pass is optimised away
};

const char* const description =
    "Grows a demo plant with the Pemlo plug-in and shows what a parameter file does to its leaves.\n"
    "\n"
    "The program loads libPemlo.so.0 as the simulator does, hands it the parameter file, grows a\n"
    "cereal-like plant (a main stem with one leaf per phytomer and a few tillers with their own\n"
    "leaves) to each --time, and places every element while the plug-in bends, twists and shrinks\n"
    "the leaves. It writes into --out:\n"
    "  plant.svg      side and top view at each time (open it in a browser)\n"
    "  plant.gltf     the 3D plant, one node per time, element data in the nodes' extras\n"
    "  plant.obj      the same as Wavefront OBJ, one group per time (with plant.mtl)\n"
    "  elements.csv   one row per element and time: sizes, position, direction, bend, twist\n"
    "  plant.html     the plant in 3D in any browser, offline: turn it, move through time, click a leaf\n"
    "and prints a summary: axes and elements per kind, and each leaf's total bend and twist\n"
    "next to the plug-in's tables at the leaf's age.\n"
    "\n"
    "Examples:\n"
    "  pemlo-grow                                  the shipped example file, default times\n"
    "  pemlo-grow --params my.param --time 30 --time 60\n"
    "  pemlo-grow --print-plant > plant.json       the built-in plant, as a file to edit\n"
    "  pemlo-grow --plant plant.json --out pictures\n";

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app(description, "pemlo-grow");
    app.get_formatter()->column_width(34);

    std::string params = PEMLO_GROW_DEFAULT_PARAMS;
    std::string pluginPath;
    bool noPlugin = false;
    std::string plantFile;
    std::vector<double> times;
    std::string outDir = "out";
    bool noOutput = false;
    int plants = 1;
    bool printPlant = false;
    int phytomers = 0;
    int tillers = 0;
    double plastochron = 0.0;
    int leafElements = 0;

    CLI::Option* paramsOption =
        app.add_option("--params", params, "Parameter file handed to the plug-in")->capture_default_str()->type_name("FILE");
    CLI::Option* pluginOption = app.add_option("--plugin", pluginPath,
                                               "Plug-in library [default: libPemlo.so.0 beside this program]")
                                    ->type_name("PATH");
    app.add_flag("--no-plugin", noPlugin, "Grow without the plug-in: straight, unshrunk leaves, host values only")
        ->excludes(paramsOption)
        ->excludes(pluginOption);
    app.add_option("--plant", plantFile, "Plant description (JSON) over the built-in plant; see --print-plant")
        ->type_name("FILE");
    app.add_option("--time", times, "Clock time to grow to; repeat for a series [default: 10 20 35 50 70 90]")
        ->type_name("T")
        ->check(CLI::Validator(
            [](std::string& text) {
                double t = 0.0;
                const bool number = CLI::detail::lexical_cast(text, t) && std::isfinite(t);
                return number && t >= 0.0 ? std::string() : "a time is a number of at least 0, got " + text;
            },
            "TIME>=0"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* outOption =
        app.add_option("--out", outDir, "Folder for the output files, made when missing")->capture_default_str()->type_name("DIR");
    app.add_option("--plants", plants, "Grow a stand of N plants on a square grid")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000))
        ->type_name("N");
    app.add_flag("--no-output", noOutput, "Write nothing: time the geometry pass and print elements per second")
        ->excludes(outOption);
    app.add_flag("--print-plant", printPlant, "Print the plant description as JSON and stop");
    CLI::Option* phytomersOption = app.add_option("--phytomers", phytomers, "Phytomers of the main stem")
                                       ->check(CLI::Range(1, 1000))->type_name("N")->group("Plant");
    CLI::Option* tillersOption =
        app.add_option("--tillers", tillers, "Number of tillers")->check(CLI::Range(0, 100))->type_name("N")->group("Plant");
    CLI::Option* plastochronOption = app.add_option("--plastochron", plastochron, "Time between two phytomers")
                                         ->check(CLI::PositiveNumber)->type_name("T")->group("Plant");
    CLI::Option* leafElementsOption = app.add_option("--leaf-elements", leafElements, "Elements a grown leaf is cut into")
                                          ->check(CLI::Range(1, 1000))->type_name("N")->group("Plant");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::cerr << "pemlo-grow: " << e.what() << "\nRun 'pemlo-grow --help' to see the options.\n";
        return exitUsage;
    }

    grow::PlantDescription plant;
    try {
        if (!plantFile.empty()) plant = grow::readPlantFile(plantFile);
        if (*phytomersOption) plant.mainStemPhytomers = phytomers;
        if (*tillersOption) plant.tillerCount = tillers;
        if (*plastochronOption) plant.plastochron = plastochron;
        if (*leafElementsOption) plant.leafElements = leafElements;
        grow::checkPlantDescription(plant, plantFile.empty() ? std::string("the plant as the flags set it")
                                                             : "plant file '" + plantFile + "' with the flags");
    } catch (const grow::PlantFileError& e) {
        std::cerr << "pemlo-grow: " << e.what() << "\n";
        return plantFile.empty() ? exitUsage : exitFailed;
    }
    if (printPlant) {
        std::cout << grow::plantFileText(plant);
        return 0;
    }
    if (times.empty()) times = {10.0, 20.0, 35.0, 50.0, 70.0, 90.0};
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    std::unique_ptr<grow::LoadedPlugin> loaded;
    PemloPlugin* plugin = nullptr;
    if (!noPlugin) {
        try {
            const std::string path = pluginOption->count() > 0
                                         ? pluginPath
                                         : grow::findPlugin({programFolder() + "/libPemlo.so.0", PEMLO_GROW_BUILT_PLUGIN});
            loaded = std::make_unique<grow::LoadedPlugin>(path);
            plugin = loaded->start(params, &hostOwner);
        } catch (const grow::PluginError& e) {
            std::cerr << "pemlo-grow: " << e.what() << "\n";
            return exitFailed;
        }
    }

    const std::vector<grow::AxisPlan> plan = grow::planPlant(plant);
    const std::vector<grow::PlantSite> sites = grow::gridSites(plants, plant.plantSpacing);

    if (noOutput) {
        CountingSink sink;
        grow::PassCount total;
        double seconds = 0.0;
        for (double t : times) {
            Scheduler::instance()->setTopClock(t);
            const auto start = std::chrono::steady_clock::now();
            const grow::PassCount count = grow::placeStand(plan, sites, &hostOwner, sink);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total.axes += count.axes;
            total.elements += count.elements;
        }
        std::printf("geometry pass: %lld elements on %lld axes of %d plant%s at %zu time%s in %.3f s: %.0f elements/second\n",
                    total.elements, total.axes, plants, plants == 1 ? "" : "s", times.size(), times.size() == 1 ? "" : "s",
                    seconds, seconds > 0.0 ? total.elements / seconds : 0.0);
        return sink.lengths >= 0.0 ? 0 : exitFailed;
    }

    std::vector<grow::Snapshot> snapshots;
    for (double t : times) snapshots.push_back(grow::growSnapshot(plan, sites, t, &hostOwner));

    const std::string title = noPlugin ? "Demo plant without the plug-in"
                                       : "Demo plant with " + fs::path(params).filename().string();
    std::vector<std::string> written;
    const std::string pageLeftOut = grow::viewerPageLeftOut(snapshots);
    try {
        grow::OutputSet files(outDir);
        files.write("plant.svg", [&](std::ostream& out) { grow::writeSvgPicture(out, snapshots, title); });
        files.write("plant.gltf", [&](std::ostream& out) { grow::writeGltf(out, snapshots, noPlugin ? "" : params); });
        files.write("plant.obj", [&](std::ostream& out) { grow::writeObj(out, snapshots, "plant.mtl"); });
        files.write("plant.mtl", [&](std::ostream& out) { grow::writeObjMaterials(out); });
        files.write("elements.csv", [&](std::ostream& out) { grow::writeElementTable(out, snapshots); });
        if (pageLeftOut.empty()) {
            files.write("plant.html", [&](std::ostream& out) {
                std::ostringstream gltf;
                grow::writeGltf(gltf, snapshots, noPlugin ? "" : params);
                grow::writeViewerPage(out, {title, noPlugin ? "" : params, gltf.str(), ""});
            });
        }
        files.commit();
        written = files.paths();
    } catch (const grow::OutputError& e) {
        std::cerr << "pemlo-grow: " << e.what() << "; nothing was written\n";
        return exitFailed;
    }

    grow::writeSummary(std::cout, snapshots, plan, plugin);
    std::cout << "picture: " << written[0] << "\n3D: " << written[1] << ", " << written[2] << "\ntable: " << written[4]
              << "\nviewer: " << (pageLeftOut.empty() ? written[5] : "left out: " + pageLeftOut) << "\n";
    return 0;
}
