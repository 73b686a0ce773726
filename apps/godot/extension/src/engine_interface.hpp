#pragma once
// The engine's interface functions this library calls, looked up once when the
// engine opens the library, and the few engine values that we own.

#include <string>
#include <string_view>
#include <vector>

#include "gdextension_abi.hpp"

namespace tavimor::extension {

struct EngineInterface {
  gdx::classdb_register_extension_class5_fn classdb_register_extension_class5 = nullptr;
  gdx::classdb_register_extension_class_method_fn classdb_register_extension_class_method = nullptr;
  gdx::classdb_unregister_extension_class_fn classdb_unregister_extension_class = nullptr;
  gdx::classdb_register_extension_class_property_fn classdb_register_extension_class_property =
      nullptr;
  gdx::classdb_register_extension_class_signal_fn classdb_register_extension_class_signal = nullptr;
  gdx::classdb_register_extension_class_integer_constant_fn
      classdb_register_extension_class_integer_constant = nullptr;
  gdx::classdb_construct_object2_fn classdb_construct_object2 = nullptr;
  gdx::object_set_instance_fn object_set_instance = nullptr;
  gdx::classdb_get_method_bind_fn classdb_get_method_bind = nullptr;
  gdx::object_method_bind_ptrcall_fn object_method_bind_ptrcall = nullptr;
  gdx::object_method_bind_call_fn object_method_bind_call = nullptr;
  gdx::object_get_instance_id_fn object_get_instance_id = nullptr;
  gdx::object_get_instance_from_id_fn object_get_instance_from_id = nullptr;
  gdx::global_get_singleton_fn global_get_singleton = nullptr;
  gdx::classdb_get_class_tag_fn classdb_get_class_tag = nullptr;
  gdx::object_cast_to_fn object_cast_to = nullptr;
  gdx::ref_get_object_fn ref_get_object = nullptr;
  gdx::string_name_new_with_latin1_chars_fn string_name_new_with_latin1_chars = nullptr;
  gdx::string_new_with_utf8_chars_and_len2_fn string_new_with_utf8_chars_and_len2 = nullptr;
  gdx::string_to_utf8_chars_fn string_to_utf8_chars = nullptr;
  gdx::get_variant_from_type_constructor_fn get_variant_from_type_constructor = nullptr;
  gdx::get_variant_to_type_constructor_fn get_variant_to_type_constructor = nullptr;
  gdx::variant_get_type_fn variant_get_type = nullptr;
  gdx::variant_get_type_name_fn variant_get_type_name = nullptr;
  gdx::variant_get_ptr_constructor_fn variant_get_ptr_constructor = nullptr;
  gdx::variant_get_ptr_destructor_fn variant_get_ptr_destructor = nullptr;
  gdx::variant_get_ptr_builtin_method_fn variant_get_ptr_builtin_method = nullptr;
  gdx::variant_destroy_fn variant_destroy = nullptr;
  gdx::packed_byte_array_operator_index_fn packed_byte_array_operator_index = nullptr;
  gdx::packed_int64_array_operator_index_fn packed_int64_array_operator_index = nullptr;
  gdx::packed_byte_array_operator_index_const_fn packed_byte_array_operator_index_const = nullptr;
  gdx::dictionary_operator_index_fn dictionary_operator_index = nullptr;
  gdx::print_error_fn print_error = nullptr;
};

// Fills the interface; answers the names of the functions the engine lacks.
std::vector<std::string_view> load_engine_interface(gdx::GetProcAddress get_proc_address);
const EngineInterface& engine();

// One line on the engine's error output; `function` is shown on the line after it.
// The builtins name the caller's file and line (clang 14, which the lint runs,
// has no std::source_location).
void report_error(const std::string& description, const char* function = "tavimor",
                  const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Engine values that we create and therefore destroy; the engine copies what
// it keeps, so each lives only as long as its owner here.
class OwnedStringName {
 public:
  explicit OwnedStringName(std::string_view text);
  ~OwnedStringName();
  OwnedStringName(const OwnedStringName&) = delete;
  OwnedStringName& operator=(const OwnedStringName&) = delete;

  [[nodiscard]] gdx::StringNamePtr get() { return &storage_; }
  [[nodiscard]] gdx::ConstStringNamePtr get() const { return &storage_; }
  // Names are interned: equal text, equal pointer inside.
  [[nodiscard]] bool names(gdx::ConstStringNamePtr other) const;

 private:
  gdx::StringNameStorage storage_{};
};

class OwnedString {
 public:
  explicit OwnedString(std::string_view utf8);
  ~OwnedString();
  OwnedString(const OwnedString&) = delete;
  OwnedString& operator=(const OwnedString&) = delete;

  [[nodiscard]] gdx::StringPtr get() { return &storage_; }

 private:
  gdx::StringStorage storage_{};
};

// Builds an engine String in place from UTF-8 bytes, copied exactly.
void construct_string(gdx::StringPtr uninitialized, std::string_view utf8);
void destroy_string(gdx::StringPtr string);
[[nodiscard]] std::string utf8_of(gdx::ConstStringPtr string);

}  // namespace tavimor::extension
