#include "method_calls.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace tavimor::extension {

using gdx::CallErrorType;
using gdx::VariantType;
using node::ValueType;

VariantType variant_type_of(ValueType type) {
  switch (type) {
    case ValueType::Int:
      return VariantType::integer;
    case ValueType::Bool:
      return VariantType::boolean;
    case ValueType::String:
      return VariantType::string;
    case ValueType::Vector2:
      return VariantType::vector2;
    case ValueType::IntArray:
      return VariantType::packed_int64_array;
    case ValueType::Dictionary:
      return VariantType::dictionary;
    case ValueType::ByteArray:
      return VariantType::packed_byte_array;
    case ValueType::Nil:
      break;
  }
  return VariantType::nil;
}

gdx::ArgumentMetadata metadata_of(ValueType type) {
  return type == ValueType::Int ? gdx::ArgumentMetadata::int_is_int64 : gdx::ArgumentMetadata::none;
}

bool accepts(ValueType parameter, VariantType given) {
  switch (parameter) {
    case ValueType::Int:
    case ValueType::Bool:
      return given == VariantType::integer || given == VariantType::boolean ||
             given == VariantType::real;
    case ValueType::String:
    case ValueType::Vector2:
    case ValueType::IntArray:
    case ValueType::Dictionary:
    case ValueType::ByteArray:
    case ValueType::Nil:
      break;
  }
  return given == variant_type_of(parameter);
}

std::int64_t int_of(double value, OutOfRangeInt out_of_range) {
  // 2^63 exactly; every double in [-2^63, 2^63) truncates into range.
  constexpr double LIMIT = 9223372036854775808.0;
  // The upper bound is strict because 2^63 is one past the largest int64, and casting a double
  // outside the range is undefined. NaN fails both comparisons and falls through.
  if (value >= -LIMIT && value < LIMIT) return static_cast<std::int64_t>(value);
  constexpr std::int64_t LOWEST = std::numeric_limits<std::int64_t>::min();
  // This mode gives the minimum for NaN and for overflow of either sign; the other gives 0 for NaN
  // and clamps, so 1e300 becomes the maximum.
  if (out_of_range == OutOfRangeInt::lowest) return LOWEST;
  if (std::isnan(value)) return 0;
  return value < 0.0 ? LOWEST : std::numeric_limits<std::int64_t>::max();
}

// Any parameter type but Bool is converted as Int, so callers must pass only those two.
node::ScriptValue convert_number(ValueType parameter, ScriptNumber given) {
  if (parameter == ValueType::Bool) {
    // Compares with zero before any truncation: 0.5 and NaN give true, -0.0 gives false.
    return std::visit([](auto number) { return number != decltype(number){}; }, given);
  }
  return std::visit(
      [](auto number) -> std::int64_t {
        if constexpr (std::is_same_v<decltype(number), double>) {
          return int_of(number, ENGINE_OUT_OF_RANGE_INT);
        } else {
          return static_cast<std::int64_t>(number);
        }
      },
      given);
}

node::ScriptValue default_value(ValueType type) {
  switch (type) {
    case ValueType::Int:
      return std::int64_t{0};
    case ValueType::Bool:
      return false;
    case ValueType::String:
      return std::string();
    case ValueType::Vector2:
      return node::Vec2f{};
    case ValueType::IntArray:
      return std::vector<std::int64_t>{};
    case ValueType::Dictionary:
      return node::ScriptDictionary{};
    case ValueType::ByteArray:
      return std::vector<std::uint8_t>{};
    case ValueType::Nil:
      break;
  }
  return std::monostate{};
}

namespace {

std::string argument_count_words(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// Expects the counts to differ, since equal ones would be reported as too few.
CallRejection wrong_count(std::size_t declared, std::size_t given) {
  const CallErrorType error =
      given > declared ? CallErrorType::too_many_arguments : CallErrorType::too_few_arguments;
  return {{error, 0, static_cast<std::int32_t>(declared)},
          "takes " + argument_count_words(declared) + ", got " + std::to_string(given)};
}

CallRejection wrong_type(std::size_t index, const node::ParameterInfo& parameter, VariantType given,
                         std::string (*type_name)(VariantType)) {
  const VariantType wanted = variant_type_of(parameter.type);
  // The error carries the zero-based index, the text counts from one: index 0 reads "argument 1".
  return {{CallErrorType::invalid_argument, static_cast<std::int32_t>(index),
           static_cast<std::int32_t>(wanted)},
          "argument " + std::to_string(index + 1) + " '" + std::string(parameter.name) +
              "' must be " + type_name(wanted) + ", got " + type_name(given)};
}

}  // namespace

std::optional<CallRejection> check_arguments(const node::MethodInfo& method,
                                             std::span<const VariantType> argument_types,
                                             std::string (*type_name)(VariantType)) {
  const auto parameters = method.parameters();
  // Must precede the loop, which indexes both lists by the same i. Only the first mismatch is
  // reported.
  if (argument_types.size() != parameters.size()) {
    return wrong_count(parameters.size(), argument_types.size());
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (!accepts(parameters[i].type, argument_types[i])) {
      return wrong_type(i, parameters[i], argument_types[i], type_name);
    }
  }
  return std::nullopt;
}

ErrorReport error_report(std::string_view method, std::string_view problem) {
  std::string function = "CellWorldNode." + std::string(method);
  return {function + ": " + std::string(problem), function};
}

}  // namespace tavimor::extension
