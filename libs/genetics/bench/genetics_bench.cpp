// The genetics' per-tick and per-birth work on a genesis-like genome (
// 20 genes, 60-base coding sequences AUG + 54 drawn bases + UAA, 12-base
// promoters, seed 0xC0FFEE5EED): express and develop run for every cell every
// tick, mutate for every birth, genetic_distance per newborn per species.
// The "allocs" counter is heap allocations per iteration.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base_screen.hpp"
#include "tavimor/domain/hash.hpp"
#include "tavimor/domain/rng.hpp"
#include "tavimor/genetics/distance.hpp"
#include "tavimor/genetics/expression.hpp"
#include "tavimor/genetics/mutation.hpp"
#include "tavimor/genetics/translation.hpp"

// Counting replacements of the global allocation functions; GCC's
// mismatched-new-delete check does not see that new and delete pair here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tavimor;
using genome::Base;
using genome::Gene;
using genome::Genome;
using genome::Protein;

constexpr std::uint64_t SEED = 0xC0FFEE5EED;

Genome genesis_genome() {
  rng::Pcg32 stream = rng::split(SEED, {SEED, 0, 0, 0, 208});
  auto drawn = [&] { return static_cast<Base>(stream.next_u32() & 3); };
  Genome g;
  g.seed = SEED;
  g.chromosome_sets = {{genome::Chromosome{}}};
  for (std::uint32_t j = 0; j < 20; ++j) {
    Gene gene;
    gene.coding = {Base::A, Base::U, Base::G};
    for (int i = 0; i < 54; ++i) gene.coding.push_back(drawn());
    gene.coding.insert(gene.coding.end(), {Base::U, Base::A, Base::A});
    for (int i = 0; i < 12; ++i) gene.promoter.push_back(drawn());
    std::array<std::uint8_t, 19> message{};
    hash::put_big_endian(message.data(), SEED, 8);
    const char* word = "genesis";
    for (std::size_t i = 0; i < 7; ++i) message[8 + i] = static_cast<std::uint8_t>(word[i]);
    hash::put_big_endian(message.data() + 15, j, 4);
    gene.id = hash::leading_u64(hash::keccak256(message));
    g.chromosome_sets[0][0].genes.push_back(std::move(gene));
  }
  return g;
}

const Genome& genesis() {
  static const Genome g = genesis_genome();
  return g;
}

void count_allocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                benchmark::Counter::kAvgIterations);
}

void BM_Translate20Genes(benchmark::State& state) {
  const Genome& g = genesis();
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    for (const Gene& gene : g.chromosome_sets[0][0].genes) {
      benchmark::DoNotOptimize(genetics::translate(gene));
    }
  }
  count_allocations(state, before);
}
BENCHMARK(BM_Translate20Genes);

// One promoter digest: what regulation costs per gene.
void BM_BindingSite(benchmark::State& state) {
  const genome::Sequence& promoter = genesis().chromosome_sets[0][0].genes[0].promoter;
  for (auto _ : state) benchmark::DoNotOptimize(genetics::binding_site(promoter));
}
BENCHMARK(BM_BindingSite);

void BM_Express(benchmark::State& state) {
  const Genome& g = genesis();
  const std::uint64_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(genetics::express(g));
  count_allocations(state, before);
}
BENCHMARK(BM_Express);

void BM_Develop(benchmark::State& state) {
  const std::vector<Protein> proteins = genetics::express(genesis());
  const std::uint64_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(genetics::develop(proteins));
  count_allocations(state, before);
}
BENCHMARK(BM_Develop);

// What the world does for a cell each tick.
void BM_ExpressDevelop(benchmark::State& state) {
  const Genome& g = genesis();
  const std::uint64_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(genetics::develop(genetics::express(g)));
  count_allocations(state, before);
}
BENCHMARK(BM_ExpressDevelop);

// The same with a buffer kept across cells.
void BM_ExpressIntoDevelop(benchmark::State& state) {
  const Genome& g = genesis();
  std::vector<Protein> buffer;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    genetics::express_into(g, buffer);
    benchmark::DoNotOptimize(genetics::develop(buffer));
  }
  count_allocations(state, before);
}
BENCHMARK(BM_ExpressIntoDevelop);

// A genome lengthened by duplication to `state.range(0)` genes (copies of
// the genesis genes under new ids), as by the eighth day, its genes read.
Genome lengthened_genome(std::size_t count) {
  const genome::GeneList& genes = genesis().chromosome_sets[0][0].genes;
  Genome g;
  g.chromosome_sets = {{genome::Chromosome{}}};
  for (std::size_t i = 0; i < count; ++i) {
    Gene copy = genes[i % genes.size()];
    copy.id += i;
    g.chromosome_sets[0][0].genes.push_back(std::move(copy));
  }
  benchmark::DoNotOptimize(genetics::pattern_of(g));
  return g;
}

genetics::DevelopmentSums sums_of(const Genome& g, const genetics::Regulation& regulation) {
  genetics::DevelopmentSums sums;
  for (const genome::SharedGene& gene : genome::genome_genes(g)) {
    sums.add(genetics::regulated_protein(gene, regulation));
  }
  return sums;
}

// A kept expression made again from its genes' readings: what a birth costs,
// and what a gene exchange cost for both partners before it mended the sums.
void BM_DevelopReadingsAgain(benchmark::State& state) {
  const Genome g = lengthened_genome(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const genetics::Regulation regulation = genetics::regulation_of(g);
    benchmark::DoNotOptimize(sums_of(g, regulation).phenotype(genetics::pattern_of(g)));
  }
}
BENCHMARK(BM_DevelopReadingsAgain)->Arg(20)->Arg(270);

// The same after one gene is replaced by a copy of another, mended: the old
// protein out, the new one in, the regulation checked, the pattern refolded.
void BM_MendOneReading(benchmark::State& state) {
  const Genome g = lengthened_genome(static_cast<std::size_t>(state.range(0)));
  const genetics::Regulation regulation = genetics::regulation_of(g);
  genetics::DevelopmentSums sums = sums_of(g, regulation);
  const genome::SharedGene& outgoing = *genome::genome_genes(g).at(1);
  const genome::SharedGene& incoming = *genome::genome_genes(g).at(2);
  for (auto _ : state) {
    genetics::Regulation after = regulation;
    after.add(genetics::reading_of(outgoing), -1);
    after.add(genetics::reading_of(incoming));
    benchmark::DoNotOptimize(after == regulation);
    sums.add(genetics::regulated_protein(outgoing, regulation), -1);
    sums.add(genetics::regulated_protein(incoming, regulation));
    benchmark::DoNotOptimize(sums.phenotype(genetics::pattern_of(g)));
    sums.add(genetics::regulated_protein(incoming, regulation), -1);
    sums.add(genetics::regulated_protein(outgoing, regulation));
  }
}
BENCHMARK(BM_MendOneReading)->Arg(20)->Arg(270);

// A birth: a fresh key each time, as for each offspring.
void BM_Mutate(benchmark::State& state) {
  const Genome& g = genesis();
  std::uint64_t k2 = 0;
  std::uint64_t events = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    genetics::GenomeMutation m = genetics::mutate(g, {SEED, 1, k2++, 0, 165});
    events += m.events.size();
    benchmark::DoNotOptimize(m);
  }
  count_allocations(state, before);
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Mutate);

// The base screen alone over the 60 bases of a coding sequence, in each form:
// what choosing the vector form buys mutation on this processor.
void BM_ScreenCodingSequence(benchmark::State& state, std::string_view form) {
  genetics::screen::Form flag = genetics::screen::flag_candidates_portable;
#ifdef TAVIMOR_AVX2_FORMS
  if (form == "avx2") {
    if (!cpu::avx2_available()) return state.SkipWithError("no AVX2 here");
    flag = genetics::screen::flag_candidates_avx2;
  }
  if (form == "avx512") {
    if (!cpu::avx512_available()) return state.SkipWithError("no AVX-512 here");
    flag = genetics::screen::flag_candidates_avx512;
  }
#else
  if (form != "portable") return state.SkipWithError("no vector form on this architecture");
#endif
  genetics::screen::Flags flags;
  genetics::screen::DrawMixes mixes{SEED, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(flag(std::uint64_t{3} << 32, 0, 60, mixes, flags));
    benchmark::DoNotOptimize(flags);
    ++mixes.indel;  // a fresh key each time, as for each offspring
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 60);
}
BENCHMARK_CAPTURE(BM_ScreenCodingSequence, portable, "portable");
BENCHMARK_CAPTURE(BM_ScreenCodingSequence, avx2, "avx2");
BENCHMARK_CAPTURE(BM_ScreenCodingSequence, avx512, "avx512");

void BM_GeneticDistance(benchmark::State& state) {
  const Genome& g = genesis();
  Genome other = g;
  for (std::uint64_t k2 = 0; k2 < 40; ++k2)
    other = genetics::mutate(other, {SEED, 2, k2, 0, 165}).genome;
  // As species assignment measures: each genome indexed once, the indexes
  // measured against each other many times.
  const genetics::GeneIndex index(g);
  const genetics::GeneIndex other_index(other);
  const std::uint64_t before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(genetics::genetic_distance(index, other_index));
  count_allocations(state, before);
}
BENCHMARK(BM_GeneticDistance);

}  // namespace
