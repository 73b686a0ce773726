// Genetics on arbitrary genomes: translation, expression, development,
// mutation and distance must not crash or overflow, must keep their values in
// range and must give the same output for the same input.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_input.hpp"
#include "tavimor/genetics/distance.hpp"
#include "tavimor/genetics/expression.hpp"
#include "tavimor/genetics/mutation.hpp"
#include "tavimor/genetics/translation.hpp"

namespace {

using namespace tavimor;
using fuzz::FuzzInput;
using fuzz::require;
using genome::Base;

constexpr std::int32_t Q_ONE = 1000;

// Takes 64 bits so that narrower signed values widen unchanged before the comparison; both ends of
// the range pass.
bool in_q(std::int64_t v) { return v >= 0 && v <= Q_ONE; }

// The length and each base use one input byte: with longest 24, a byte of 30 gives 30 % 25 = 5
// bases. A single byte picks the length, so a longest above 255 would never be reached.
genome::Sequence read_sequence(FuzzInput& in, std::uint32_t longest) {
  genome::Sequence bases(in.below(longest + 1));
  for (Base& b : bases) b = static_cast<Base>(in.below(4));
  return bases;
}

genome::Genome read_genome(FuzzInput& in) {
  genome::Genome g;
  g.seed = in.take<std::uint64_t>();
  const std::uint32_t sets = 1 + in.below(3);
  g.ploidy = static_cast<std::uint8_t>(sets);
  g.chromosome_sets.resize(sets);
  for (auto& set : g.chromosome_sets) {
    set.resize(in.below(3));
    for (auto& chromosome : set) {
      for (std::uint32_t n = in.below(6); n > 0; --n) {
        genome::Gene gene;
        gene.id = in.take<std::uint8_t>() < 32 ? in.take<std::uint64_t>() : in.below(8);
        gene.promoter = read_sequence(in, 24);
        // Mostly a start codon first, so translation gets past its first rule.
        gene.coding = read_sequence(in, 90);
        if (gene.coding.size() >= 3 && in.below(4) != 0) {
          gene.coding[0] = Base::A;
          gene.coding[1] = Base::U;
          gene.coding[2] = Base::G;
        }
        chromosome.genes.push_back(std::move(gene));
      }
    }
  }
  return g;
}

void check_protein(const genome::Protein& p) {
  require(in_q(p.size) && in_q(p.stability) && in_q(p.expression), "protein values in 0..1000");
  require(p.targets.size() <= genome::TargetList::CAPACITY, "at most two targets");
  // The cast exposes a value outside the enum, which class_name would hide by its modulo.
  require(static_cast<std::size_t>(p.protein_class) < genome::PROTEIN_CLASS_COUNT, "protein class");
  require(p.sign >= -1 && p.sign <= 1, "sign is -1, 0 or 1");
}

void check_phenotype(const genome::Phenotype& f) {
  for (const std::int32_t v :
       {f.temperature_sense, f.pigment, f.body, f.vision, f.hearing, f.smell, f.speed}) {
    require(in_q(v), "phenotype values in 0..1000");
  }
  require(f.metabolic_shortfall <= 100, "shortfall at most 100");
  // The mode is either an index into the names, 0 to 2, or the marker 255; nothing between is
  // accepted.
  require(f.mode < genome::LOCOMOTION_NAMES.size() || f.mode == genome::NO_LOCOMOTION_MODE,
          "locomotion mode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // Braces evaluate their items left to right, so the same input always gives the same key. It
  // takes the first 36 bytes; an input no longer than that tests the empty genome.
  const rng::StreamKey key{in.take<std::uint64_t>(), in.take<std::uint64_t>(),
                           in.take<std::uint64_t>(), in.take<std::uint64_t>(),
                           in.take<std::uint32_t>()};
  const genome::Genome g = read_genome(in);

  for (const genome::Gene& gene : genome::genome_genes(g)) {
    const genome::Protein p = genetics::translate(gene);
    check_protein(p);
    require(p == genetics::translate(gene), "translate is repeatable");
  }
  const std::vector<genome::Protein> proteins = genetics::express(g);
  for (const genome::Protein& p : proteins) check_protein(p);
  require(proteins == genetics::express(g), "express is repeatable");
  const genome::Phenotype phenotype = genetics::develop(proteins);
  check_phenotype(phenotype);
  require(phenotype == genetics::develop(proteins), "develop is repeatable");

  const genetics::GenomeMutation mutated = genetics::mutate(g, key);
  // Only the genomes are compared, not the rest of the mutation result.
  require(mutated.genome == genetics::mutate(g, key).genome, "mutate is repeatable");
  // Mutated genomes must also develop within range, including shapes that read_genome does not
  // build.
  check_phenotype(genetics::develop(genetics::express(mutated.genome)));

  const std::int32_t d = genetics::genetic_distance(g, mutated.genome);
  // Zero is allowed here, since a mutation pass may leave the genome as it was.
  require(in_q(d), "distance in 0..1000");
  require(d == genetics::genetic_distance(g, mutated.genome), "distance is repeatable");
  require(genetics::genetic_distance(g, g) == 0, "a genome is at distance 0 from itself");
  return 0;
}
