#pragma once
// The rules of a script call that need no engine: which engine types our
// values travel as, whether a general-path call may run, and in what words it
// is refused. Kept apart from the engine so that tests can check them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "gdextension_abi.hpp"
#include "tavimor/node/node_methods.hpp"

namespace tavimor::extension {

[[nodiscard]] gdx::VariantType variant_type_of(node::ValueType type);
// Every script int is 64 bits wide; other types carry no metadata.
[[nodiscard]] gdx::ArgumentMetadata metadata_of(node::ValueType type);

// Whether the general path takes an argument of engine type `given` for a
// parameter: what the engine's own argument check lets through, so that a
// value means the same on both paths. Numbers cross freely between int, bool
// and float; a String, null or an Array for a number is refused.
[[nodiscard]] bool accepts(node::ValueType parameter, gdx::VariantType given);

// A number as the script passed it, before it meets its parameter's type.
using ScriptNumber = std::variant<bool, std::int64_t, double>;

// What a float beyond the int range, or NaN, becomes: the engine casts, and
// the cast is whatever the processor's instruction gives. x86-64's gives the
// lowest int for all of them; arm64's saturates to the nearer end and gives 0
// for NaN.
enum class OutOfRangeInt { lowest, saturated };

#if defined(__aarch64__)
inline constexpr OutOfRangeInt ENGINE_OUT_OF_RANGE_INT = OutOfRangeInt::saturated;
#elif defined(__x86_64__)
inline constexpr OutOfRangeInt ENGINE_OUT_OF_RANGE_INT = OutOfRangeInt::lowest;
#else
#error "how the engine casts an out-of-range float to int is known for x86-64 and arm64 only"
#endif

// A float cut toward zero, out-of-range ones by the given rule, without the
// undefined cast.
[[nodiscard]] std::int64_t int_of(double value, OutOfRangeInt out_of_range);

// The engine's own conversion: a float to int as the engine's cast gives it
// on this processor; a number is true when it is not zero.
[[nodiscard]] node::ScriptValue convert_number(node::ValueType parameter, ScriptNumber given);

// A call refused or stopped after its arguments passed: the method exists and
// was called, so the engine hears "ok" and gets the declared type's default,
// as from the engine's own methods that refuse with an error line. Every other
// kind would make the script report a fault that is not there (a missing
// method, a null instance, a wrong argument).
inline constexpr gdx::CallError CALL_RAN{gdx::CallErrorType::ok, 0, 0};
[[nodiscard]] node::ScriptValue default_value(node::ValueType type);

struct CallRejection {
  gdx::CallError error;
  std::string problem;  // without the method's name
};

// Count first, then the type of each argument, as the general path demands.
[[nodiscard]] std::optional<CallRejection> check_arguments(
    const node::MethodInfo& method, std::span<const gdx::VariantType> argument_types,
    std::string (*type_name)(gdx::VariantType));

// What the engine's error output shows for a call that did not run to its end:
// "ERROR: CellWorldNode.<method>: <problem>", then "at: CellWorldNode.<method>"
// where the engine's own errors name their function.
struct ErrorReport {
  std::string line;
  std::string function;
};
[[nodiscard]] ErrorReport error_report(std::string_view method, std::string_view problem);

}  // namespace tavimor::extension
