// What the fault guard costs a host-to-module call: a bare call, the same
// call under the guard, and a shader's evaluate through its callback table
// (guarded adapter) against the bare virtual call, on one thread and on
// eight at once.
#include <benchmark/benchmark.h>

#include "foundation/crash_guard.h"
#include "foundation/instance_bases.h"
#include "foundation/server_adapters.h"

namespace {

__attribute__((noinline)) void work(void *context) {
  benchmark::DoNotOptimize(context);
  benchmark::ClobberMemory();
}

void BM_BareCall(benchmark::State &state) {
  int value = 0;
  for (auto _ : state) work(&value);
}
BENCHMARK(BM_BareCall)->ThreadRange(1, 8)->UseRealTime();

void BM_GuardedCall(benchmark::State &state) {
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(run_guarded(work, &value));
}
BENCHMARK(BM_GuardedCall)->ThreadRange(1, 8)->UseRealTime();

class CountingShader : public ShaderInstance {
 public:
  void copy(const ShaderInstance &) override {}
  void save(const SaveState &) override {}
  void load(const LoadState &) override {}
  void init() override {}
  void cleanup() override {}
  void new_time(int, double) override {}
  int flags() override { return 0; }
  void evaluate(HostShaderAccess *access) override {
    benchmark::DoNotOptimize(access);
    benchmark::ClobberMemory();
  }
  const char *describe() override { return ""; }
  const HostItemID *use_items() override { return nullptr; }
  void change_id(const HostItemID *) override {}
  void options() override {}
};

void BM_ShaderEvaluateDirect(benchmark::State &state) {
  CountingShader shader;
  ShaderInstance *instance = &shader;
  benchmark::DoNotOptimize(instance);
  for (auto _ : state) instance->evaluate(nullptr);
}
BENCHMARK(BM_ShaderEvaluateDirect)->ThreadRange(1, 8)->UseRealTime();

void BM_ShaderEvaluateThroughTable(benchmark::State &state) {
  CountingShader shader;
  HostShaderEvaluateFunc evaluate = server_adapters::evaluate<ShaderInstance, HostShaderAccess>;
  benchmark::DoNotOptimize(evaluate);
  for (auto _ : state) evaluate(static_cast<ShaderInstance *>(&shader), nullptr);
}
BENCHMARK(BM_ShaderEvaluateThroughTable)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
