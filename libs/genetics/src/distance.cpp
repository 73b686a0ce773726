#include "tavimor/genetics/distance.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "tavimor/domain/q.hpp"

namespace tavimor::genetics {
namespace {

using Entry = GeneIndex::Entry;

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

GeneIndex::GeneIndex(const genome::Genome& genome) {
  entries_.reserve(genome::gene_count(genome));
  for (const genome::Gene& g : genome::genome_genes(genome)) {
    entries_.push_back({g.id, entries_.size(), &g.coding});
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.id != b.id ? a.id < b.id : a.order < b.order;
  });
  // Keep the last entry of each run of equal ids.
  std::size_t kept = 0;
  for (std::size_t j = 0; j < entries_.size(); ++j) {
    if (j + 1 < entries_.size() && entries_[j + 1].id == entries_[j].id) continue;
    entries_[kept++] = entries_[j];
  }
  entries_.resize(kept);
}

std::int32_t genetic_distance(const genome::Genome& a, const genome::Genome& b) {
  return genetic_distance(GeneIndex(a), GeneIndex(b));
}

std::int32_t genetic_distance(const GeneIndex& a, const GeneIndex& b) {
  return distance_of(a.entries(), b.entries());
}

}  // namespace tavimor::genetics
