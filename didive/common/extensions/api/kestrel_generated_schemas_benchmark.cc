// The schema tables: a lookup of every name, the first parse of the largest
// product namespaces and of all of them, and the bytes of schema text each
// table puts in the binary.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "benchmark/benchmark.h"
#include "didive/common/extensions/api/generated_schemas.h"
#include "extensions/common/api/generated_schemas.h"

namespace {

// Every allocation of the process, so that a benchmark can show it makes
// none.
std::atomic<size_t> g_allocations{0};

}  // namespace

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) {
    return p;
  }
  std::abort();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace extensions {
namespace {

std::vector<std::string_view> AllNames() {
  std::vector<std::string_view> names;
  for (const auto& entry : didive_api::GeneratedSchemaTable()) {
    names.push_back(entry.name);
  }
  for (const auto& entry : api::GeneratedSchemaTable()) {
    names.push_back(entry.name);
  }
  return names;
}

// The product's namespaces: every entry of the main table but the four
// engine schemas it changes.
std::vector<std::string_view> ProductNames() {
  std::vector<std::string_view> names;
  for (const auto& entry : didive_api::GeneratedSchemaTable()) {
    if (entry.name != "tabs" && entry.name != "windows" &&
        entry.name != "bookmarks" && entry.name != "developerPrivate") {
      names.push_back(entry.name);
    }
  }
  return names;
}

// One lookup a round, through every name of both tables in turn.
void BM_GeneratedSchemaGet(benchmark::State& state) {
  const std::vector<std::string_view> names = AllNames();
  size_t i = 0;
  size_t allocations = g_allocations.load();
  for (auto _ : state) {
    std::string_view name = names[i];
    std::string_view schema = didive_api::GeneratedSchemaGet(name);
    if (schema.empty()) {
      schema = api::GeneratedSchemaGet(name);
    }
    benchmark::DoNotOptimize(schema);
    i = i + 1 == names.size() ? 0 : i + 1;
  }
  state.counters["allocations"] =
      static_cast<double>(g_allocations.load() - allocations);
  state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_GeneratedSchemaGet);

void BM_FirstParse(benchmark::State& state,
                   std::vector<std::string_view> names) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (std::string_view name : names) {
      std::string_view text = didive_api::GeneratedSchemaGet(name);
      bytes += text.size();
      benchmark::DoNotOptimize(base::JSONReader::ReadDict(text));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

std::vector<std::string_view> Largest(size_t rank) {
  std::vector<std::string_view> names = ProductNames();
  std::sort(names.begin(), names.end(), [](auto a, auto b) {
    return didive_api::GeneratedSchemaGet(a).size() >
           didive_api::GeneratedSchemaGet(b).size();
  });
  return {names[rank]};
}

void BM_Largest1(benchmark::State& state) {
  BM_FirstParse(state, Largest(0));
  state.SetLabel(std::string(Largest(0)[0]));
}
void BM_Largest2(benchmark::State& state) {
  BM_FirstParse(state, Largest(1));
  state.SetLabel(std::string(Largest(1)[0]));
}
void BM_Largest3(benchmark::State& state) {
  BM_FirstParse(state, Largest(2));
  state.SetLabel(std::string(Largest(2)[0]));
}
BENCHMARK(BM_Largest1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Largest2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Largest3)->Unit(benchmark::kMicrosecond);

void BM_FirstParseAllProductNamespaces(benchmark::State& state) {
  BM_FirstParse(state, ProductNames());
  state.counters["namespaces"] = static_cast<double>(ProductNames().size());
}
BENCHMARK(BM_FirstParseAllProductNamespaces)->Unit(benchmark::kMillisecond);

// No time to measure: the bytes of minified schema text in each table.
void BM_TableBytes(benchmark::State& state) {
  auto bytes = [](auto table) {
    size_t total = 0;
    for (const auto& entry : table) {
      total += entry.schema.size();
    }
    return static_cast<double>(total);
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["main_table_bytes"] =
      bytes(didive_api::GeneratedSchemaTable());
  state.counters["extensions_table_bytes"] = bytes(api::GeneratedSchemaTable());
}
BENCHMARK(BM_TableBytes)->Iterations(1);

}  // namespace
}  // namespace extensions
