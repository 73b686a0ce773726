#include "engine_interface.hpp"

#include <cstring>

namespace tavimor::extension {
namespace {

// Written only by load_engine_interface; other code sees it through engine() as const.
EngineInterface interface_table;

// Kept apart from the table because the engine hands these out per variant type, not by lookup
// name.
struct Destructors {
  gdx::PtrDestructor string_name = nullptr;
  gdx::PtrDestructor string = nullptr;
} destructors;

// The name reaches the engine as a bare char pointer, so the view must end in a null terminator,
// as the string literals passed below do. A view cut from a longer string would look up the wrong
// name.
template <typename Function>
void fetch(gdx::GetProcAddress get_proc_address, Function& slot, std::string_view name,
           std::vector<std::string_view>& missing) {
  slot = reinterpret_cast<Function>(get_proc_address(name.data()));
  if (slot == nullptr) missing.push_back(name);
}

}  // namespace

std::vector<std::string_view> load_engine_interface(gdx::GetProcAddress get_proc_address) {
  std::vector<std::string_view> missing;
  EngineInterface& e = interface_table;
  const auto get = [&](auto& slot, std::string_view name) {
    fetch(get_proc_address, slot, name, missing);
  };
  get(e.classdb_register_extension_class5, "classdb_register_extension_class5");
  get(e.classdb_register_extension_class_method, "classdb_register_extension_class_method");
  get(e.classdb_unregister_extension_class, "classdb_unregister_extension_class");
  get(e.classdb_register_extension_class_property, "classdb_register_extension_class_property");
  get(e.classdb_register_extension_class_signal, "classdb_register_extension_class_signal");
  get(e.classdb_register_extension_class_integer_constant,
      "classdb_register_extension_class_integer_constant");
  get(e.classdb_construct_object2, "classdb_construct_object2");
  get(e.object_set_instance, "object_set_instance");
  get(e.classdb_get_method_bind, "classdb_get_method_bind");
  get(e.object_method_bind_ptrcall, "object_method_bind_ptrcall");
  get(e.object_method_bind_call, "object_method_bind_call");
  get(e.object_get_instance_id, "object_get_instance_id");
  get(e.object_get_instance_from_id, "object_get_instance_from_id");
  get(e.global_get_singleton, "global_get_singleton");
  get(e.classdb_get_class_tag, "classdb_get_class_tag");
  get(e.object_cast_to, "object_cast_to");
  get(e.ref_get_object, "ref_get_object");
  get(e.string_name_new_with_latin1_chars, "string_name_new_with_latin1_chars");
  get(e.string_new_with_utf8_chars_and_len2, "string_new_with_utf8_chars_and_len2");
  get(e.string_to_utf8_chars, "string_to_utf8_chars");
  get(e.get_variant_from_type_constructor, "get_variant_from_type_constructor");
  get(e.get_variant_to_type_constructor, "get_variant_to_type_constructor");
  get(e.variant_get_type, "variant_get_type");
  get(e.variant_get_type_name, "variant_get_type_name");
  get(e.variant_get_ptr_constructor, "variant_get_ptr_constructor");
  get(e.variant_get_ptr_destructor, "variant_get_ptr_destructor");
  get(e.variant_get_ptr_builtin_method, "variant_get_ptr_builtin_method");
  get(e.variant_destroy, "variant_destroy");
  get(e.packed_byte_array_operator_index, "packed_byte_array_operator_index");
  get(e.packed_int64_array_operator_index, "packed_int64_array_operator_index");
  get(e.packed_byte_array_operator_index_const, "packed_byte_array_operator_index_const");
  get(e.dictionary_operator_index, "dictionary_operator_index");
  get(e.print_error, "print_error");
  if (e.variant_get_ptr_destructor != nullptr) {
    destructors.string_name = e.variant_get_ptr_destructor(gdx::VariantType::string_name);
    destructors.string = e.variant_get_ptr_destructor(gdx::VariantType::string);
    if (destructors.string_name == nullptr) missing.push_back("StringName destructor");
    if (destructors.string == nullptr) missing.push_back("String destructor");
  }
  return missing;
}

const EngineInterface& engine() { return interface_table; }

void report_error(const std::string& description, const char* function, const char* file,
                  int line) {
  // The last argument is editor_notify, left off here.
  engine().print_error(description.c_str(), function, file, line, 0);
}

OwnedStringName::OwnedStringName(std::string_view text) {
  // A string_view need not be null-terminated, but the engine reads up to a terminator, so the
  // text is copied first.
  const std::string terminated(text);
  // Passing 0 for is_static makes an ordinary counted name, which is why the destructor must run.
  engine().string_name_new_with_latin1_chars(&storage_, terminated.c_str(), 0);
}

OwnedStringName::~OwnedStringName() { destructors.string_name(&storage_); }

// Compares the interned pointer held in the eight bytes, not the characters, so no engine call is
// needed.
bool OwnedStringName::names(gdx::ConstStringNamePtr other) const {
  return std::memcmp(&storage_, other, sizeof storage_) == 0;
}

OwnedString::OwnedString(std::string_view utf8) { construct_string(&storage_, utf8); }

OwnedString::~OwnedString() { destroy_string(&storage_); }

void construct_string(gdx::StringPtr uninitialized, std::string_view utf8) {
  engine().string_new_with_utf8_chars_and_len2(uninitialized, utf8.data(),
                                               static_cast<gdx::Int>(utf8.size()));
}

void destroy_string(gdx::StringPtr string) { destructors.string(string); }

// Asks twice: with no buffer the engine only answers the byte length, then the second call fills a
// string of exactly that size. The length counts bytes, not characters, so "é" needs 2.
std::string utf8_of(gdx::ConstStringPtr string) {
  const gdx::Int length = engine().string_to_utf8_chars(string, nullptr, 0);
  std::string text(static_cast<std::size_t>(length), '\0');
  engine().string_to_utf8_chars(string, text.data(), length);
  return text;
}

}  // namespace tavimor::extension
