#include "method_calls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace tavimor::extension {
namespace {

using gdx::CallErrorType;
using gdx::VariantType;

// Stands in for the type namer that check_arguments takes as a function pointer: the enum's number
// behind a T, so STRING, number 4, reads "T4" in the expected problems.
std::string test_type_name(VariantType type) {
  std::string name = std::to_string(static_cast<int>(type));
  name.insert(name.begin(), 'T');
  return name;
}

// The name must be in NODE_METHODS, because the search result is dereferenced without a check for
// the end. A row for a renamed method has to be renamed with it.
const node::MethodInfo& method_named(std::string_view name) {
  return *std::ranges::find(node::NODE_METHODS, name, &node::MethodInfo::name);
}

// The error lists kind, argument and expected. For a wrong type, argument is the index from 0 and
// expected the number of the wanted engine type; for a wrong count, argument is 0 and expected is
// the number of parameters. The problem text counts arguments from 1, so index 1 reads "argument
// 2".
struct CallRow {
  std::string name;
  std::string_view method;
  std::vector<VariantType> arguments;
  std::optional<gdx::CallError> error;  // none: the call may run
  std::string problem;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const CallRow& row, std::ostream* out) { *out << row.name; }

class ArgumentCheck : public ::testing::TestWithParam<CallRow> {};

TEST_P(ArgumentCheck, CountFirstThenEachType) {
  const CallRow& row = GetParam();
  const auto rejection = check_arguments(method_named(row.method), row.arguments, &test_type_name);
  // Has to be an ASSERT: past it either both sides hold an error or neither does, so row.error can
  // be dereferenced below once a rejection is known to exist.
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
constexpr auto NIL = VariantType::nil;
constexpr auto STRING_NAME = VariantType::string_name;
constexpr auto VECTOR2 = VariantType::vector2;
constexpr auto ARRAY = static_cast<VariantType>(28);  // the engine's Array

// The lambda at the end turns each row's name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores. In "text_for_the_second" the INT passes,
// then STRING meets an int parameter at index 1: the error is {invalid_argument, 1, 2} and the
// text says "argument 2", wanted T2, got T4.
INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentCheck,
    ::testing::Values(
        CallRow{"no_arguments", "tick", {}, std::nullopt, ""},
        CallRow{"one_int", "set_hazard", {INT}, std::nullopt, ""},
        CallRow{"one_bool", "set_auto_step", {BOOL}, std::nullopt, ""},
        CallRow{"a_vector2", "steer_pilot", {VECTOR2}, std::nullopt, ""},
        CallRow{"int_and_float", "new_world", {INT, FLOAT}, std::nullopt, ""},
        // A number is no vector: the engine's own Vector2 parameters refuse one.
        CallRow{"float_for_vector2",
                "cell_at",
                {FLOAT},
                gdx::CallError{CallErrorType::invalid_argument, 0, 5},
                "argument 1 'local_position' must be T5, got T3"},
        CallRow{"text_for_the_second",
                "new_world",
                {INT, STRING},
                gdx::CallError{CallErrorType::invalid_argument, 1, 2},
                "argument 2 'founders' must be T2, got T4"},
        CallRow{"one_of_two",
                "new_world",
                {INT},
                gdx::CallError{CallErrorType::too_few_arguments, 0, 2},
                "takes 2 arguments, got 1"},
        CallRow{"extra_argument",
                "step_once",
                {INT},
                gdx::CallError{CallErrorType::too_many_arguments, 0, 0},
                "takes 0 arguments, got 1"},
        CallRow{"missing_argument",
                "set_speed_multiplier",
                {},
                gdx::CallError{CallErrorType::too_few_arguments, 0, 1},
                "takes 1 argument, got 0"},
        // The count is judged before any type.
        CallRow{"two_texts",
                "set_hazard",
                {STRING, STRING},
                gdx::CallError{CallErrorType::too_many_arguments, 0, 1},
                "takes 1 argument, got 2"},
        CallRow{"text_for_int",
                "set_hazard",
                {STRING},
                gdx::CallError{CallErrorType::invalid_argument, 0, 2},
                "argument 1 'hazard' must be T2, got T4"},
        // Numbers cross between int, bool and float, as the engine's own methods take them.
        CallRow{"float_for_int", "set_speed_multiplier", {FLOAT}, std::nullopt, ""},
        CallRow{"bool_for_int", "set_hazard", {BOOL}, std::nullopt, ""},
        CallRow{"int_for_bool", "set_auto_step", {INT}, std::nullopt, ""},
        CallRow{"float_for_bool", "set_auto_step", {FLOAT}, std::nullopt, ""},
        CallRow{"null_for_int",
                "set_hazard",
                {NIL},
                gdx::CallError{CallErrorType::invalid_argument, 0, 2},
                "argument 1 'hazard' must be T2, got T0"},
        CallRow{"array_for_int",
                "set_speed_multiplier",
                {ARRAY},
                gdx::CallError{CallErrorType::invalid_argument, 0, 2},
                "argument 1 'multiplier' must be T2, got T28"},
        CallRow{"text_for_bool",
                "set_auto_step",
                {STRING},
                gdx::CallError{CallErrorType::invalid_argument, 0, 1},
                "argument 1 'on' must be T1, got T4"},
        CallRow{"name_for_bool",
                "set_auto_step",
                {STRING_NAME},
                gdx::CallError{CallErrorType::invalid_argument, 0, 1},
                "argument 1 'on' must be T1, got T21"}),
    [](const ::testing::TestParamInfo<CallRow>& row) { return row.param.name; });

TEST(NumberConversion, AsTheEngineConvertsForIntAndBool) {
  constexpr std::int64_t LOWEST = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t HIGHEST = std::numeric_limits<std::int64_t>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The rows sit on both edges of the int range. 9223372036854774784.0 is the largest double below
  // 2^63 and converts exactly; the next one, 2^63 itself, is already out of range, so the columns
  // part there. At the low end -2^63 is a valid int, and values below it give LOWEST under either
  // rule.
  struct Row {
    ScriptNumber given;
    std::int64_t on_x86_64, on_arm64;
    bool as_bool;
  };
  // Each column is what the engine gave on that processor for int(x), a
  // typed array's element and an int parameter of its own methods.
  for (const Row& row :
       {Row{true, 1, 1, true}, Row{false, 0, 0, false}, Row{std::int64_t{7}, 7, 7, true},
        Row{std::int64_t{0}, 0, 0, false}, Row{LOWEST, LOWEST, LOWEST, true}, Row{5.9, 5, 5, true},
        Row{-5.9, -5, -5, true}, Row{0.5, 0, 0, true}, Row{0.0, 0, 0, false},
        Row{-0.0, 0, 0, false},
        Row{9223372036854774784.0, 9223372036854774784, 9223372036854774784, true},
        Row{-9223372036854775808.0, LOWEST, LOWEST, true},
        Row{9223372036854775808.0, LOWEST, HIGHEST, true}, Row{1e30, LOWEST, HIGHEST, true},
        Row{-1e30, LOWEST, LOWEST, true}, Row{inf, LOWEST, HIGHEST, true},
        Row{-inf, LOWEST, LOWEST, true}, Row{nan, LOWEST, 0, true}}) {
    // Labels a failed check, as these rows have no names. A bool prints as 1 or 0, so true looks
    // like the int 1.
    const std::string given = std::visit([](auto n) { return std::to_string(n); }, row.given);
    // Only floats can be out of range, so bool and int rows skip int_of. Passing the rule
    // explicitly tests both columns on either processor.
    if (const double* number = std::get_if<double>(&row.given)) {
      EXPECT_EQ(int_of(*number, OutOfRangeInt::lowest), row.on_x86_64) << given;
      EXPECT_EQ(int_of(*number, OutOfRangeInt::saturated), row.on_arm64) << given;
    }
    // convert_number takes no rule, so its expected int follows the build's processor: 1e30 gives
    // LOWEST on x86-64 and HIGHEST on arm64.
    const std::int64_t here =
        ENGINE_OUT_OF_RANGE_INT == OutOfRangeInt::saturated ? row.on_arm64 : row.on_x86_64;
    EXPECT_EQ(convert_number(node::ValueType::Int, row.given), node::ScriptValue(here)) << given;
    // Truth is judged on the number before any cut to int: 0.5 becomes the int 0 yet is true. NaN
    // is true as well, since it does not equal zero, while -0.0 does and is false.
    EXPECT_EQ(convert_number(node::ValueType::Bool, row.given), node::ScriptValue(row.as_bool))
        << given;
  }
}

// A refused or stopped call tells the engine it ran, and answers the default
// of its declared type, so a script sees one error line and goes on.
TEST(RefusedCall, ReportsThatTheMethodRanWithTheDefaultResult) {
  EXPECT_EQ(CALL_RAN.error, CallErrorType::ok);
  EXPECT_EQ(default_value(node::ValueType::Int), node::ScriptValue(std::int64_t{0}));
  EXPECT_EQ(default_value(node::ValueType::Bool), node::ScriptValue(false));
  EXPECT_EQ(default_value(node::ValueType::String), node::ScriptValue(std::string()));
  EXPECT_EQ(default_value(node::ValueType::Nil), node::ScriptValue(std::monostate{}));
  EXPECT_EQ(default_value(node::ValueType::Vector2), node::ScriptValue(node::Vec2f{}));
  EXPECT_EQ(default_value(node::ValueType::IntArray),
            node::ScriptValue(std::vector<std::int64_t>{}));
  EXPECT_EQ(default_value(node::ValueType::Dictionary),
            node::ScriptValue(node::ScriptDictionary{}));
  EXPECT_EQ(default_value(node::ValueType::ByteArray),
            node::ScriptValue(std::vector<std::uint8_t>{}));
}

TEST(ScriptTypes, TravelAsTheEngineTypesWithInt64Metadata) {
  struct Row {
    node::ValueType type;
    VariantType variant;
    gdx::ArgumentMetadata metadata;
  };
  for (const Row& row :
       {Row{node::ValueType::Nil, VariantType::nil, gdx::ArgumentMetadata::none},
        Row{node::ValueType::Int, VariantType::integer, gdx::ArgumentMetadata::int_is_int64},
        Row{node::ValueType::Bool, VariantType::boolean, gdx::ArgumentMetadata::none},
        Row{node::ValueType::String, VariantType::string, gdx::ArgumentMetadata::none},
        Row{node::ValueType::Vector2, VariantType::vector2, gdx::ArgumentMetadata::none},
        Row{node::ValueType::IntArray, VariantType::packed_int64_array,
            gdx::ArgumentMetadata::none},
        Row{node::ValueType::Dictionary, VariantType::dictionary, gdx::ArgumentMetadata::none},
        Row{node::ValueType::ByteArray, VariantType::packed_byte_array,
            gdx::ArgumentMetadata::none}}) {
    EXPECT_EQ(variant_type_of(row.type), row.variant);
    EXPECT_EQ(metadata_of(row.type), row.metadata);
  }
}

// The engine shows the function on the line after the error: the method, not the class.
TEST(ErrorReport, NamesTheClassAndMethodOnBothLines) {
  const ErrorReport report = error_report("step_once", "takes 0 arguments, got 1");
  // error_report puts the class and method in front, which is why the problem texts in the
  // argument rows leave them out. The line does not include the word "ERROR:" that the engine's
  // output shows before it.
  EXPECT_EQ(report.line, "CellWorldNode.step_once: takes 0 arguments, got 1");
  EXPECT_EQ(report.function, "CellWorldNode.step_once");
}

}  // namespace
}  // namespace tavimor::extension
