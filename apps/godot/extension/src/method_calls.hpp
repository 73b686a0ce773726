#pragma once
// The rules of a script call that need no engine: which engine types our
// values travel as, whether a general-path call may run, and in what words it
// is refused. Kept apart from the engine so that tests can check them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gdextension_abi.hpp"
#include "tavimor/node/node_methods.hpp"

namespace tavimor::extension {

[[nodiscard]] gdx::VariantType variant_type_of(node::ValueType type);
// Every script int is 64 bits wide; other types carry no metadata.
[[nodiscard]] gdx::ArgumentMetadata metadata_of(node::ValueType type);

struct CallRejection {
  gdx::CallError error;
  std::string problem;  // without the method's name
};

// Count first, then the type of each argument, as the general path demands.
[[nodiscard]] std::optional<CallRejection> check_arguments(
    const node::MethodInfo& method, std::span<const gdx::VariantType> argument_types,
    std::string (*type_name)(gdx::VariantType));

// "CellWorldNode.<method>: <problem>", the line the engine's error output shows.
[[nodiscard]] std::string error_line(std::string_view method, std::string_view problem);

}  // namespace tavimor::extension
