// The part of the engine's native extension interface that this library calls,
// declared by hand. Layouts and enum values are those reported by the engine
// itself (its interface dump) for Godot 4.6, on a 64-bit single-precision build;
// the static_asserts at the end pin every offset we rely on, so a change of
// compiler or target that would break the layout fails the build instead of
// corrupting engine memory.
//
// Naming: a function type `foo_fn` is the interface function whose lookup name,
// passed to the engine's get_proc_address, is exactly "foo".
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavimor::gdx {

// ---------------------------------------------------------------------------
// Scalars and opaque handles

using Bool = std::uint8_t;  // the engine's boolean is one byte everywhere, ptrcall included
using Int = std::int64_t;   // every script `int` crosses the interface as 64 bits
using Real = double;  // every script `float` crosses ptrcall as a double, whatever its metadata

using ObjectPtr = void*;
using ConstObjectPtr = const void*;
using TypePtr = void*;  // pointer to a value of a builtin type (String, Vector2, ...)
using ConstTypePtr = const void*;
using VariantPtr = void*;
using ConstVariantPtr = const void*;
using StringNamePtr = void*;
using ConstStringNamePtr = const void*;
using StringPtr = void*;
using ConstStringPtr = const void*;
using MethodBindPtr = const void*;
using LibraryPtr = void*;
using ClassInstancePtr = void*;  // our own per-object data, handed back by the engine

// ---------------------------------------------------------------------------
// Storage for builtin values that we own. Sizes are the engine's
// builtin_class_sizes for the float_64 configuration; the engine initialises
// and destroys them through its constructors and destructors, never by memset.

// A StringName is one pointer to interned data: two StringNames of the same text
// hold the same pointer, so comparing the eight bytes is a valid name test (the
// virtual lookup relies on it). One made with is_static = 1 from a literal is
// never destroyed.
struct alignas(8) StringNameStorage {
  std::uint8_t bytes[8];
};
struct alignas(8) StringStorage {
  std::uint8_t bytes[8];
};
// Every Packed*Array is the same 16 bytes: a pointer and a copy-on-write handle.
struct alignas(8) PackedArrayStorage {
  std::uint8_t bytes[16];
};
struct alignas(8) VariantStorage {
  std::uint8_t bytes[24];
};
// A Dictionary is one pointer to shared, reference-counted data.
struct alignas(8) DictionaryStorage {
  std::uint8_t bytes[8];
};

// Plain-data builtins: no constructor or destructor needed, passed by address.
struct Vector2 {
  float x, y;
};
struct Rect2 {
  Vector2 position, size;
};
struct Color {
  float r, g, b, a;
};
struct Rid {
  std::uint64_t id;
};  // 0 is the null RID
// Columns x, y and the origin.
struct Transform2D {
  Vector2 x, y, origin;
};
struct Vector3 {
  float x, y, z;
};
struct Aabb {
  Vector3 position, size;
};

// ---------------------------------------------------------------------------
// Enumerations (C enums on the engine side: int-sized)

enum class VariantType : std::int32_t {
  nil = 0,
  boolean = 1,
  integer = 2,
  real = 3,
  string = 4,
  vector2 = 5,
  rect2 = 7,
  aabb = 16,
  color = 20,
  string_name = 21,
  object = 24,
  dictionary = 27,
  packed_byte_array = 29,
  packed_int64_array = 31,
};

enum class InitializationLevel : std::int32_t {
  core = 0,
  servers = 1,
  scene = 2,
  editor = 3,
};

enum class CallErrorType : std::int32_t {
  ok = 0,
  invalid_method = 1,
  invalid_argument = 2,    // `argument` is the index, `expected` the VariantType wanted
  too_many_arguments = 3,  // `expected` is the declared count
  too_few_arguments = 4,   // `expected` is the declared count
  instance_is_null = 5,
  method_not_const = 6,
};

// GDExtensionClassMethodFlags, a bit field in ClassMethodInfo::method_flags.
inline constexpr std::uint32_t method_flag_normal = 1;
inline constexpr std::uint32_t method_flag_const = 4;

enum class ArgumentMetadata : std::int32_t {
  none = 0,
  int_is_int64 = 4,
};

// PropertyHint: a range given as "min,max[,extras]" in the hint string.
inline constexpr std::uint32_t property_hint_none = 0;
inline constexpr std::uint32_t property_hint_range = 1;
// An int chosen by name: the names, comma-separated, in value order.
inline constexpr std::uint32_t property_hint_enum = 2;

// Object::NOTIFICATION_POSTINITIALIZE. Objects made with classdb_construct_object2
// have not received it; the engine asks us (create_instance's flag) to send it.
inline constexpr std::int32_t notification_postinitialize = 0;

// ---------------------------------------------------------------------------
// Records passed to or received from the engine

struct CallError {
  CallErrorType error;
  std::int32_t argument;
  std::int32_t expected;
};

using InitializeCallback = void (*)(void* userdata, InitializationLevel level);
using DeinitializeCallback = void (*)(void* userdata, InitializationLevel level);

struct Initialization {
  InitializationLevel minimum_initialization_level;
  void* userdata;
  InitializeCallback initialize;
  DeinitializeCallback deinitialize;
};

using InterfaceFunctionPtr = void (*)();
using GetProcAddress = InterfaceFunctionPtr (*)(const char* function_name);

// The exported entry has this type (extern "C", name given as entry_symbol in
// the .gdextension file).
using EntryFunction = Bool (*)(GetProcAddress get_proc_address, LibraryPtr library,
                               Initialization* r_initialization);

struct PropertyInfo {
  VariantType type;
  StringNamePtr name;        // a StringName; for arguments the parameter name
  StringNamePtr class_name;  // a StringName; empty unless type is object
  std::uint32_t hint;        // property_hint_*
  StringPtr hint_string;     // a String; empty without a hint
  std::uint32_t usage;       // 6 (storage | editor) is the engine's default
};

// Virtual callbacks receive their arguments in ptrcall form (see engine_hashes.hpp).
using ClassCallVirtual = void (*)(ClassInstancePtr instance, const ConstTypePtr* args,
                                  TypePtr r_ret);

using ClassSet = Bool (*)(ClassInstancePtr, ConstStringNamePtr, ConstVariantPtr);
using ClassGet = Bool (*)(ClassInstancePtr, ConstStringNamePtr, VariantPtr);
using ClassGetPropertyList = const PropertyInfo* (*)(ClassInstancePtr, std::uint32_t* r_count);
using ClassFreePropertyList2 = void (*)(ClassInstancePtr, const PropertyInfo*, std::uint32_t count);
using ClassPropertyCanRevert = Bool (*)(ClassInstancePtr, ConstStringNamePtr);
using ClassPropertyGetRevert = Bool (*)(ClassInstancePtr, ConstStringNamePtr, VariantPtr);
using ClassValidateProperty = Bool (*)(ClassInstancePtr, PropertyInfo*);
using ClassNotification2 = void (*)(ClassInstancePtr, std::int32_t what, Bool reversed);
using ClassToString = void (*)(ClassInstancePtr, Bool* r_is_valid, StringPtr out);
using ClassReference = void (*)(ClassInstancePtr);
using ClassUnreference = void (*)(ClassInstancePtr);
using ClassCreateInstance2 = ObjectPtr (*)(void* class_userdata, Bool notify_postinitialize);
using ClassFreeInstance = void (*)(void* class_userdata, ClassInstancePtr instance);
using ClassRecreateInstance = ClassInstancePtr (*)(void* class_userdata, ObjectPtr object);
using ClassGetVirtual2 = ClassCallVirtual (*)(void* class_userdata, ConstStringNamePtr name,
                                              std::uint32_t hash);
using ClassGetVirtualCallData2 = void* (*)(void* class_userdata, ConstStringNamePtr name,
                                           std::uint32_t hash);
using ClassCallVirtualWithData = void (*)(ClassInstancePtr, ConstStringNamePtr name,
                                          void* call_data, const ConstTypePtr* args, TypePtr r_ret);

// GDExtensionClassCreationInfo4; the engine's ...Info5 (4.5 and later) is the same record.
struct ClassCreationInfo4 {
  Bool is_virtual;
  Bool is_abstract;
  Bool is_exposed;
  Bool is_runtime;  // true: the editor shows a placeholder and runs none of our callbacks
  ConstStringPtr icon_path;
  ClassSet set_func;
  ClassGet get_func;
  ClassGetPropertyList get_property_list_func;
  ClassFreePropertyList2 free_property_list_func;
  ClassPropertyCanRevert property_can_revert_func;
  ClassPropertyGetRevert property_get_revert_func;
  ClassValidateProperty validate_property_func;
  ClassNotification2 notification_func;
  ClassToString to_string_func;
  ClassReference reference_func;
  ClassUnreference unreference_func;
  ClassCreateInstance2 create_instance_func;  // mandatory
  ClassFreeInstance free_instance_func;       // mandatory
  ClassRecreateInstance recreate_instance_func;
  ClassGetVirtual2 get_virtual_func;
  ClassGetVirtualCallData2 get_virtual_call_data_func;   // null when get_virtual_func is used
  ClassCallVirtualWithData call_virtual_with_data_func;  // null when get_virtual_func is used
  void* class_userdata;
};
using ClassCreationInfo5 = ClassCreationInfo4;

// General path: arguments and result as Variants. r_return holds a Nil variant on entry.
using ClassMethodCall = void (*)(void* method_userdata, ClassInstancePtr instance,
                                 const ConstVariantPtr* args, Int argument_count,
                                 VariantPtr r_return, CallError* r_error);
// Typed fast path: each args[i] points at a value of the declared type
// (int64_t, uint8_t bool, String storage); r_ret points at an initialised
// value of the result type.
using ClassMethodPtrCall = void (*)(void* method_userdata, ClassInstancePtr instance,
                                    const ConstTypePtr* args, TypePtr r_ret);

struct ClassMethodInfo {
  StringNamePtr name;
  void* method_userdata;
  ClassMethodCall call_func;
  ClassMethodPtrCall ptrcall_func;
  std::uint32_t method_flags;
  Bool has_return_value;
  PropertyInfo* return_value_info;
  ArgumentMetadata return_value_metadata;
  std::uint32_t argument_count;
  PropertyInfo* arguments_info;
  ArgumentMetadata* arguments_metadata;
  std::uint32_t default_argument_count;
  VariantPtr* default_arguments;
};

// ---------------------------------------------------------------------------
// Builtin-type operations handed out by the engine

using VariantFromTypeConstructorFunc = void (*)(VariantPtr r_uninitialized_variant, TypePtr value);
using TypeFromVariantConstructorFunc = void (*)(TypePtr r_uninitialized_value, VariantPtr variant);
using PtrConstructor = void (*)(TypePtr r_uninitialized_value, const ConstTypePtr* args);
using PtrDestructor = void (*)(TypePtr value);
// For a static method (Color.from_hsv) base is null.
using PtrBuiltInMethod = void (*)(TypePtr base, const ConstTypePtr* args, TypePtr r_return,
                                  std::int32_t argument_count);

// ---------------------------------------------------------------------------
// Interface functions, looked up by name through GetProcAddress

// Loading and class registration
using classdb_register_extension_class5_fn = void (*)(LibraryPtr library,
                                                      ConstStringNamePtr class_name,
                                                      ConstStringNamePtr parent_class_name,
                                                      const ClassCreationInfo5* info);
using classdb_register_extension_class4_fn = void (*)(LibraryPtr library,
                                                      ConstStringNamePtr class_name,
                                                      ConstStringNamePtr parent_class_name,
                                                      const ClassCreationInfo4* info);
using classdb_register_extension_class_method_fn = void (*)(LibraryPtr library,
                                                            ConstStringNamePtr class_name,
                                                            const ClassMethodInfo* method_info);
using classdb_unregister_extension_class_fn = void (*)(LibraryPtr library,
                                                       ConstStringNamePtr class_name);
// The setter and getter are methods of the class registered before.
using classdb_register_extension_class_property_fn = void (*)(LibraryPtr library,
                                                              ConstStringNamePtr class_name,
                                                              const PropertyInfo* info,
                                                              ConstStringNamePtr setter,
                                                              ConstStringNamePtr getter);
using classdb_register_extension_class_integer_constant_fn =
    void (*)(LibraryPtr library, ConstStringNamePtr class_name, ConstStringNamePtr enum_name,
             ConstStringNamePtr constant_name, Int constant_value, Bool is_bitfield);
using classdb_register_extension_class_signal_fn = void (*)(LibraryPtr library,
                                                            ConstStringNamePtr class_name,
                                                            ConstStringNamePtr signal_name,
                                                            const PropertyInfo* argument_info,
                                                            Int argument_count);

// Objects
using classdb_construct_object2_fn =
    ObjectPtr (*)(ConstStringNamePtr class_name);  // needs POSTINITIALIZE afterwards
using object_set_instance_fn = void (*)(ObjectPtr object, ConstStringNamePtr class_name,
                                        ClassInstancePtr instance);
using object_destroy_fn = void (*)(ObjectPtr object);
// An object's id is never reused; looking it up answers null once the object is freed.
using object_get_instance_id_fn = std::uint64_t (*)(ConstObjectPtr object);
using object_get_instance_from_id_fn = ObjectPtr (*)(std::uint64_t instance_id);
using classdb_get_method_bind_fn = MethodBindPtr (*)(ConstStringNamePtr class_name,
                                                     ConstStringNamePtr method_name, Int hash);
using object_method_bind_ptrcall_fn = void (*)(MethodBindPtr method_bind, ObjectPtr instance,
                                               const ConstTypePtr* args, TypePtr r_ret);
// Also for vararg methods, which have no ptrcall form; r_uninitialized_ret is always made.
using object_method_bind_call_fn = void (*)(MethodBindPtr method_bind, ObjectPtr instance,
                                            const ConstVariantPtr* args, Int argument_count,
                                            VariantPtr r_uninitialized_ret, CallError* r_error);
using global_get_singleton_fn = ObjectPtr (*)(ConstStringNamePtr name);
using classdb_get_class_tag_fn = void* (*)(ConstStringNamePtr class_name);
using object_cast_to_fn = ObjectPtr (*)(ConstObjectPtr object,
                                        void* class_tag);  // null when not of that class
using ref_get_object_fn = ObjectPtr (*)(const void* ref);

// Strings
using string_name_new_with_latin1_chars_fn = void (*)(StringNamePtr r_uninitialized,
                                                      const char* text, Bool is_static);
// Returns 0 on success, nonzero when the bytes were not valid UTF-8 (the string is still made).
using string_new_with_utf8_chars_and_len2_fn = Int (*)(StringPtr r_uninitialized, const char* bytes,
                                                       Int size);
using string_to_utf8_chars_fn = Int (*)(ConstStringPtr string, char* r_text, Int max_write_length);

// Variants and builtin types
using get_variant_from_type_constructor_fn = VariantFromTypeConstructorFunc (*)(VariantType type);
using get_variant_to_type_constructor_fn = TypeFromVariantConstructorFunc (*)(VariantType type);
using variant_get_type_fn = VariantType (*)(ConstVariantPtr variant);
using variant_new_nil_fn = void (*)(VariantPtr r_uninitialized);
using variant_destroy_fn = void (*)(VariantPtr variant);
using variant_get_type_name_fn = void (*)(VariantType type, StringPtr r_uninitialized_name);
using variant_get_ptr_constructor_fn = PtrConstructor (*)(VariantType type,
                                                          std::int32_t constructor_index);
using variant_get_ptr_destructor_fn = PtrDestructor (*)(VariantType type);
using variant_get_ptr_builtin_method_fn = PtrBuiltInMethod (*)(VariantType type,
                                                               ConstStringNamePtr method, Int hash);

// Main-loop hooks (4.5 and later); any of the three may be null.
struct MainLoopCallbacks {
  void (*startup_func)();
  void (*shutdown_func)();
  void (*frame_func)();
};
using register_main_loop_callbacks_fn = void (*)(LibraryPtr library,
                                                 const MainLoopCallbacks* callbacks);

// Editor help (4.3 and later): class-reference XML, copied by the engine.
using editor_help_load_xml_from_utf8_chars_and_len_fn = void (*)(const char* data, Int size);

// Packed arrays: a writable pointer to element `index`, straight into the array.
using packed_byte_array_operator_index_fn = std::uint8_t* (*)(TypePtr self, Int index);
using packed_int64_array_operator_index_fn = std::int64_t* (*)(TypePtr self, Int index);
using packed_byte_array_operator_index_const_fn = const std::uint8_t* (*)(ConstTypePtr self,
                                                                          Int index);
// The value stored under `key`, a Nil variant added for a key not there yet.
using dictionary_operator_index_fn = VariantPtr (*)(TypePtr self, ConstVariantPtr key);

// Diagnostics: appears as "ERROR: <description>" followed by "   at: <function> (<file>:<line>)".
using print_error_fn = void (*)(const char* description, const char* function, const char* file,
                                std::int32_t line, Bool editor_notify);

// ---------------------------------------------------------------------------
// Layout checks (x86-64 and AArch64 LP64)

static_assert(sizeof(void*) == 8, "declarations are for 64-bit targets");
static_assert(sizeof(VariantType) == 4 && sizeof(InitializationLevel) == 4 &&
              sizeof(ArgumentMetadata) == 4);
static_assert(sizeof(Vector2) == 8 && sizeof(Rect2) == 16 && sizeof(Color) == 16 &&
              sizeof(Rid) == 8 && sizeof(Transform2D) == 24 && sizeof(Aabb) == 24);

static_assert(offsetof(Initialization, userdata) == 8);
static_assert(offsetof(Initialization, initialize) == 16);
static_assert(offsetof(Initialization, deinitialize) == 24);
static_assert(sizeof(Initialization) == 32);

static_assert(sizeof(CallError) == 12);

static_assert(offsetof(PropertyInfo, name) == 8);
static_assert(offsetof(PropertyInfo, class_name) == 16);
static_assert(offsetof(PropertyInfo, hint) == 24);
static_assert(offsetof(PropertyInfo, hint_string) == 32);
static_assert(offsetof(PropertyInfo, usage) == 40);
static_assert(sizeof(PropertyInfo) == 48);

static_assert(offsetof(ClassCreationInfo4, is_runtime) == 3);
static_assert(offsetof(ClassCreationInfo4, icon_path) == 8);
static_assert(offsetof(ClassCreationInfo4, create_instance_func) == 104);
static_assert(offsetof(ClassCreationInfo4, get_virtual_func) == 128);
static_assert(offsetof(ClassCreationInfo4, class_userdata) == 152);
static_assert(sizeof(ClassCreationInfo4) == 160);

static_assert(offsetof(ClassMethodInfo, method_flags) == 32);
static_assert(offsetof(ClassMethodInfo, has_return_value) == 36);
static_assert(offsetof(ClassMethodInfo, return_value_info) == 40);
static_assert(offsetof(ClassMethodInfo, return_value_metadata) == 48);
static_assert(offsetof(ClassMethodInfo, argument_count) == 52);
static_assert(offsetof(ClassMethodInfo, arguments_info) == 56);
static_assert(offsetof(ClassMethodInfo, arguments_metadata) == 64);
static_assert(offsetof(ClassMethodInfo, default_argument_count) == 72);
static_assert(offsetof(ClassMethodInfo, default_arguments) == 80);
static_assert(sizeof(ClassMethodInfo) == 88);

}  // namespace tavimor::gdx
