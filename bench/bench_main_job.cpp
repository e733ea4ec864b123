// The main job, whole, as a user runs it: `render examples/ocean.lws` at the
// scene's 1280 x 720 with 3 x 3 samples a pixel, on every core and on one
// thread, through the stand-in's own command (scene load, displacement,
// frame calls, hierarchy, render, filters and the PNG).
//
// Set OSMIRA_BENCH_BEFORE_MODULE to another build's osmira.p to time that
// module in the same run, beside this build's. On a machine whose speed
// drifts, pass --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// so that the runs of both alternate.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/host_commands.h"

namespace {

std::string output_path() {
  return "/tmp/osmira-bench-main-job-" + std::to_string(getpid()) + ".png";
}

void render_main_job(benchmark::State &state, const std::string &module, int threads) {
  const std::string scene = std::string(OSMIRA_SOURCE_DIR) + "/examples/ocean.lws";
  const std::string out = output_path();
  std::vector<std::string> words = {"osmira-host", "--module", module, "render", scene, "-o", out};
  if (threads > 0) {
    words.push_back("--threads");
    words.push_back(std::to_string(threads));
  }
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  for (auto _ : state) {
    std::ostringstream said, errors;
    if (run_host_command(static_cast<int>(argv.size()), argv.data(), said, errors) != 0) {
      state.SkipWithError(("render failed: " + errors.str()).c_str());
      break;
    }
  }
  unlink(out.c_str());
}

int register_main_job() {
  struct Module {
    const char *name;
    std::string path;
  };
  std::vector<Module> modules = {{"this", OSMIRA_MODULE_PATH}};
  if (const char *before = getenv("OSMIRA_BENCH_BEFORE_MODULE"))
    if (*before) modules.push_back({"before", before});
  for (const Module &m : modules)
    for (int threads : {0, 1}) {
      const std::string name =
          std::string("BM_MainJob/") + m.name + (threads == 0 ? "/every_core" : "/one_thread");
      benchmark::RegisterBenchmark(name.c_str(), render_main_job, m.path, threads)
          ->Unit(benchmark::kSecond)
          ->Iterations(1)
          ->UseRealTime();
    }
  return 0;
}

const int registered = register_main_job();

}  // namespace
