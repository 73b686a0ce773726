#pragma once
// The value types of the genetics: genomes of nucleotide bases, the proteins
// their genes translate into and the readings kept with the genes, the
// phenotype those proteins develop into, and the records of mutation.
// Values: a copied genome compares and reads as its own, though its genes
// are shared (see GeneList).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tavimor/domain/rng.hpp"

namespace tavimor::genome {

enum class Base : std::uint8_t { A = 0, C = 1, G = 2, U = 3 };

using Sequence = std::vector<Base>;

// The letter of each base, in the order of Base: how dumps and tests spell them.
inline constexpr std::string_view BASE_LETTERS = "ACGU";

constexpr std::optional<Base> base_of_letter(char letter) {
  const std::size_t at = BASE_LETTERS.find(letter);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<Base>(at);
}

// Alphabetical by three-letter name, then the stop signal.
// clang-format off
enum class AminoAcid : std::uint8_t {
  Ala, Arg, Asn, Asp, Cys, Gln, Glu, Gly, His, Ile,
  Leu, Lys, Met, Phe, Pro, Ser, Thr, Trp, Tyr, Val,
  Stop,
};
// clang-format on

struct Gene {
  Sequence promoter;
  Sequence coding;
  std::uint64_t id = 0;

  friend bool operator==(const Gene&, const Gene&) = default;
};

// clang-format off
enum class ProteinClass : std::uint8_t {
  Structural, Enzyme, Receptor, Motor, Transport, Pigment, Regulator, Defense,
};
// clang-format on

inline constexpr std::size_t PROTEIN_CLASS_COUNT = 8;

constexpr std::string_view class_name(ProteinClass c) {
  constexpr std::array<std::string_view, PROTEIN_CLASS_COUNT> names = {
      "Structural", "Enzyme", "Receptor", "Motor", "Transport", "Pigment", "Regulator", "Defense"};
  return names[static_cast<std::size_t>(c) % PROTEIN_CLASS_COUNT];
}

constexpr std::string_view class_colour(ProteinClass c) {
  constexpr std::array<std::string_view, PROTEIN_CLASS_COUNT> colours = {
      "#7c93ff", "#f2b84b", "#b98bf0", "#8fe067", "#57cbe8", "#f27fc0", "#9aa5ad", "#e8677a"};
  return colours[static_cast<std::size_t>(c) % PROTEIN_CLASS_COUNT];
}

// clang-format off
enum class TargetKind : std::uint8_t {
  Metabolism, Sensing, Body, Movement, Coloration, ToxinDefense, Armor,
};
// clang-format on

enum class ResourceType : std::uint8_t { Sugar, Lipid, Sulfur, Iron, Ammonia, Light };
enum class SenseKind : std::uint8_t { LightGradient, ChemicalGradient, Touch, Temperature };
enum class BodyPart : std::uint8_t { Limb, Segment };
enum class LocomotionMode : std::uint8_t { Cilia, Flagella, Amoeboid };

inline constexpr std::uint8_t NO_LOCOMOTION_MODE = 255;

inline constexpr std::array<std::string_view, 6> RESOURCE_NAMES = {"sugar", "lipid",   "sulfur",
                                                                   "iron",  "ammonia", "light"};
inline constexpr std::array<std::string_view, 4> SENSE_NAMES = {
    "light-gradient", "chemical-gradient", "touch", "temperature"};
inline constexpr std::array<std::string_view, 3> LOCOMOTION_NAMES = {"cilia", "flagella",
                                                                     "amoeboid"};

// Kinds 4 to 6 carry no parameter, so their parameter byte never takes part
// in equality.
struct TargetTag {
  TargetKind kind = TargetKind::Metabolism;
  std::uint8_t parameter = 0;

  friend constexpr bool operator==(const TargetTag& a, const TargetTag& b) {
    if (a.kind != b.kind) return false;
    return static_cast<std::uint8_t>(a.kind) > 3 || a.parameter == b.parameter;
  }
};

// A protein has at most two targets (translation's rule), so they live inline:
// expression runs for every cell on every tick and must not allocate per protein.
class TargetList {
 public:
  static constexpr std::size_t CAPACITY = 2;

  constexpr void push_back(TargetTag tag) { tags_[count_++] = tag; }
  [[nodiscard]] constexpr std::size_t size() const { return count_; }
  [[nodiscard]] constexpr bool empty() const { return count_ == 0; }
  constexpr const TargetTag& operator[](std::size_t i) const { return tags_[i]; }
  [[nodiscard]] constexpr const TargetTag* begin() const { return tags_.data(); }
  [[nodiscard]] constexpr const TargetTag* end() const { return tags_.data() + count_; }
  [[nodiscard]] constexpr bool contains(const TargetTag& tag) const {
    for (const TargetTag& t : *this) {
      if (t == tag) return true;
    }
    return false;
  }

  friend constexpr bool operator==(const TargetList& a, const TargetList& b) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < a.count_; ++i) {
      if (!(a.tags_[i] == b.tags_[i])) return false;
    }
    return true;
  }

 private:
  std::array<TargetTag, CAPACITY> tags_{};
  std::size_t count_ = 0;
};

struct Protein {
  TargetList targets;
  std::uint64_t gene_id = 0;
  std::int32_t size = 0;        // Q
  std::int32_t stability = 0;   // Q
  std::int32_t expression = 0;  // Q
  std::uint16_t motif = 0;
  bool truncated = true;
  ProteinClass protein_class = ProteinClass::Structural;
  std::int8_t sign = 0;

  friend constexpr bool operator==(const Protein&, const Protein&) = default;
};

// What a gene gives on its own, before regulation: its protein at base
// expression and its binding site (0 for a truncated protein, which no
// regulator reaches). It depends on nothing but the gene, so it is made once
// per gene and kept with it (see SharedGene), packed: size, stability and
// expression are Q values in 0..Q_ONE. What the gene itself says, its id and
// its length, is read from the gene, not kept twice.
struct GeneReading {
  std::uint16_t size = 0;
  std::uint16_t stability = 0;
  std::uint16_t base_expression = 0;
  std::uint16_t motif = 0;
  std::uint16_t binding_site = 0;
  std::uint8_t target_count = 0;
  std::array<TargetTag, TargetList::CAPACITY> targets{};
  bool truncated = true;
  ProteinClass protein_class = ProteinClass::Structural;
  std::int8_t sign = 0;

  // The protein of the gene with this id at the given expression.
  [[nodiscard]] constexpr Protein protein(std::uint64_t gene_id, std::int32_t expression) const {
    Protein p;
    for (std::size_t t = 0; t < target_count; ++t) p.targets.push_back(targets[t]);
    p.gene_id = gene_id;
    p.size = size;
    p.stability = stability;
    p.expression = expression;
    p.motif = motif;
    p.truncated = truncated;
    p.protein_class = protein_class;
    p.sign = sign;
    return p;
  }
  friend constexpr bool operator==(const GeneReading&, const GeneReading&) = default;
};

class GeneHandle;
inline GeneHandle share_gene(Gene gene);

// A gene as the genomes that carry it hold it: the gene, and its reading once
// it has been read. A gene never changes, so neither does its reading, and one
// reading serves every genome holding the gene, however many cells carry it.
// The reading is derived: shared genes compare as their genes, and a copy
// taken out is a plain Gene. The object itself is never copied, so the reading
// can never sit beside a gene edited after it was read. It is made only by
// share_gene and lives as long as a GeneHandle holds it.
class SharedGene : public Gene {
 public:
  using Reader = GeneReading (*)(const Gene&);

  SharedGene(const SharedGene&) = delete;
  SharedGene& operator=(const SharedGene&) = delete;
  SharedGene(SharedGene&&) = delete;
  SharedGene& operator=(SharedGene&&) = delete;
  ~SharedGene() = default;

  // The reading, made by `read` the first time it is asked for and kept.
  const GeneReading& reading(Reader read) const {
    if (!reading_) reading_ = read(*this);
    return *reading_;
  }

 private:
  friend class GeneHandle;
  friend GeneHandle share_gene(Gene gene);
  explicit SharedGene(Gene gene) : Gene(std::move(gene)) {}

  mutable std::optional<GeneReading> reading_;
  // The handles holding this gene. The count is kept in the gene rather than
  // in a block beside it so that a handle is one pointer: a cell holds
  // hundreds of gene slots and the population far fewer genes. It is atomic,
  // as shared_ptr's count is, so a genome copied to another thread never frees
  // a gene its original still holds; the reading, made on first use, still
  // asks that the genomes holding a gene be expressed on one thread at a time
  // (the engine's main thread runs every world).
  mutable std::atomic<std::uint32_t> holders_{1};
};

// Holds a shared gene, one pointer wide: copies hold the same gene, the last
// handle let go frees it, and handles compare by which gene they hold.
class GeneHandle {
 public:
  GeneHandle() = default;
  GeneHandle(const GeneHandle& other) : gene_(other.gene_) {
    // A new holder needs no order with anything: it already sees the gene
    // through the handle it copies.
    if (gene_ != nullptr) gene_->holders_.fetch_add(1, std::memory_order_relaxed);
  }
  GeneHandle(GeneHandle&& other) noexcept : gene_(std::exchange(other.gene_, nullptr)) {}
  GeneHandle& operator=(GeneHandle other) noexcept {
    std::swap(gene_, other.gene_);
    return *this;
  }
  ~GeneHandle() { release(); }

  friend GeneHandle share_gene(Gene gene);

  const SharedGene& operator*() const { return *gene_; }
  const SharedGene* operator->() const { return gene_; }
  [[nodiscard]] const SharedGene* get() const { return gene_; }

  friend bool operator==(const GeneHandle& a, const GeneHandle& b) { return a.gene_ == b.gene_; }

 private:
  explicit GeneHandle(const SharedGene* gene) : gene_(gene) {}

  // The last holder frees the gene, after every other holder's use of it
  // (the release half) and seeing all of them (the acquire half).
  void release() {
    if (gene_ != nullptr && gene_->holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete gene_;
    }
  }

  const SharedGene* gene_ = nullptr;
};

static_assert(sizeof(GeneHandle) == sizeof(void*));

// A new gene, held by the one handle returned.
inline GeneHandle share_gene(Gene gene) { return GeneHandle(new SharedGene(std::move(gene))); }

// The genes of a chromosome, read and compared as values. A gene never
// changes once made, so genomes share them: a child's copy of a gene its
// parent had, a gene swapped between cells and the genes of a copied genome
// are one gene in memory, with one reading, and a population's genomes take
// memory by the genes that differ, not by the cells that carry them. A gene
// is changed by putting another in its place.
class GeneList {
 public:
  using Shared = GeneHandle;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Gene;
    using difference_type = std::ptrdiff_t;
    using pointer = const Gene*;
    using reference = const Gene&;

    Iterator() = default;
    explicit Iterator(std::vector<Shared>::const_iterator at) : at_(at) {}
    const Gene& operator*() const { return **at_; }
    const Gene* operator->() const { return at_->get(); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(at_++); }
    friend bool operator==(const Iterator&, const Iterator&) = default;

   private:
    std::vector<Shared>::const_iterator at_;
  };

  GeneList() = default;
  explicit GeneList(std::vector<Gene> genes) {
    genes_.reserve(genes.size());
    for (Gene& gene : genes) push_back(std::move(gene));
  }
  GeneList(std::initializer_list<Gene> genes) : GeneList(std::vector<Gene>(genes)) {}

  [[nodiscard]] std::size_t size() const { return genes_.size(); }
  [[nodiscard]] bool empty() const { return genes_.empty(); }
  [[nodiscard]] std::size_t capacity() const { return genes_.capacity(); }
  const Gene& operator[](std::size_t k) const { return *genes_[k]; }
  [[nodiscard]] Iterator begin() const { return Iterator(genes_.begin()); }
  [[nodiscard]] Iterator end() const { return Iterator(genes_.end()); }
  // Gene k itself, to share it with another list.
  [[nodiscard]] const Shared& shared(std::size_t k) const { return genes_[k]; }

  void reserve(std::size_t n) { genes_.reserve(n); }
  void clear() { genes_.clear(); }
  void push_back(Gene gene) { genes_.push_back(share_gene(std::move(gene))); }
  void push_back(Shared gene) { genes_.push_back(std::move(gene)); }
  void put(std::size_t k, Shared gene) { genes_[k] = std::move(gene); }

  // One gene shared is equal to itself without its bases compared.
  friend bool operator==(const GeneList& a, const GeneList& b) {
    return std::equal(a.genes_.begin(), a.genes_.end(), b.genes_.begin(), b.genes_.end(),
                      [](const Shared& x, const Shared& y) { return x == y || *x == *y; });
  }

 private:
  std::vector<Shared> genes_;
};

struct Chromosome {
  GeneList genes;

  friend bool operator==(const Chromosome&, const Chromosome&) = default;
};

struct Genome {
  std::vector<std::vector<Chromosome>> chromosome_sets;
  std::uint64_t seed = 0;
  std::uint8_t ploidy = 1;

  friend bool operator==(const Genome&, const Genome&) = default;
};

struct Phenotype {
  std::uint64_t metabolic_shortfall = 100;
  std::int32_t temperature_sense = 0;
  std::int32_t pigment = 0;
  std::int32_t pattern_seed = 0;
  std::int32_t body = 0;
  std::uint16_t organelles = 0;
  std::uint16_t limbs = 0;
  std::uint8_t symmetry = 2;
  std::int32_t vision = 0;
  std::int32_t hearing = 0;
  std::int32_t smell = 0;
  std::int32_t speed = 0;
  std::uint8_t mode = NO_LOCOMOTION_MODE;

  friend constexpr bool operator==(const Phenotype&, const Phenotype&) = default;
};

enum class MutationKind : std::uint8_t {
  Substitution,
  Insertion,
  Deletion,
  Duplication,
  Inversion
};
enum class MutationEffect : std::uint8_t { Neutral, Altered, Disrupted };

struct MutationEvent {
  Sequence before;
  Sequence after;
  std::uint64_t gene_id = 0;
  rng::StreamKey key;
  std::uint32_t position = 0;
  MutationEffect effect = MutationEffect::Neutral;
  MutationKind kind = MutationKind::Substitution;

  friend bool operator==(const MutationEvent&, const MutationEvent&) = default;
};

// A base-level change found by the per-sequence pass, before it is tied to a gene.
struct PendingBaseEvent {
  Sequence before;
  Sequence after;
  rng::StreamKey key;
  std::uint32_t position = 0;
  MutationKind kind = MutationKind::Substitution;

  friend bool operator==(const PendingBaseEvent&, const PendingBaseEvent&) = default;
};

// Where gene k in genome order lies: its set, its chromosome there and its
// place in that chromosome; found by the chromosomes' sizes, without passing
// over the genes before it. Nothing when the genome has no gene k.
struct GenePlace {
  std::size_t set = 0;
  std::size_t chromosome = 0;
  std::size_t gene = 0;
};
inline std::optional<GenePlace> gene_place(const Genome& genome, std::size_t k) {
  const auto& sets = genome.chromosome_sets;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    for (std::size_t c = 0; c < sets[s].size(); ++c) {
      const std::size_t size = sets[s][c].genes.size();
      if (k < size) return GenePlace{s, c, k};
      k -= size;
    }
  }
  return std::nullopt;
}

// The genes of a genome in genome order: sets, then chromosomes, then genes,
// each as the genome shares it, with its reading.
class GenomeGenes {
 public:
  class Iterator {
   public:
    using value_type = Gene;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const Genome* genome, std::size_t set, std::size_t chromosome, std::size_t gene)
        : genome_(genome), set_(set), chromosome_(chromosome), gene_(gene) {
      settle();
    }

    const SharedGene& operator*() const {
      return *genome_->chromosome_sets[set_][chromosome_].genes.shared(gene_);
    }
    const SharedGene* operator->() const { return &**this; }
    Iterator& operator++() {
      if (++gene_ == chromosome_size_) settle();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.set_ == b.set_ && a.chromosome_ == b.chromosome_ && a.gene_ == b.gene_;
    }

   private:
    // Moves past exhausted chromosomes and sets so the iterator rests on a
    // gene, with its chromosome's size at hand for the genes after it, or at
    // the end (set index == number of sets).
    void settle() {
      const auto& sets = genome_->chromosome_sets;
      while (set_ < sets.size()) {
        if (chromosome_ < sets[set_].size()) {
          chromosome_size_ = sets[set_][chromosome_].genes.size();
          if (gene_ < chromosome_size_) return;
          ++chromosome_;
        } else {
          ++set_;
          chromosome_ = 0;
        }
        gene_ = 0;
      }
      chromosome_size_ = 0;
      chromosome_ = 0;
      gene_ = 0;
    }

    const Genome* genome_ = nullptr;
    std::size_t chromosome_size_ = 0;
    std::size_t set_ = 0;
    std::size_t chromosome_ = 0;
    std::size_t gene_ = 0;
  };

  explicit GenomeGenes(const Genome& genome) : genome_(&genome) {}
  [[nodiscard]] Iterator begin() const { return {genome_, 0, 0, 0}; }
  [[nodiscard]] Iterator end() const { return {genome_, genome_->chromosome_sets.size(), 0, 0}; }
  // Gene k (the end past the last gene), found by its place.
  [[nodiscard]] Iterator at(std::size_t k) const {
    const std::optional<GenePlace> place = gene_place(*genome_, k);
    return place ? Iterator{genome_, place->set, place->chromosome, place->gene} : end();
  }

 private:
  const Genome* genome_;
};

inline GenomeGenes genome_genes(const Genome& genome) { return GenomeGenes(genome); }

// Number of genes over all sets and chromosomes.
inline std::size_t gene_count(const Genome& genome) {
  std::size_t n = 0;
  for (const auto& set : genome.chromosome_sets) {
    for (const auto& chromosome : set) n += chromosome.genes.size();
  }
  return n;
}

}  // namespace tavimor::genome
