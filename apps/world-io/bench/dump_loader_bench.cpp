// The loader on hostile texts of 100 MiB, each of one kind: it must refuse
// every one of them in time that follows the text's length.
//
//   build/bin/tavimor_dump_loader_bench
//
// bytes_per_second is the speed through the text. A refusal at the first
// wrong name reads only that far, so those figures are far above the size of
// the text per second.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "tavimor/world_io/dump_loader.hpp"

namespace {

constexpr std::size_t TEXT_BYTES = std::size_t{100} << 20;

// Repeats `item` with a running number until the text is TEXT_BYTES long.
template <typename Item>
std::string text_of(std::string head, Item&& item, const std::string& tail) {
  std::string text = std::move(head);
  text.reserve(TEXT_BYTES + 64);
  for (std::size_t i = 0; text.size() + tail.size() < TEXT_BYTES; ++i) {
    if (i > 0) text += ',';
    text += item(i);
  }
  return text + tail;
}

void refuse_each_time(benchmark::State& state, const std::string& text) {
  bool accepted = false;
  for (auto _ : state) {
    const auto result = tavimor::world_io::load_dump(text, 1000);
    accepted = accepted || !std::holds_alternative<tavimor::world_io::LoadError>(result);
    benchmark::DoNotOptimize(result);
  }
  if (accepted) state.SkipWithError("the hostile text was accepted");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ManyUnknownMembers(benchmark::State& state) {
  static const std::string text = text_of(
      "{", [](std::size_t i) { return "\"k" + std::to_string(i) + "\":0"; }, "}");
  refuse_each_time(state, text);
}
BENCHMARK(BM_ManyUnknownMembers)->Unit(benchmark::kMillisecond);

void BM_ManyDuplicateNestedMembers(benchmark::State& state) {
  static const std::string text =
      text_of(R"({"cells":[{)", [](std::size_t) { return std::string(R"("energy":1)"); }, "}]}");
  refuse_each_time(state, text);
}
BENCHMARK(BM_ManyDuplicateNestedMembers)->Unit(benchmark::kMillisecond);

// These two are refused only once the whole text is read, for the members it
// lacks: the long lists are read element by element.
void BM_LongFlatList(benchmark::State& state) {
  static const std::string text =
      text_of(R"({"sheltered":[)", [](std::size_t i) { return std::to_string(i); }, "]}");
  refuse_each_time(state, text);
}
BENCHMARK(BM_LongFlatList)->Unit(benchmark::kMillisecond);

void BM_LongListOfRecords(benchmark::State& state) {
  static const std::string text = text_of(R"({"ancestry":[)",
                                          [](std::size_t i) {
                                            return R"({"parent":null,"id":)" + std::to_string(i) +
                                                   R"(,"species":1,"birth_tick":0})";
                                          },
                                          "]}");
  refuse_each_time(state, text);
}
BENCHMARK(BM_LongListOfRecords)->Unit(benchmark::kMillisecond);

void BM_LongNestedList(benchmark::State& state) {
  static const std::string text = text_of(R"({"cells":[{"genome":{"sets":[[[)",
                                          [](std::size_t) { return std::string("0"); }, "]]]}}]}");
  refuse_each_time(state, text);
}
BENCHMARK(BM_LongNestedList)->Unit(benchmark::kMillisecond);

void BM_DeepNesting(benchmark::State& state) {
  static const std::string text = R"({"cells":)" + std::string(TEXT_BYTES, '[');
  refuse_each_time(state, text);
}
BENCHMARK(BM_DeepNesting)->Unit(benchmark::kMillisecond);

void BM_HugeString(benchmark::State& state) {
  static const std::string text = R"({"tick":")" + std::string(TEXT_BYTES, 'x') + "\"}";
  refuse_each_time(state, text);
}
BENCHMARK(BM_HugeString)->Unit(benchmark::kMillisecond);

void BM_HugeName(benchmark::State& state) {
  static const std::string text = "{\"" + std::string(TEXT_BYTES, 'x') + "\":0}";
  refuse_each_time(state, text);
}
BENCHMARK(BM_HugeName)->Unit(benchmark::kMillisecond);

}  // namespace
