#pragma once
// Mutation of a genome under a stream key: substitutions, single-base
// insertions and deletions, inversions and duplications, each reported as an
// event. The result depends only on the input genome and the key.

#include <cstdint>
#include <vector>

#include "tavimor/domain/genome.hpp"
#include "tavimor/domain/rng.hpp"

namespace tavimor::genetics {

// Purpose codes (XORed into the key's purpose) of the four per-base draws.
struct DrawCodes {
  std::uint32_t substitution;
  std::uint32_t indel;
  std::uint32_t deletion_rather_than_insertion;
  std::uint32_t inserted_base;
};

inline constexpr DrawCodes CODING_DRAWS = {1, 2, 3, 4};
inline constexpr DrawCodes PROMOTER_DRAWS = {17, 18, 19, 20};

struct SequenceMutation {
  genome::Sequence bases;
  std::vector<genome::PendingBaseEvent> events;
};

// key.k3 carries the gene's coordinate; each per-base draw puts
// key.k3 | position in its fourth word.
SequenceMutation mutate_sequence(const genome::Sequence& input, const rng::StreamKey& key,
                                 const DrawCodes& codes);

struct GenomeMutation {
  genome::Genome genome;
  std::vector<genome::MutationEvent> events;
};

// The key's fourth word is ignored: each gene's draws carry its own coordinate,
// (set << 56) | (chromosome << 48) | (gene index << 32), in the fourth word
// (ORed with the base position for the per-base draws).
GenomeMutation mutate(const genome::Genome& genome, const rng::StreamKey& key);

// The id of a duplicate of gene `gene_id` made under the mutation key: the
// first 8 bytes, big-endian, of keccak256 over gene_id, k1, k0, k1, k2 (8 bytes
// each, big-endian), purpose ^ 0x21 (4 bytes, big-endian) and 8 zero bytes.
std::uint64_t duplicate_gene_id(std::uint64_t gene_id, const rng::StreamKey& key);

}  // namespace tavimor::genetics
