#include "engine_values.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine_interface.hpp"
#include "method_calls.hpp"

namespace tavimor::extension {
namespace {

using node::ScriptValue;
using node::ValueType;

// Calls a method that takes no arguments, hence the null argument array. Value must be exactly
// what ptrcall writes for the result: Int for an enum, the one-byte Bool for a bool, Vector2 for a
// vector. A narrower type would let the engine write past the local.
template <typename Value>
Value read_plain(gdx::MethodBindPtr method, gdx::ObjectPtr object) {
  Value value{};
  engine().object_method_bind_ptrcall(method, object, nullptr, &value);
  return value;
}

// For plain-data types only, since nothing destroys the engine value afterwards. The variant must
// already hold `type`. The cast is there because the constructor's signature takes a mutable
// pointer.
template <typename Value>
Value from_variant(gdx::VariantType type, gdx::ConstVariantPtr variant) {
  Value value{};
  engine().get_variant_to_type_constructor(type)(&value, const_cast<gdx::VariantPtr>(variant));
  return value;
}

// Taking the value by copy gives the constructor a mutable address to read from, even when the
// caller has only a const value or a temporary.
template <typename Value>
void to_variant(gdx::VariantType type, gdx::VariantPtr r_variant, Value value) {
  engine().get_variant_from_type_constructor(type)(r_variant, &value);
}

// The engine's to-type constructors read the stored value as the type asked
// for, so a number is read as the type it holds and converted after.
ScriptNumber read_number(gdx::ConstVariantPtr variant) {
  // A variant holding 2.5 is read as the double 2.5, and one holding true as a bool;
  // convert_number then turns either into the declared type. Whatever is neither boolean nor real
  // is read as an integer, so the type must have been checked before.
  switch (engine().variant_get_type(variant)) {
    case gdx::VariantType::boolean:
      return from_variant<gdx::Bool>(gdx::VariantType::boolean, variant) != 0;
    case gdx::VariantType::real:
      return from_variant<gdx::Real>(gdx::VariantType::real, variant);
    default:
      return from_variant<gdx::Int>(gdx::VariantType::integer, variant);
  }
}

// Into a Packed*Array the engine made; `first` is the engine's writable
// pointer to an element of that kind of array.
template <typename Element, typename First>
void fill_packed_array(const PackedArrayBinds& binds, gdx::TypePtr array,
                       const std::vector<Element>& values, First first) {
  const auto size = static_cast<gdx::Int>(values.size());
  const gdx::ConstTypePtr arguments[] = {&size};
  gdx::Int error = 0;
  binds.resize(array, arguments, &error, 1);
  if (values.empty()) return;
  std::copy(values.begin(), values.end(), first(array, 0));
}

void fill_int64_array(const PackedArrayBinds& binds, gdx::TypePtr array,
                      const std::vector<std::int64_t>& values) {
  fill_packed_array(binds, array, values, engine().packed_int64_array_operator_index);
}

void fill_byte_array(const PackedArrayBinds& binds, gdx::TypePtr array,
                     const node::ScriptBytes& values) {
  fill_packed_array(binds, array, values, engine().packed_byte_array_operator_index);
}

// A PackedByteArray's bytes, read without touching the array.
node::ScriptBytes bytes_of(const PackedArrayBinds& binds, gdx::ConstTypePtr array) {
  gdx::Int size = 0;
  binds.size(const_cast<gdx::TypePtr>(array), nullptr, &size, 0);
  if (size <= 0) return {};
  const std::uint8_t* first = engine().packed_byte_array_operator_index_const(array, 0);
  return {first, first + size};
}

// Into a Dictionary the engine made.
void fill_dictionary(const DictionaryBinds& binds, gdx::TypePtr dictionary,
                     const node::ScriptDictionary& fields) {
  // Not a structured binding: clang 14 cannot capture one.
  for (const auto& entry : fields) {
    const std::string_view key = entry.first;
    // Each value is first put in a mutable engine-side local, because put_in_dictionary takes its
    // address. The last branch takes every alternative that is neither an integer nor a vector,
    // and builds a String from it.
    std::visit(
        [&](const auto& value) {
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::int64_t>) {
            gdx::Int number = value;
            put_in_dictionary(binds, dictionary, key, binds.int_variant, &number);
          } else if constexpr (std::is_same_v<Value, node::Vec2f>) {
            gdx::Vector2 vector = to_engine(value);
            put_in_dictionary(binds, dictionary, key, binds.vector2_variant, &vector);
          } else {
            OwnedString text(value);
            put_in_dictionary(binds, dictionary, key, binds.string_variant, text.get());
          }
        },
        entry.second);
  }
}

// A value of ours made as an engine value of `type`, filled and then copied
// into the variant.
template <typename Storage, typename Binds, typename Fill>
void write_made_variant(const Binds& binds, gdx::VariantType type, gdx::VariantPtr r_return,
                        Fill&& fill) {
  // The engine constructs the value before fill touches it, and the variant constructor takes its
  // own hold on the contents. The local is therefore destroyed afterwards, or its reference would
  // leak.
  Storage value{};
  binds.make(&value, nullptr);
  fill(&value);
  engine().get_variant_from_type_constructor(type)(r_return, &value);
  binds.destroy(&value);
}

template <typename Element>
void write_packed_variant(const PackedArrayBinds& binds, gdx::VariantType type,
                          gdx::VariantPtr r_return, const std::vector<Element>& values,
                          Element* (*operator_index)(gdx::TypePtr, gdx::Int)) {
  write_made_variant<gdx::PackedArrayStorage>(binds, type, r_return, [&](gdx::TypePtr array) {
    fill_packed_array(binds, array, values, operator_index);
  });
}

}  // namespace

// The key becomes a String, then a variant, because the engine indexes a dictionary by variant.
// The String can go as soon as the variant is made, while the key variant must last until the
// lookup is done.
void put_in_dictionary(const DictionaryBinds& binds, gdx::TypePtr dictionary, std::string_view key,
                       gdx::VariantFromTypeConstructorFunc to_variant, gdx::TypePtr value) {
  gdx::StringStorage key_string{};
  construct_string(&key_string, key);
  gdx::VariantStorage key_variant{};
  binds.string_variant(&key_variant, &key_string);
  destroy_string(&key_string);
  gdx::VariantPtr slot = engine().dictionary_operator_index(dictionary, &key_variant);
  // The slot already holds a variant: Nil for a new key, the earlier value for a repeated one.
  // to_variant expects uninitialised memory, so the old content is destroyed first; a repeated key
  // thus ends up with the later value.
  engine().variant_destroy(slot);
  to_variant(slot, value);
  engine().variant_destroy(&key_variant);
}

ScriptValue read_typed_argument(const EngineBinds& binds, ValueType type,
                                gdx::ConstTypePtr argument) {
  switch (type) {
    case ValueType::Int:
      return *static_cast<const gdx::Int*>(argument);
    case ValueType::Bool:
      return *static_cast<const gdx::Bool*>(argument) != 0;
    case ValueType::String:
      return utf8_of(argument);
    case ValueType::Vector2:
      return from_engine(*static_cast<const gdx::Vector2*>(argument));
    case ValueType::ByteArray:
      return bytes_of(binds.byte_array, argument);
    case ValueType::IntArray:    // no method takes one
    case ValueType::Dictionary:  // no method takes one
    case ValueType::Nil:
      break;
  }
  return std::monostate{};
}

void write_typed_result(const EngineBinds& binds, const ScriptValue& result, gdx::TypePtr r_ret) {
  std::visit(
      [&](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::int64_t>) {
          *static_cast<gdx::Int*>(r_ret) = value;
        } else if constexpr (std::is_same_v<Value, bool>) {
          *static_cast<gdx::Bool*>(r_ret) = value ? 1 : 0;
        } else if constexpr (std::is_same_v<Value, std::string>) {
          destroy_string(r_ret);
          construct_string(r_ret, value);
        } else if constexpr (std::is_same_v<Value, node::Vec2f>) {
          *static_cast<gdx::Vector2*>(r_ret) = to_engine(value);
        } else if constexpr (std::is_same_v<Value, std::vector<std::int64_t>>) {
          fill_int64_array(binds.int64_array, r_ret, value);
        } else if constexpr (std::is_same_v<Value, node::ScriptDictionary>) {
          fill_dictionary(binds.dictionary, r_ret, value);
        } else if constexpr (std::is_same_v<Value, node::ScriptBytes>) {
          fill_byte_array(binds.byte_array, r_ret, value);
        }
      },
      result);
}

ScriptValue read_variant_argument(const EngineBinds& binds, ValueType type,
                                  gdx::ConstVariantPtr argument) {
  switch (type) {
    case ValueType::Int:
    case ValueType::Bool:
      return convert_number(type, read_number(argument));
    case ValueType::String: {
      gdx::StringStorage text{};
      engine().get_variant_to_type_constructor(gdx::VariantType::string)(
          &text, const_cast<gdx::VariantPtr>(argument));
      std::string utf8 = utf8_of(&text);
      destroy_string(&text);
      return utf8;
    }
    case ValueType::Vector2:
      return from_engine(from_variant<gdx::Vector2>(gdx::VariantType::vector2, argument));
    case ValueType::ByteArray: {
      gdx::PackedArrayStorage array{};
      engine().get_variant_to_type_constructor(gdx::VariantType::packed_byte_array)(
          &array, const_cast<gdx::VariantPtr>(argument));
      node::ScriptBytes bytes = bytes_of(binds.byte_array, &array);
      binds.byte_array.destroy(&array);
      return bytes;
    }
    case ValueType::IntArray:    // no method takes one
    case ValueType::Dictionary:  // no method takes one
    case ValueType::Nil:
      break;
  }
  return std::monostate{};
}

void write_variant_result(const EngineBinds& binds, const ScriptValue& result,
                          gdx::VariantPtr r_return) {
  std::visit(
      [&](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::int64_t>) {
          to_variant<gdx::Int>(gdx::VariantType::integer, r_return, value);
        } else if constexpr (std::is_same_v<Value, bool>) {
          to_variant<gdx::Bool>(gdx::VariantType::boolean, r_return, value ? 1 : 0);
        } else if constexpr (std::is_same_v<Value, std::string>) {
          OwnedString text(value);
          engine().get_variant_from_type_constructor(gdx::VariantType::string)(r_return,
                                                                               text.get());
        } else if constexpr (std::is_same_v<Value, node::Vec2f>) {
          to_variant<gdx::Vector2>(gdx::VariantType::vector2, r_return, to_engine(value));
        } else if constexpr (std::is_same_v<Value, std::vector<std::int64_t>>) {
          write_packed_variant(binds.int64_array, gdx::VariantType::packed_int64_array, r_return,
                               value, engine().packed_int64_array_operator_index);
        } else if constexpr (std::is_same_v<Value, std::vector<std::uint8_t>>) {
          write_packed_variant(binds.byte_array, gdx::VariantType::packed_byte_array, r_return,
                               value, engine().packed_byte_array_operator_index);
        } else if constexpr (std::is_same_v<Value, node::ScriptDictionary>) {
          write_made_variant<gdx::DictionaryStorage>(binds.dictionary, gdx::VariantType::dictionary,
                                                     r_return, [&](gdx::TypePtr dictionary) {
                                                       fill_dictionary(binds.dictionary, dictionary,
                                                                       value);
                                                     });
        } else if constexpr (std::is_same_v<Value, node::ScriptBytes>) {
          write_made_variant<gdx::PackedArrayStorage>(
              binds.byte_array, gdx::VariantType::packed_byte_array, r_return,
              [&](gdx::TypePtr array) { fill_byte_array(binds.byte_array, array, value); });
        }
      },
      result);
}

std::string engine_type_name(gdx::VariantType type) {
  gdx::StringStorage name{};
  // The engine constructs the name into raw storage, which makes us its owner.
  engine().variant_get_type_name(type, &name);
  std::string utf8 = utf8_of(&name);
  destroy_string(&name);
  return utf8;
}

std::optional<node::InputEvent> read_input_event(const EngineBinds& binds, gdx::ObjectPtr event) {
  // A ptrcall checks no class, so every read waits for its class test.
  const auto position = [&] {
    return from_engine(read_plain<gdx::Vector2>(binds.mouse_get_position, event));
  };
  // Motion and button are separate classes that share InputEventMouse, where get_position is
  // declared, so either cast succeeding makes the position read valid. The button-only methods
  // wait for the second test.
  if (engine().object_cast_to(event, binds.mouse_motion_tag) != nullptr) {
    return node::MouseMotion{position()};
  }
  if (engine().object_cast_to(event, binds.mouse_button_tag) == nullptr) return std::nullopt;
  // The button index is passed on as the engine's own number, for example 4 for wheel up. Releases
  // come through as well, with the pressed flag false.
  return node::MouseButton{read_plain<gdx::Int>(binds.get_button_index, event),
                           read_plain<gdx::Bool>(binds.is_pressed, event) != 0,
                           read_plain<gdx::Bool>(binds.is_double_click, event) != 0, position()};
}

}  // namespace tavimor::extension
