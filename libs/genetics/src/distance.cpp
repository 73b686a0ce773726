#include "tavimor/genetics/distance.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "tavimor/domain/q.hpp"

namespace tavimor::genetics {
namespace {

using Entry = GeneIndex::Entry;

// Genomes of up to INLINE genes are indexed on the stack (genesis genomes
// have 20), so measuring two genomes once allocates nothing.
class StackIndex {
 public:
  explicit StackIndex(const genome::Genome& genome) {
    const std::size_t n = genome::gene_count(genome);
    Entry* data = inline_.data();
    if (n > INLINE) {
      heap_.resize(n);
      data = heap_.data();
    }
    entries_ = {data, GeneIndex::index_into(genome, data)};
  }
  StackIndex(const StackIndex&) = delete;
  StackIndex& operator=(const StackIndex&) = delete;

  [[nodiscard]] std::span<const Entry> entries() const { return entries_; }

 private:
  static constexpr std::size_t INLINE = 64;
  std::array<Entry, INLINE> inline_;
  std::vector<Entry> heap_;
  std::span<const Entry> entries_;
};

// Share of mismatched or unmatched positions of two coding sequences.
std::int32_t sequence_difference(const genome::Sequence& a, const genome::Sequence& b) {
  const std::size_t mx = std::max(a.size(), b.size());
  const std::size_t mn = std::min(a.size(), b.size());
  if (mx == 0) return 0;
  std::size_t differing = mx - mn;
  for (std::size_t i = 0; i < mn; ++i) differing += a[i] != b[i];
  return q::div_q(static_cast<std::int32_t>(differing), static_cast<std::int32_t>(mx));
}

std::int32_t distance_of(std::span<const Entry> ea, std::span<const Entry> eb) {
  // One merge pass over both id orders visits every id of the union once.
  std::int32_t all = 0;
  std::int32_t unshared = 0;
  std::int32_t shared = 0;
  std::int32_t sum = 0;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < ea.size() || j < eb.size()) {
    ++all;
    if (j == eb.size() || (i < ea.size() && ea[i].id < eb[j].id)) {
      ++unshared;
      ++i;
    } else if (i == ea.size() || eb[j].id < ea[i].id) {
      ++unshared;
      ++j;
    } else {
      ++shared;
      // Relatives share most genes themselves (see GeneList): the same gene
      // differs in nothing.
      if (ea[i].coding != eb[j].coding) sum += sequence_difference(*ea[i].coding, *eb[j].coding);
      ++i;
      ++j;
    }
  }
  if (all == 0) return 0;

  const std::int32_t u = q::div_q(unshared, all);
  const std::int32_t m = shared > 0 ? q::round_div(sum, shared) : 0;
  return q::clamp_q(q::div_q(q::mul_q(1000, u) + q::mul_q(500, m), 1500));
}

}  // namespace

std::size_t GeneIndex::index_into(const genome::Genome& genome, Entry* data) {
  std::size_t n = 0;
  for (const genome::Gene& g : genome::genome_genes(genome)) {
    data[n] = {g.id, n, &g.coding};
    ++n;
  }
  std::sort(data, data + n, [](const Entry& a, const Entry& b) {
    return a.id != b.id ? a.id < b.id : a.order < b.order;
  });
  // Keep the last entry of each run of equal ids.
  std::size_t kept = 0;
  for (std::size_t j = 0; j < n; ++j) {
    if (j + 1 < n && data[j + 1].id == data[j].id) continue;
    data[kept++] = data[j];
  }
  return kept;
}

GeneIndex::GeneIndex(const genome::Genome& genome) : entries_(genome::gene_count(genome)) {
  entries_.resize(index_into(genome, entries_.data()));
}

std::int32_t genetic_distance(const genome::Genome& a, const genome::Genome& b) {
  const StackIndex ia(a);
  const StackIndex ib(b);
  return distance_of(ia.entries(), ib.entries());
}

std::int32_t genetic_distance(const GeneIndex& a, const GeneIndex& b) {
  return distance_of(a.entries(), b.entries());
}

}  // namespace tavimor::genetics
