#include "method_calls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace tavimor::extension {
namespace {

using gdx::CallErrorType;
using gdx::VariantType;

std::string test_type_name(VariantType type) {
  std::string name = std::to_string(static_cast<int>(type));
  name.insert(name.begin(), 'T');
  return name;
}

const node::MethodInfo& method_named(std::string_view name) {
  return *std::ranges::find(node::NODE_METHODS, name, &node::MethodInfo::name);
}

struct CallRow {
  std::string name;
  std::string_view method;
  std::vector<VariantType> arguments;
  std::optional<gdx::CallError> error;  // none: the call may run
  std::string problem;
};

void PrintTo(const CallRow& row, std::ostream* out) { *out << row.name; }

class ArgumentCheck : public ::testing::TestWithParam<CallRow> {};

TEST_P(ArgumentCheck, CountFirstThenEachType) {
  const CallRow& row = GetParam();
  const auto rejection = check_arguments(method_named(row.method), row.arguments, &test_type_name);
  ASSERT_EQ(rejection.has_value(), row.error.has_value());
  if (!rejection) return;
  EXPECT_EQ(rejection->error.error, row.error->error);
  EXPECT_EQ(rejection->error.argument, row.error->argument);
  EXPECT_EQ(rejection->error.expected, row.error->expected);
  EXPECT_EQ(rejection->problem, row.problem);
}

constexpr auto INT = VariantType::integer;
constexpr auto BOOL = VariantType::boolean;
constexpr auto STRING = VariantType::string;
constexpr auto FLOAT = VariantType::real;

INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentCheck,
    ::testing::Values(
        CallRow{"no_arguments", "tick", {}, std::nullopt, ""},
        CallRow{"one_int", "set_hazard", {INT}, std::nullopt, ""},
        CallRow{"one_bool", "set_auto_step", {BOOL}, std::nullopt, ""},
        CallRow{"extra_argument", "step_once", {INT},
                gdx::CallError{CallErrorType::too_many_arguments, 0, 0}, "takes 0 arguments, got 1"},
        CallRow{"missing_argument", "set_speed_multiplier", {},
                gdx::CallError{CallErrorType::too_few_arguments, 0, 1}, "takes 1 argument, got 0"},
        // The count is judged before any type.
        CallRow{"two_texts", "set_hazard", {STRING, STRING},
                gdx::CallError{CallErrorType::too_many_arguments, 0, 1}, "takes 1 argument, got 2"},
        CallRow{"text_for_int", "set_hazard", {STRING},
                gdx::CallError{CallErrorType::invalid_argument, 0, 2},
                "argument 1 'hazard' must be T2, got T4"},
        CallRow{"float_for_int", "set_speed_multiplier", {FLOAT},
                gdx::CallError{CallErrorType::invalid_argument, 0, 2},
                "argument 1 'multiplier' must be T2, got T3"},
        CallRow{"int_for_bool", "set_auto_step", {INT},
                gdx::CallError{CallErrorType::invalid_argument, 0, 1}, "argument 1 'on' must be T1, got T2"}),
    [](const ::testing::TestParamInfo<CallRow>& row) { return row.param.name; });

TEST(ScriptTypes, TravelAsTheEngineTypesWithInt64Metadata) {
  struct Row {
    node::ValueType type;
    VariantType variant;
    gdx::ArgumentMetadata metadata;
  };
  for (const Row& row : {Row{node::ValueType::Nil, VariantType::nil, gdx::ArgumentMetadata::none},
                         Row{node::ValueType::Int, VariantType::integer, gdx::ArgumentMetadata::int_is_int64},
                         Row{node::ValueType::Bool, VariantType::boolean, gdx::ArgumentMetadata::none},
                         Row{node::ValueType::String, VariantType::string, gdx::ArgumentMetadata::none}}) {
    EXPECT_EQ(variant_type_of(row.type), row.variant);
    EXPECT_EQ(metadata_of(row.type), row.metadata);
  }
}

TEST(ErrorLine, NamesTheClassAndMethod) {
  EXPECT_EQ(error_line("step_once", "takes 0 arguments, got 1"),
            "CellWorldNode.step_once: takes 0 arguments, got 1");
}

}  // namespace
}  // namespace tavimor::extension
