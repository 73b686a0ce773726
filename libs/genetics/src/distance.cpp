#include "tavimor/genetics/distance.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "tavimor/domain/q.hpp"

namespace tavimor::genetics {
namespace {

struct Entry {
  std::uint64_t id;
  std::size_t order;  // position in genome order
  const genome::Sequence* coding;
};

// The genes of one genome ordered by id, one per id: the later of two genes
// sharing an id is the one kept. Genomes of up to INLINE genes stay on the
// stack (genesis genomes have 20).
class GeneIndex {
 public:
  explicit GeneIndex(const genome::Genome& genome) {
    const std::size_t n = genome::gene_count(genome);
    Entry* data = inline_.data();
    if (n > INLINE) {
      heap_.resize(n);
      data = heap_.data();
    }
    std::size_t i = 0;
    for (const genome::Gene& g : genome::genome_genes(genome)) {
      data[i] = {g.id, i, &g.coding};
      ++i;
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
    entries_ = {data, kept};
  }
  GeneIndex(const GeneIndex&) = delete;
  GeneIndex& operator=(const GeneIndex&) = delete;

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

}  // namespace

std::int32_t genetic_distance(const genome::Genome& a, const genome::Genome& b) {
  const GeneIndex ia(a);
  const GeneIndex ib(b);
  const std::span<const Entry> ea = ia.entries();
  const std::span<const Entry> eb = ib.entries();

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

}  // namespace tavimor::genetics
