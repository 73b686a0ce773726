#pragma once
// The node's script-visible members as tables: the methods (name, parameters,
// result, const flag and a uniform way to call each), the properties over
// them and the signals its events become. The binding registers from them and
// converts engine values to ScriptValue and back; the metadata is deduced from
// the member functions themselves, so it cannot drift from the class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tavimor/node/cell_world_node.hpp"

namespace tavimor::node {

enum class ValueType : std::uint8_t {
  Nil,
  Int,
  Bool,
  String,
  Vector2,
  IntArray,
  Dictionary,
  ByteArray
};

// In the order of ValueType.
using ScriptValue = std::variant<std::monostate, std::int64_t, bool, std::string, Vec2f,
                                 std::vector<std::int64_t>, ScriptDictionary, ScriptBytes>;

struct ParameterInfo {
  std::string_view name;
  ValueType type = ValueType::Nil;
};

// new_world needs both slots. A method with three parameters stops at the assertion in describe
// until this is raised, which enlarges every MethodInfo.
inline constexpr std::size_t MAX_PARAMETERS = 2;

struct MethodInfo {
  std::string_view name;
  ValueType result = ValueType::Nil;
  bool is_const = false;
  std::array<ParameterInfo, MAX_PARAMETERS> parameter_slots{};
  // Slots from this index on keep an empty name and type Nil; parameters() cuts them off.
  std::size_t parameter_count = 0;
  // Arguments must already match the declared parameters in count and type;
  // the binding checks both before calling.
  ScriptValue (*invoke)(CellWorldNode& node, std::span<const ScriptValue> arguments) = nullptr;

  // The span points into this object, so it must not outlive the MethodInfo it was taken from;
  // rows of NODE_METHODS last for the whole program.
  [[nodiscard]] constexpr std::span<const ParameterInfo> parameters() const {
    return {parameter_slots.data(), parameter_count};
  }
};

namespace detail {

template <typename T>
constexpr ValueType value_type_of() {
  if constexpr (std::is_void_v<T>) {
    return ValueType::Nil;
  } else if constexpr (std::is_same_v<T, bool>) {
    return ValueType::Bool;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return ValueType::Int;
  } else if constexpr (std::is_same_v<T, Vec2f>) {
    return ValueType::Vector2;
  } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
    return ValueType::IntArray;
  } else if constexpr (std::is_same_v<T, ScriptDictionary>) {
    return ValueType::Dictionary;
  } else if constexpr (std::is_same_v<T, ScriptBytes>) {
    return ValueType::ByteArray;
  } else {
    static_assert(std::is_same_v<T, std::string>, "no script type for this value");
    return ValueType::String;
  }
}

// Left undefined on purpose of matching: only the two forms below are accepted, so a free function
// or a noexcept member function is a compile error.
template <typename Signature>
struct MemberTraits;

template <typename R, typename... Args>
struct MemberTraits<R (CellWorldNode::*)(Args...)> {
  using Result = R;
  using Node = CellWorldNode;
  static constexpr bool is_const = false;
  using Arguments = std::tuple<Args...>;
};

// Node is const here, so invoke calls the method through a const reference, just as its signature
// promises.
template <typename R, typename... Args>
struct MemberTraits<R (CellWorldNode::*)(Args...) const> {
  using Result = R;
  using Node = const CellWorldNode;
  static constexpr bool is_const = true;
  using Arguments = std::tuple<Args...>;
};

template <auto Method>
ScriptValue invoke(CellWorldNode& node, std::span<const ScriptValue> arguments) {
  using Traits = MemberTraits<decltype(Method)>;
  typename Traits::Node& target = node;
  return [&]<std::size_t... I>(std::index_sequence<I...>)->ScriptValue {
    auto call = [&] {
      return (target.*Method)(
          std::get<std::remove_cvref_t<std::tuple_element_t<I, typename Traits::Arguments>>>(
              arguments[I])...);
    };
    if constexpr (std::is_void_v<typename Traits::Result>) {
      call();
      return std::monostate{};
    } else {
      return call();
    }
  }
  (std::make_index_sequence<std::tuple_size_v<typename Traits::Arguments>>{});
}

template <auto Method, std::size_t N = 0>
constexpr MethodInfo describe(std::string_view name,
                              std::array<std::string_view, N> parameter_names = {}) {
  using Traits = MemberTraits<decltype(Method)>;
  using Arguments = typename Traits::Arguments;
  static_assert(std::tuple_size_v<Arguments> == N, "one name per parameter");
  static_assert(N <= MAX_PARAMETERS);
  MethodInfo info{name,           value_type_of<typename Traits::Result>(), Traits::is_const, {}, N,
                  &invoke<Method>};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((info.parameter_slots[I] =
          {parameter_names[I],
           value_type_of<std::remove_cvref_t<std::tuple_element_t<I, Arguments>>>()}),
     ...);
  }
  (std::make_index_sequence<N>{});
  return info;
}

}  // namespace detail

inline constexpr std::array<MethodInfo, 65> NODE_METHODS = {
    detail::describe<&CellWorldNode::tick>("tick"),
    detail::describe<&CellWorldNode::population>("population"),
    detail::describe<&CellWorldNode::species_count>("species_count"),
    detail::describe<&CellWorldNode::max_generation>("max_generation"),
    detail::describe<&CellWorldNode::pilot_alive>("pilot_alive"),
    detail::describe<&CellWorldNode::pilot_energy>("pilot_energy"),
    detail::describe<&CellWorldNode::pilot_generation>("pilot_generation"),
    detail::describe<&CellWorldNode::pilot_speed>("pilot_speed"),
    detail::describe<&CellWorldNode::resource_pool>("resource_pool"),
    detail::describe<&CellWorldNode::dominant_traits_summary>("dominant_traits_summary"),
    detail::describe<&CellWorldNode::speciation_event_count>("speciation_event_count"),
    detail::describe<&CellWorldNode::set_hazard, 1>("set_hazard", {"hazard"}),
    detail::describe<&CellWorldNode::hazard>("hazard"),
    detail::describe<&CellWorldNode::day>("day"),
    detail::describe<&CellWorldNode::hour>("hour"),
    detail::describe<&CellWorldNode::minute>("minute"),
    detail::describe<&CellWorldNode::second>("second"),
    detail::describe<&CellWorldNode::is_daytime>("is_daytime"),
    detail::describe<&CellWorldNode::set_auto_step, 1>("set_auto_step", {"on"}),
    detail::describe<&CellWorldNode::set_speed_multiplier, 1>("set_speed_multiplier",
                                                              {"multiplier"}),
    detail::describe<&CellWorldNode::auto_step>("auto_step"),
    detail::describe<&CellWorldNode::step_once>("step_once"),
    detail::describe<&CellWorldNode::selected_id>("selected_id"),
    detail::describe<&CellWorldNode::deselect>("deselect"),
    detail::describe<&CellWorldNode::follow_selected>("follow_selected"),
    detail::describe<&CellWorldNode::stop_following>("stop_following"),
    detail::describe<&CellWorldNode::followed_id>("followed_id"),
    detail::describe<&CellWorldNode::take_followed_death_id>("take_followed_death_id"),
    detail::describe<&CellWorldNode::followed_death_age>("followed_death_age"),
    detail::describe<&CellWorldNode::selected_species>("selected_species"),
    detail::describe<&CellWorldNode::selected_age_seconds>("selected_age_seconds"),
    detail::describe<&CellWorldNode::selected_energy>("selected_energy"),
    detail::describe<&CellWorldNode::selected_vision>("selected_vision"),
    detail::describe<&CellWorldNode::selected_hearing>("selected_hearing"),
    detail::describe<&CellWorldNode::selected_smell>("selected_smell"),
    detail::describe<&CellWorldNode::selected_organelles>("selected_organelles"),
    detail::describe<&CellWorldNode::selected_limbs>("selected_limbs"),
    detail::describe<&CellWorldNode::selected_mode>("selected_mode"),
    detail::describe<&CellWorldNode::selected_genes_json>("selected_genes_json"),
    detail::describe<&CellWorldNode::selected_ancestry_json>("selected_ancestry_json"),
    detail::describe<&CellWorldNode::speed_multiplier>("speed_multiplier"),
    detail::describe<&CellWorldNode::set_seed, 1>("set_seed", {"seed"}),
    detail::describe<&CellWorldNode::seed>("seed"),
    detail::describe<&CellWorldNode::set_founders, 1>("set_founders", {"founders"}),
    detail::describe<&CellWorldNode::founders>("founders"),
    detail::describe<&CellWorldNode::species_founded_total>("species_founded_total"),
    detail::describe<&CellWorldNode::select_cell, 1>("select_cell", {"id"}),
    detail::describe<&CellWorldNode::cell_ids>("cell_ids"),
    detail::describe<&CellWorldNode::cell_info, 1>("cell_info", {"id"}),
    detail::describe<&CellWorldNode::cell_at, 1>("cell_at", {"local_position"}),
    detail::describe<&CellWorldNode::world_to_local, 1>("world_to_local", {"world_position"}),
    detail::describe<&CellWorldNode::local_to_world, 1>("local_to_world", {"local_position"}),
    detail::describe<&CellWorldNode::pilot_id>("pilot_id"),
    detail::describe<&CellWorldNode::set_pilot_input, 1>("set_pilot_input", {"input"}),
    detail::describe<&CellWorldNode::pilot_input>("pilot_input"),
    detail::describe<&CellWorldNode::steer_pilot, 1>("steer_pilot", {"direction"}),
    detail::describe<&CellWorldNode::release_pilot>("release_pilot"),
    detail::describe<&CellWorldNode::new_world, 2>("new_world", {"seed", "founders"}),
    detail::describe<&CellWorldNode::set_view_size, 1>("set_view_size", {"size"}),
    detail::describe<&CellWorldNode::view_size>("view_size"),
    detail::describe<&CellWorldNode::save_state>("save_state"),
    detail::describe<&CellWorldNode::load_state, 1>("load_state", {"data"}),
    detail::describe<&CellWorldNode::start_recording>("start_recording"),
    detail::describe<&CellWorldNode::stop_recording>("stop_recording"),
    detail::describe<&CellWorldNode::play_replay, 1>("play_replay", {"data"}),
};

// The Inspector's hint of a property: a range "min,max" with the engine's
// optional extras after it, or an enumeration's names in value order.
enum class PropertyHint : std::uint8_t { None, Range, Enum };

// A property is a getter and a setter of the table.
struct PropertyInfo {
  std::string_view name;
  // The setter stands before the getter, and the rows below follow that order; a swapped pair
  // fails is_accessor_pair because a setter is not const.
  std::string_view setter;
  std::string_view getter;
  PropertyHint hint = PropertyHint::None;
  std::string_view hint_text;
};

inline constexpr std::array<PropertyInfo, 7> NODE_PROPERTIES = {{
    {"hazard", "set_hazard", "hazard", PropertyHint::Range, "-1000,1000,1,or_less,or_greater"},
    {"speed_multiplier", "set_speed_multiplier", "speed_multiplier", PropertyHint::Range, "1,500"},
    {"auto_step", "set_auto_step", "auto_step", PropertyHint::None, ""},
    {"seed", "set_seed", "seed", PropertyHint::None, ""},
    {"founders", "set_founders", "founders", PropertyHint::Range, "0,400"},
    {"pilot_input", "set_pilot_input", "pilot_input", PropertyHint::Enum, "Pointer,Script"},
    {"view_size", "set_view_size", "view_size", PropertyHint::None, "suffix:px"},
}};

// Integer constants of the class, grouped by the enumeration they belong to.
struct ConstantInfo {
  std::string_view enumeration;
  std::string_view name;
  std::int64_t value = 0;
};

// The values are cast from PilotInput, so they follow a renumbering by themselves, unlike the
// enumeration text in NODE_PROPERTIES.
inline constexpr std::array<ConstantInfo, 2> NODE_CONSTANTS = {{
    {"PilotInput", "POINTER", static_cast<std::int64_t>(PilotInput::Pointer)},
    {"PilotInput", "SCRIPT", static_cast<std::int64_t>(PilotInput::Script)},
}};

// The method's place in the table; the table's size for none. (An index, not a
// pointer: a sanitized build cannot compare pointers at compile time.)
[[nodiscard]] constexpr std::size_t method_index(std::string_view name) {
  // A linear search where the first match wins, so a duplicate name would hide the later row. The
  // result must be compared with NODE_METHODS.size() before it is used as an index, unless the
  // name is known to exist.
  for (std::size_t i = 0; i < NODE_METHODS.size(); ++i) {
    if (NODE_METHODS[i].name == name) return i;
  }
  return NODE_METHODS.size();
}

// The property's type: its getter's result.
[[nodiscard]] constexpr ValueType property_type(const PropertyInfo& property) {
  // Indexes without a check, so the getter must be in the table. The assertion below establishes
  // that for the rows of NODE_PROPERTIES, but not for a PropertyInfo built elsewhere.
  return NODE_METHODS[method_index(property.getter)].result;
}

namespace detail {

constexpr bool is_accessor_pair(const PropertyInfo& property) {
  const std::size_t getter_at = method_index(property.getter);
  const std::size_t setter_at = method_index(property.setter);
  // Has to come before the references below, since an unknown name yields an index one past the
  // last row.
  if (getter_at == NODE_METHODS.size() || setter_at == NODE_METHODS.size()) return false;
  const MethodInfo& getter = NODE_METHODS[getter_at];
  const MethodInfo& setter = NODE_METHODS[setter_at];
  // For "hazard" the getter is const, takes nothing and gives Int, while set_hazard takes one Int
  // and gives Nil, so the pair passes. select_cell could not serve as a setter, because it returns
  // a bool.
  return getter.is_const && getter.parameter_count == 0 && getter.result != ValueType::Nil &&
         setter.parameter_count == 1 && setter.parameter_slots[0].type == getter.result &&
         setter.result == ValueType::Nil;
}

}  // namespace detail

// The lambda runs during compilation, so a misspelt accessor name or a getter whose type no longer
// fits its setter stops the build instead of surfacing at registration.
static_assert(
    [] {
      for (const PropertyInfo& property : NODE_PROPERTIES) {
        if (!detail::is_accessor_pair(property)) return false;
      }
      return true;
    }(),
    "every property is a const getter and a setter of its type");

inline constexpr std::size_t MAX_SIGNAL_PARAMETERS = 2;

// Every parameter of a signal is an int.
struct SignalInfo {
  std::string_view name;
  std::array<std::string_view, MAX_SIGNAL_PARAMETERS> parameter_slots{};
  // Written by hand in each row, and it also sets the length of SignalCall::arguments(), so it
  // must equal the number of names given.
  std::size_t parameter_count = 0;

  [[nodiscard]] constexpr std::span<const std::string_view> parameters() const {
    return {parameter_slots.data(), parameter_count};
  }
};

// In the order of NodeEvent's alternatives.
inline constexpr std::array<SignalInfo, std::variant_size_v<NodeEvent>> NODE_SIGNALS = {{
    {"species_founded", {"species_id", "tick"}, 2},
    {"pilot_changed", {"previous_id", "current_id"}, 2},
    {"selection_changed", {"cell_id"}, 1},
    {"followed_cell_died", {"cell_id"}, 1},
    {"extinct", {"tick"}, 1},
    {"replay_finished", {"differing_tick"}, 1},
}};

// An event as its signal's name and int arguments; an absent id is -1.
struct SignalCall {
  // Must be set before arguments() is called, which reads the parameter count through it; a
  // default-constructed SignalCall holds null.
  const SignalInfo* signal = nullptr;
  std::array<std::int64_t, MAX_SIGNAL_PARAMETERS> argument_slots{};

  // The span points into this SignalCall, so keep the object alive while using it. For
  // selection_changed it covers one of the two slots, leaving out the unused zero.
  [[nodiscard]] std::span<const std::int64_t> arguments() const {
    return {argument_slots.data(), signal->parameter_count};
  }
};

// A new alternative of NodeEvent needs a row at the same position in NODE_SIGNALS. That array
// takes its size from the variant, so a row forgotten at the end still compiles and leaves an
// unnamed signal without parameters.
[[nodiscard]] SignalCall signal_call(const NodeEvent& event);

}  // namespace tavimor::node
