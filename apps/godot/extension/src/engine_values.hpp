#pragma once
// Every conversion between engine values and the node's own values.

#include <optional>
#include <string>
#include <string_view>

#include "engine_binds.hpp"
#include "gdextension_abi.hpp"
#include "tavimor/node/engine_services.hpp"
#include "tavimor/node/node_methods.hpp"

namespace tavimor::extension {

[[nodiscard]] constexpr gdx::Vector2 to_engine(node::Vec2f v) { return {v.x, v.y}; }
[[nodiscard]] constexpr node::Vec2f from_engine(gdx::Vector2 v) { return {v.x, v.y}; }
[[nodiscard]] constexpr gdx::Color to_engine(node::Colour c) { return {c.r, c.g, c.b, c.a}; }
[[nodiscard]] constexpr node::Colour from_engine(gdx::Color c) { return {c.r, c.g, c.b, c.a}; }

// Typed path: each argument points at a value of its declared type.
[[nodiscard]] node::ScriptValue read_typed_argument(const EngineBinds& binds, node::ValueType type,
                                                    gdx::ConstTypePtr argument);
// r_ret holds a constructed value of the result type.
void write_typed_result(const EngineBinds& binds, const node::ScriptValue& result,
                        gdx::TypePtr r_ret);

// General path: the argument's type has been checked against the declared one
// and, for a number, is converted as the engine converts.
[[nodiscard]] node::ScriptValue read_variant_argument(const EngineBinds& binds,
                                                      node::ValueType type,
                                                      gdx::ConstVariantPtr argument);
// r_return holds a Nil variant.
void write_variant_result(const EngineBinds& binds, const node::ScriptValue& result,
                          gdx::VariantPtr r_return);

// Stores `value`, a value of the type `to_variant` takes, under the String
// `key` of an engine Dictionary.
void put_in_dictionary(const DictionaryBinds& binds, gdx::TypePtr dictionary, std::string_view key,
                       gdx::VariantFromTypeConstructorFunc to_variant, gdx::TypePtr value);

[[nodiscard]] std::string engine_type_name(gdx::VariantType type);

// The mouse events the node handles; every other event is none.
[[nodiscard]] std::optional<node::InputEvent> read_input_event(const EngineBinds& binds,
                                                               gdx::ObjectPtr event);

}  // namespace tavimor::extension
