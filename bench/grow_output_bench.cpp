// pemlo-grow at stand scale: the geometry pass alone against a run writing every default output, with the run's peak memory.
//
// Each case runs the built program as a user does, in a process of its own,
// and reads its wall time and peak resident memory from wait4. Counters:
//   elements   element rows placed
//   pass_s     the geometry pass alone, as --no-output reports it
//   x_pass     the whole run with its outputs over the pass alone
//   peak_MB    the run's peak resident memory
//   files_MB   what the run wrote
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds;
    double peakMegabytes;
    std::string out;
};

Run runGrow(const std::vector<std::string>& args, const fs::path& folder)
{
    const fs::path out = folder / "stdout.txt";
    std::vector<std::string> all = {PEMLO_GROW_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    struct rusage usage;
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("pemlo-grow failed");
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    return {seconds, usage.ru_maxrss / 1024.0, text.str()};
}

double folderMegabytes(const fs::path& folder)
{
    double bytes = 0.0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) bytes += static_cast<double>(e.file_size());
    return bytes / 1e6;
}

// Plants for about 250 000, 500 000 and 1 000 000 elements of the demo plant at time 90.
void BM_GrowDefaultOutputs(benchmark::State& state)
{
    const std::string plants = std::to_string(state.range(0));
    const fs::path folder = fs::temp_directory_path() / ("pemlo-grow-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const Run pass = runGrow({"--plants", plants, "--time", "90", "--no-output"}, folder);
    double passSeconds = 0.0;
    long long elements = 0;
    const std::size_t passLine = pass.out.find("geometry pass: ");
    if (passLine != std::string::npos)
        std::sscanf(pass.out.c_str() + passLine, "geometry pass: %lld elements on %*s axes of %*s plants at %*s time in %lf s",
                    &elements, &passSeconds);

    double peak = 0.0;
    double files = 0.0;
    double total = 0.0;
    for (auto _ : state) {
        const fs::path out = folder / "out";
        const Run run = runGrow({"--plants", plants, "--time", "90", "--out", out.string()}, folder);
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        peak = std::max(peak, run.peakMegabytes);
        files = folderMegabytes(out);
        fs::remove_all(out);
    }
    fs::remove_all(folder);
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["pass_s"] = passSeconds;
    state.counters["x_pass"] = passSeconds > 0.0 ? total / static_cast<double>(state.iterations()) / passSeconds : 0.0;
    state.counters["peak_MB"] = peak;
    state.counters["files_MB"] = files;
}

BENCHMARK(BM_GrowDefaultOutputs)
    ->Arg(403)
    ->Arg(807)
    ->Arg(1613)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
