// The kept expression: made from the readings of a genome's genes, mended
// when one gene changes, and summed at the food pool.

#include "expression_cache.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tavimor/domain/invariant.hpp"
#include "tavimor/domain/q.hpp"
#include "tavimor/genetics/expression.hpp"

namespace tavimor::world::cell_stage {

namespace {

using genome::Protein;
using genome::ProteinClass;
using genome::TargetKind;

bool is_feeding_class(ProteinClass c) {
  return c == ProteinClass::Enzyme || c == ProteinClass::Transport;
}

// Adds a protein to the kept sums, or with `times` -1 takes it out.
void tally_protein(ExpressedGenome& expressed, const Protein& p, std::uint32_t coding_length,
                   std::int64_t times) {
  expressed.development.add(p, times);
  if (p.truncated) return;
  bool absorbs = false;
  if (is_feeding_class(p.protein_class)) {
    for (const genome::TargetTag& tag : p.targets) {
      if (tag.kind != TargetKind::Metabolism) continue;
      absorbs = true;
      if (tag.parameter < expressed.edible_counts.size()) {
        expressed.edible_counts[tag.parameter] += static_cast<std::int32_t>(times);
      }
    }
  }
  if (absorbs) {
    const std::int32_t strength = q::mul_q(p.stability, p.expression);
    std::vector<UptakeStrength>& strengths = expressed.uptake_strengths;
    const auto at = std::lower_bound(
        strengths.begin(), strengths.end(), strength,
        [](const UptakeStrength& kept, std::int32_t s) { return kept.strength < s; });
    const bool listed = at != strengths.end() && at->strength == strength;
    // The sum at the pool last asked for is mended, not dropped: a gene
    // exchange changes a protein or two and the pool mostly holds.
    if (expressed.summed_pool) {
      expressed.pooled_uptake +=
          times * q::mul_q(strength, static_cast<std::int32_t>(*expressed.summed_pool));
    }
    if (times > 0 && !listed) {
      strengths.insert(at, {strength, static_cast<std::int32_t>(times)});
    } else if (!listed) {
      invariant_failed("a protein taken out was added before", __FILE__, __LINE__);
    } else if ((at->count += static_cast<std::int32_t>(times)) == 0) {
      strengths.erase(at);
    }
  }
  expressed.expression_load += times * p.expression * static_cast<std::int64_t>(coding_length);
}

// The protein of the gene's reading at the kept regulation, added to the
// sums (or taken out).
Protein tally_gene(ExpressedGenome& expressed, const genome::SharedGene& gene, std::int64_t times) {
  const Protein p = genetics::regulated_protein(gene, expressed.regulation);
  tally_protein(expressed, p, static_cast<std::uint32_t>(gene.coding.size()), times);
  return p;
}

// What the tick reads from the sums and the readings' pattern value.
void settle(ExpressedGenome& expressed, std::uint64_t revision, std::uint32_t pattern) {
  expressed.genome_revision = revision;
  expressed.phenotype = expressed.development.phenotype(pattern);
  expressed.edible_kinds = 0;
  for (std::size_t kind = 0; kind < expressed.edible_counts.size(); ++kind) {
    if (expressed.edible_counts[kind] > 0) {
      expressed.edible_kinds |= kind_bit(static_cast<std::uint8_t>(kind));
    }
  }
}

// Each protein is made from its gene's reading, added to the sums and folded
// into the pattern value, and not kept: one pass over the gene objects, which
// lie apart in memory, after the one that sums the regulation.
void regulate_again(ExpressedGenome& expressed, const genome::Genome& g, std::uint64_t revision) {
  expressed.regulation = genetics::regulation_of(g);
  expressed.development = {};
  expressed.uptake_strengths.clear();
  expressed.summed_pool.reset();
  expressed.expression_load = 0;
  expressed.edible_counts = {};
  expressed.folded_targets.clear();
  expressed.folded_targets.reserve(genome::gene_count(g));
  std::uint32_t pattern = 0;
  for (const genome::SharedGene& gene : genome::genome_genes(g)) {
    pattern = genetics::fold_pattern(pattern, tally_gene(expressed, gene, 1));
    expressed.folded_targets.push_back(genetics::folded_targets(genetics::reading_of(gene)));
  }
  settle(expressed, revision, pattern);
}

}  // namespace

std::int64_t uptake_sum(ExpressedGenome& expressed, std::int64_t pool) {
  if (expressed.summed_pool == pool) return expressed.pooled_uptake;
  std::int64_t sum = 0;
  for (const UptakeStrength& kept : expressed.uptake_strengths) {
    sum += static_cast<std::int64_t>(kept.count) *
           q::mul_q(kept.strength, static_cast<std::int32_t>(pool));
  }
  expressed.summed_pool = pool;
  expressed.pooled_uptake = sum;
  return sum;
}

ExpressedGenome expressed_genome(const genome::Genome& g, std::uint64_t revision) {
  ExpressedGenome expressed;
  regulate_again(expressed, g, revision);
  return expressed;
}

void replace_reading(ExpressedGenome& expressed, const genome::Genome& g, std::size_t k,
                     const genome::SharedGene& outgoing, std::uint64_t revision) {
  const genome::SharedGene& incoming = *genome::genome_genes(g).at(k);
  genetics::Regulation after = expressed.regulation;
  after.add(genetics::reading_of(outgoing), -1);
  after.add(genetics::reading_of(incoming));
  if (!(after == expressed.regulation)) {
    regulate_again(expressed, g, revision);
    return;
  }
  // Then no other gene's expression changes.
  tally_gene(expressed, outgoing, -1);
  tally_gene(expressed, incoming, 1);
  expressed.folded_targets[k] = genetics::folded_targets(genetics::reading_of(incoming));
  settle(expressed, revision,
         genetics::pattern_after_replace(
             g, k, outgoing, static_cast<std::uint32_t>(expressed.phenotype.pattern_seed),
             expressed.folded_targets));
}

ExpressedGenome& current_or_new_expression(CellWorld& world, std::size_t row) {
  if (ExpressedGenome* current = current_expression(world, row)) return *current;
  return world.cells.expression(row).emplace(
      expressed_genome(world.cells.genome(row), world.cells.genome_revision(row)));
}

}  // namespace tavimor::world::cell_stage
