#include "method_calls.hpp"

#include <cstddef>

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
    case ValueType::Nil:
      break;
  }
  return VariantType::nil;
}

gdx::ArgumentMetadata metadata_of(ValueType type) {
  return type == ValueType::Int ? gdx::ArgumentMetadata::int_is_int64 : gdx::ArgumentMetadata::none;
}

namespace {

std::string argument_count_words(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

CallRejection wrong_count(std::size_t declared, std::size_t given) {
  const CallErrorType error =
      given > declared ? CallErrorType::too_many_arguments : CallErrorType::too_few_arguments;
  return {{error, 0, static_cast<std::int32_t>(declared)},
          "takes " + argument_count_words(declared) + ", got " + std::to_string(given)};
}

CallRejection wrong_type(std::size_t index, const node::ParameterInfo& parameter,
                         VariantType given, std::string (*type_name)(VariantType)) {
  const VariantType wanted = variant_type_of(parameter.type);
  return {{CallErrorType::invalid_argument, static_cast<std::int32_t>(index),
           static_cast<std::int32_t>(wanted)},
          "argument " + std::to_string(index + 1) + " '" + std::string(parameter.name) +
              "' must be " + type_name(wanted) + ", got " +
              type_name(given)};
}

}  // namespace

std::optional<CallRejection> check_arguments(const node::MethodInfo& method,
                                             std::span<const VariantType> argument_types,
                                             std::string (*type_name)(VariantType)) {
  const auto parameters = method.parameters();
  if (argument_types.size() != parameters.size()) {
    return wrong_count(parameters.size(), argument_types.size());
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (argument_types[i] != variant_type_of(parameters[i].type)) {
      return wrong_type(i, parameters[i], argument_types[i], type_name);
    }
  }
  return std::nullopt;
}

std::string error_line(std::string_view method, std::string_view problem) {
  return "CellWorldNode." + std::string(method) + ": " + std::string(problem);
}

}  // namespace tavimor::extension
