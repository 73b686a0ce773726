#include "phylogeny.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavimor::sim_runner {

namespace {

using world::cell_stage::AncestryRecord;
using world::cell_stage::CellWorld;
using world::cell_stage::EntityId;

// The records in log order with what each needs from its parent. Parents
// come before their children in the log, so one pass resolves them all.
struct Lineage {
  std::vector<AncestryRecord> records;
  std::vector<std::uint32_t> generations;           // founders 0, children parent + 1
  std::vector<std::optional<std::size_t>> parents;  // index into records
};

Lineage trace_lineage(const CellWorld& world) {
  Lineage lineage;
  std::unordered_map<EntityId, std::size_t> index_of;
  for (const AncestryRecord& record : world.ancestry) {
    std::optional<std::size_t> parent;
    if (record.parent) {
      const auto found = index_of.find(*record.parent);
      if (found != index_of.end()) parent = found->second;
    }
    // A child whose parent has no record counts as generation 1, as the
    // world counts it.
    const std::uint32_t generation =
        !record.parent ? 0 : (parent ? lineage.generations[*parent] + 1 : 1);
    index_of[record.id] = lineage.records.size();
    lineage.records.push_back(record);
    lineage.generations.push_back(generation);
    lineage.parents.push_back(parent);
  }
  return lineage;
}

}  // namespace

std::string phylogeny_csv(const CellWorld& world) {
  const Lineage lineage = trace_lineage(world);
  std::string out = "id,ancestor_list,origin_time,destruction_time,species,generation\r\n";
  for (std::size_t i = 0; i < lineage.records.size(); ++i) {
    const AncestryRecord& r = lineage.records[i];
    const std::optional<std::uint64_t> death = world.death_tick(r.id);
    out += std::to_string(r.id);
    out += ",[";
    out += r.parent ? std::to_string(*r.parent) : std::string("none");
    out += "],";
    out += std::to_string(r.birth_tick);
    out += ',';
    // A cell gone without a recorded tick (a world restored from a dump
    // knows no earlier deaths) is left empty: unknown, not alive.
    if (death) {
      out += std::to_string(*death);
    } else if (world.cells.contains(r.id)) {
      out += "none";
    }
    out += ',';
    out += std::to_string(r.species);
    out += ',';
    out += std::to_string(lineage.generations[i]);
    out += "\r\n";
  }
  return out;
}

std::string phylogeny_newick(const CellWorld& world) {
  const Lineage lineage = trace_lineage(world);
  const std::size_t n = lineage.records.size();
  // Children in log order, as index lists in one flat array (n may be large).
  std::vector<std::size_t> first_child(n + 2, 0);
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < n; ++i) {
    if (lineage.parents[i]) {
      ++first_child[*lineage.parents[i] + 2];
    } else {
      roots.push_back(i);
    }
  }
  for (std::size_t i = 2; i < n + 2; ++i) first_child[i] += first_child[i - 1];
  std::vector<std::size_t> children(n - roots.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (lineage.parents[i]) children[first_child[*lineage.parents[i] + 1]++] = i;
  }
  // Now the children of node p are children[first_child[p], first_child[p + 1]).

  // A world without cells is the bare root.
  if (roots.empty()) return ";\n";
  std::string out = "(";
  const auto close_node = [&](std::size_t node) {
    const AncestryRecord& r = lineage.records[node];
    const std::uint64_t parent_birth =
        lineage.parents[node] ? lineage.records[*lineage.parents[node]].birth_tick : 0;
    out += 'c';
    out += std::to_string(r.id);
    out += ':';
    out += std::to_string(r.birth_tick - parent_birth);
  };
  // Depth-first without recursion: lineages run thousands of generations deep.
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // node, next child
  for (std::size_t k = 0; k < roots.size(); ++k) {
    if (k > 0) out += ',';
    stack.emplace_back(roots[k], first_child[roots[k]]);
    if (first_child[roots[k]] != first_child[roots[k] + 1]) out += '(';
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      const std::size_t end = first_child[node + 1];
      if (next == end) {
        if (first_child[node] != end) out += ')';
        close_node(node);
        stack.pop_back();
        continue;
      }
      if (next != first_child[node]) out += ',';
      const std::size_t child = children[next++];
      if (first_child[child] != first_child[child + 1]) out += '(';
      stack.emplace_back(child, first_child[child]);
    }
  }
  out += ");\n";
  return out;
}

}  // namespace tavimor::sim_runner
