#include "cell_world_class.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine_hashes.hpp"
#include "engine_values.hpp"
#include "godot_services.hpp"
#include "method_calls.hpp"
#include "node_guard.hpp"
#include "tavimor/node/cell_world_node.hpp"
#include "tavimor/node/node_methods.hpp"

namespace tavimor::extension {
namespace {

using gdx::ClassInstancePtr;
using gdx::ConstTypePtr;
using gdx::ConstVariantPtr;
using node::MethodInfo;
using node::ScriptValue;

// Property usage "default" (storage and editor), as the engine gives its own.
constexpr std::uint32_t DEFAULT_USAGE = 6;

// Everything bound to one engine object. Members are built in declaration order: services needs
// owner, and node needs services, so moving node above services would hand it an unbuilt object.
// Destruction runs the other way, so node goes while services still exists.
struct NodeInstance {
  NodeInstance(gdx::ObjectPtr owner_object, const EngineBinds& engine_binds)
      : owner(owner_object), binds(&engine_binds), services(owner, engine_binds), node(services) {}

  gdx::ObjectPtr owner;
  // Not owned: it points at the binds the CellWorldClass was given, which have to outlive every
  // instance.
  const EngineBinds* binds;
  GodotServices services;
  node::CellWorldNode node;
  // Kept per instance, so a call running on one node does not refuse calls on another.
  NodeAccess access;
};

// The cast holds because attach_instance hands the engine exactly a NodeInstance pointer, and the
// engine passes that same pointer back as self.
NodeInstance& instance_of(ClassInstancePtr self) { return *static_cast<NodeInstance*>(self); }

// Reports what stopped a call; true when it ran to its end.
template <typename Body>
bool run_at_boundary(std::string_view name, Body&& body) {
  // A body can stop by throwing or by returning a message of its own, such as REFUSED_OVERLAP;
  // both arrive here as one text, and nothing unwinds into the engine's C code.
  const std::optional<std::string> problem = stop_exceptions(body);
  if (problem) {
    // Kept in a named local so that the c_str() pointer below stays valid for the whole
    // report_error call.
    const ErrorReport report = error_report(name, *problem);
    report_error(report.line, report.function.c_str());
  }
  return !problem;
}

// Runs body while a scope object holds the wanted access. The scope ends on return or on a throw,
// so access never outlasts the body.
template <typename Body>
std::optional<std::string> with_access(NodeInstance& instance, Access access, Body&& body) {
  const AccessScope scope(instance.access, access);
  // Nothing has run yet when access is refused, so the node is unchanged; the caller gets the
  // reason as text.
  if (!scope.granted()) return std::string(REFUSED_OVERLAP);
  body();
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Signals

void emit_signal(const EngineBinds& binds, gdx::ObjectPtr owner, const node::SignalCall& call) {
  OwnedStringName name(call.signal->name);
  // Object.emit_signal takes a variable number of arguments, so it is called with variants: the
  // signal's name first, its integers after it. The extra slot in both arrays is for the name.
  std::array<gdx::VariantStorage, 1 + node::MAX_SIGNAL_PARAMETERS> arguments{};
  std::array<gdx::ConstVariantPtr, 1 + node::MAX_SIGNAL_PARAMETERS> pointers{};
  binds.signal_arguments.name_variant(&arguments[0], name.get());
  const auto values = call.arguments();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The variant constructor reads through a pointer, so each value needs a gdx::Int of its own
    // to point at.
    gdx::Int value = values[i];
    binds.signal_arguments.int_variant(&arguments[i + 1], &value);
  }
  // A signal with two integers gives count 3: slot 0 holds the name, slots 1 and 2 the values, and
  // any later slots stay unused.
  const std::size_t count = 1 + values.size();
  for (std::size_t i = 0; i < count; ++i) pointers[i] = &arguments[i];
  gdx::VariantStorage result{};
  gdx::CallError error{};
  engine().object_method_bind_call(binds.emit_signal, owner, pointers.data(),
                                   static_cast<gdx::Int>(count), &result, &error);
  // The result and the arguments are variants owned here. Only the first count slots were
  // constructed, so only those are destroyed.
  engine().variant_destroy(&result);
  for (std::size_t i = 0; i < count; ++i) engine().variant_destroy(&arguments[i]);
}

// The node's queued events as signals, sent with no access held so that a
// handler may call the node. A handler may free it too: the events left then
// go with it.
std::optional<std::string> emit_events(NodeInstance& instance) {
  // The binds, the owner and the id are copied out before the first signal, because a handler that
  // frees the node also deletes the instance through free_instance.
  const EngineBinds& binds = *instance.binds;
  const gdx::ObjectPtr owner = instance.owner;
  const std::uint64_t id = engine().object_get_instance_id(owner);
  // The id lookup tells whether the object still lives without touching its memory. It has to come
  // before each use of instance, which may have been deleted during the previous emit_signal.
  while (engine().object_get_instance_from_id(id) != nullptr) {
    std::optional<node::NodeEvent> event;
    // Access is held just long enough to take one event. With events A and B queued, a handler of
    // A that calls a non-const method starts a nested emit_events, which can send B; this loop
    // then finds the queue empty and ends.
    if (auto refused =
            with_access(instance, Access::exclusive, [&] { event = instance.node.take_event(); })) {
      return refused;
    }
    if (!event) break;
    emit_signal(binds, owner, node::signal_call(*event));
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Engine callbacks

void on_ready(NodeInstance& instance, const ConstTypePtr*) { instance.node.ready(); }

// Arguments arrive as addresses, one per parameter, so args[0] points at the frame time rather
// than holding it.
void on_process(NodeInstance& instance, const ConstTypePtr* args) {
  instance.node.process(*static_cast<const gdx::Real*>(args[0]));
}

void on_draw(NodeInstance& instance, const ConstTypePtr*) { instance.node.draw(); }

void on_unhandled_input(NodeInstance& instance, const ConstTypePtr* args) {
  // The argument is a reference holder, not the event object itself, so it has to be unwrapped; an
  // empty holder gives null and the input is dropped.
  const gdx::ObjectPtr event = engine().ref_get_object(args[0]);
  if (event == nullptr) return;
  // An event that read_input_event does not turn into a mouse value never reaches the node.
  if (const auto mouse = read_input_event(*instance.binds, event))
    instance.node.unhandled_input(*mouse);
}

// The engine's virtual callback signature has no userdata to tell one virtual from another, so the
// method and its body are template arguments and each virtual gets a function of its own.
template <const gdx::EngineMethod& Callback, void (*Body)(NodeInstance&, const ConstTypePtr*)>
void virtual_entry(ClassInstancePtr self, const ConstTypePtr* args, gdx::TypePtr) {
  NodeInstance& instance = instance_of(self);
  run_at_boundary(Callback.method, [&] {
    return with_access(instance, Access::exclusive, [&] { Body(instance, args); });
  });
  // A second boundary, entered after the first has released its access. The first one's outcome is
  // not consulted, so events queued before a failure still go out.
  run_at_boundary(Callback.method, [&] { return emit_events(instance); });
}

struct VirtualEntry {
  const gdx::EngineMethod& method;
  gdx::ClassCallVirtual callback;
};

// The position in this array is also the index into virtual_names_, which the constructor fills
// from it in the same order.
const std::array<VirtualEntry, 4> VIRTUALS{{
    {gdx::virtuals::node_ready, &virtual_entry<gdx::virtuals::node_ready, on_ready>},
    {gdx::virtuals::node_process, &virtual_entry<gdx::virtuals::node_process, on_process>},
    {gdx::virtuals::canvas_item_draw, &virtual_entry<gdx::virtuals::canvas_item_draw, on_draw>},
    {gdx::virtuals::node_unhandled_input,
     &virtual_entry<gdx::virtuals::node_unhandled_input, on_unhandled_input>},
}};

// ---------------------------------------------------------------------------
// Script methods: both paths convert and then run one body.

const MethodInfo& method_of(void* userdata) { return *static_cast<const MethodInfo*>(userdata); }

// Both call paths meet here with converted arguments. The result is assigned inside the access
// scope, so a refused or throwing call leaves the caller's result as it was.
std::optional<std::string> run_body(NodeInstance& instance, const MethodInfo& method,
                                    std::span<const ScriptValue> arguments, ScriptValue& result) {
  const Access access = method.is_const ? Access::shared : Access::exclusive;
  return with_access(instance, access, [&] { result = method.invoke(instance.node, arguments); });
}

void typed_call(void* userdata, ClassInstancePtr self, const ConstTypePtr* args,
                gdx::TypePtr r_ret) {
  const MethodInfo& method = method_of(userdata);
  run_at_boundary(method.name, [&]() -> std::optional<std::string> {
    const auto parameters = method.parameters();
    std::array<ScriptValue, node::MAX_PARAMETERS> arguments{};
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      arguments[i] = read_typed_argument(*instance_of(self).binds, parameters[i].type, args[i]);
    }
    ScriptValue result;
    if (auto refused =
            run_body(instance_of(self), method, {arguments.data(), parameters.size()}, result)) {
      return refused;
    }
    write_typed_result(*instance_of(self).binds, result, r_ret);
    return std::nullopt;
  });
  if (!method.is_const)
    run_at_boundary(method.name, [&] { return emit_events(instance_of(self)); });
}

void variant_call(void* userdata, ClassInstancePtr self, const ConstVariantPtr* args,
                  gdx::Int argument_count, gdx::VariantPtr r_return, gdx::CallError* r_error) {
  const MethodInfo& method = method_of(userdata);
  *r_error = CALL_RAN;
  const bool ran = run_at_boundary(method.name, [&]() -> std::optional<std::string> {
    std::vector<gdx::VariantType> types(static_cast<std::size_t>(argument_count));
    for (std::size_t i = 0; i < types.size(); ++i) types[i] = engine().variant_get_type(args[i]);
    if (auto rejection = check_arguments(method, types, &engine_type_name)) {
      *r_error = rejection->error;
      return std::move(rejection->problem);
    }
    std::array<ScriptValue, node::MAX_PARAMETERS> arguments{};
    for (std::size_t i = 0; i < types.size(); ++i) {
      arguments[i] =
          read_variant_argument(*instance_of(self).binds, method.parameters()[i].type, args[i]);
    }
    ScriptValue result;
    if (auto refused =
            run_body(instance_of(self), method, {arguments.data(), types.size()}, result)) {
      return refused;
    }
    write_variant_result(*instance_of(self).binds, result, r_return);
    return std::nullopt;
  });
  if (!ran && r_error->error == CALL_RAN.error)
    write_variant_result(*instance_of(self).binds, default_value(method.result), r_return);
  if (!method.is_const)
    run_at_boundary(method.name, [&] { return emit_events(instance_of(self)); });
}

// ---------------------------------------------------------------------------
// Class callbacks; class_userdata is the CellWorldClass.

CellWorldClass& class_of(void* class_userdata) {
  return *static_cast<CellWorldClass*>(class_userdata);
}

gdx::ObjectPtr create_instance(void* class_userdata, gdx::Bool notify_postinitialize) {
  return class_of(class_userdata).create_object(notify_postinitialize != 0);
}

// Frees only the node side that attach_instance allocated; the engine object is the engine's own
// to free.
void free_instance(void*, ClassInstancePtr instance) {
  delete static_cast<NodeInstance*>(instance);
}

// The engine object already exists here, so only a fresh NodeInstance is made for it, with no
// state carried over.
ClassInstancePtr recreate_instance(void* class_userdata, gdx::ObjectPtr object) {
  return class_of(class_userdata).attach_instance(object);
}

gdx::ClassCallVirtual get_virtual(void* class_userdata, gdx::ConstStringNamePtr name,
                                  std::uint32_t hash) {
  return class_of(class_userdata).virtual_callback(name, hash);
}

// There is no default label, so a compiler can warn when a new hint is left out; a value that
// matches no case ends as no hint.
std::uint32_t engine_hint(node::PropertyHint hint) {
  switch (hint) {
    case node::PropertyHint::Range:
      return gdx::property_hint_range;
    case node::PropertyHint::Enum:
      return gdx::property_hint_enum;
    case node::PropertyHint::None:
      break;
  }
  return gdx::property_hint_none;
}

// The returned record only points into the names and texts passed in, so these must stay alive
// until the engine has read it.
gdx::PropertyInfo property_info(gdx::VariantType type, gdx::StringNamePtr name,
                                OwnedStringName& no_name, OwnedString& hint_text,
                                std::uint32_t hint = gdx::property_hint_none) {
  return {type, name, no_name.get(), hint, hint_text.get(), DEFAULT_USAGE};
}

// The engine copies every name and record during the registration call.
class MethodRecord {
 public:
  // Builds the engine's description of one method. info_ points at result_ and into the vectors of
  // this same object, so the record has to stay in place and alive until the registration call
  // returns.
  explicit MethodRecord(const MethodInfo& method, OwnedString& empty_text)
      : name_(method.name), empty_text_(&empty_text) {
    for (const node::ParameterInfo& parameter : method.parameters()) {
      // Each name sits in its own heap allocation, so a growing vector does not move the object
      // whose get() pointer was already stored.
      parameter_names_.emplace_back(std::make_unique<OwnedStringName>(parameter.name));
      parameters_.push_back(property(parameter.type, parameter_names_.back()->get()));
      metadata_.push_back(metadata_of(parameter.type));
    }
    result_ = property(method.result, no_name_.get());
    info_.name = name_.get();
    // The engine's field is a plain void pointer, hence the const_cast; method_of puts the const
    // back. The engine keeps this pointer for later calls, so the method entry must outlive the
    // registration.
    info_.method_userdata = const_cast<MethodInfo*>(&method);
    info_.call_func = &variant_call;
    info_.ptrcall_func = &typed_call;
    info_.method_flags = gdx::method_flag_normal | (method.is_const ? gdx::method_flag_const : 0u);
    // A Nil result means the method returns nothing, and the return record is then null as well.
    info_.has_return_value = method.result == node::ValueType::Nil ? 0 : 1;
    info_.return_value_info = info_.has_return_value != 0 ? &result_ : nullptr;
    info_.return_value_metadata = metadata_of(method.result);
    info_.argument_count = static_cast<std::uint32_t>(parameters_.size());
    // Taken after the loop, since push_back may move the vector's storage.
    info_.arguments_info = parameters_.empty() ? nullptr : parameters_.data();
    info_.arguments_metadata = metadata_.empty() ? nullptr : metadata_.data();
  }

  [[nodiscard]] const gdx::ClassMethodInfo& info() const { return info_; }

 private:
  gdx::PropertyInfo property(node::ValueType type, gdx::StringNamePtr name) {
    return property_info(variant_type_of(type), name, no_name_, *empty_text_);
  }

  OwnedStringName name_;
  OwnedStringName no_name_{""};
  OwnedString* empty_text_;
  std::vector<std::unique_ptr<OwnedStringName>> parameter_names_;
  std::vector<gdx::PropertyInfo> parameters_;
  std::vector<gdx::ArgumentMetadata> metadata_;
  gdx::PropertyInfo result_{};
  gdx::ClassMethodInfo info_{};
};

}  // namespace

CellWorldClass::CellWorldClass(gdx::LibraryPtr library, const EngineBinds& binds)
    : library_(library), binds_(&binds) {
  // Filled before register_class, because virtual_callback indexes these names and the engine can
  // ask for virtuals once it knows the class.
  for (const VirtualEntry& entry : VIRTUALS) {
    virtual_names_.emplace_back(std::make_unique<OwnedStringName>(entry.method.method));
  }
  register_class();
  register_methods();
  // Properties name their setters and getters, so the methods have to be registered before them.
  register_properties();
  register_signals();
  register_constants();
}

// The engine holds `this` as class userdata, so the class is withdrawn while the members are still
// alive.
CellWorldClass::~CellWorldClass() {
  engine().classdb_unregister_extension_class(library_, class_name_.get());
}

void CellWorldClass::register_class() {
  gdx::ClassCreationInfo5 info{};
  info.is_virtual = 0;
  info.is_abstract = 0;
  info.is_exposed = 1;
  // A runtime class gets placeholder instances in the editor, so the node's own code does not run
  // there for an edited scene.
  info.is_runtime = 1;
  info.create_instance_func = &create_instance;
  info.free_instance_func = &free_instance;
  info.recreate_instance_func = &recreate_instance;
  info.get_virtual_func = &get_virtual;
  // The engine keeps this address, so the object must not move while the class is registered.
  info.class_userdata = this;
  engine().classdb_register_extension_class5(library_, class_name_.get(), parent_name_.get(),
                                             &info);
}

void CellWorldClass::register_methods() {
  // Shared by all the records, so it is declared outside the loop and outlives each of them.
  OwnedString empty_text("");
  for (const MethodInfo& method : node::NODE_METHODS) {
    const MethodRecord record(method, empty_text);
    engine().classdb_register_extension_class_method(library_, class_name_.get(), &record.info());
  }
}

void CellWorldClass::register_properties() {
  OwnedStringName no_name("");
  for (const node::PropertyInfo& property : node::NODE_PROPERTIES) {
    OwnedStringName name(property.name);
    OwnedStringName setter(property.setter);
    OwnedStringName getter(property.getter);
    OwnedString hint_text(property.hint_text);
    const gdx::PropertyInfo info =
        property_info(variant_type_of(node::property_type(property)), name.get(), no_name,
                      hint_text, engine_hint(property.hint));
    engine().classdb_register_extension_class_property(library_, class_name_.get(), &info,
                                                       setter.get(), getter.get());
  }
}

void CellWorldClass::register_signals() {
  OwnedStringName no_name("");
  OwnedString empty_text("");
  for (const node::SignalInfo& signal : node::NODE_SIGNALS) {
    OwnedStringName name(signal.name);
    std::vector<std::unique_ptr<OwnedStringName>> parameter_names;
    std::vector<gdx::PropertyInfo> parameters;
    for (const std::string_view parameter : signal.parameters()) {
      parameter_names.emplace_back(std::make_unique<OwnedStringName>(parameter));
      // Every signal parameter is declared an integer, which matches emit_signal, where values
      // become integer variants only.
      parameters.push_back(property_info(gdx::VariantType::integer, parameter_names.back()->get(),
                                         no_name, empty_text));
    }
    engine().classdb_register_extension_class_signal(library_, class_name_.get(), name.get(),
                                                     parameters.data(),
                                                     static_cast<gdx::Int>(parameters.size()));
  }
}

void CellWorldClass::register_constants() {
  for (const node::ConstantInfo& constant : node::NODE_CONSTANTS) {
    OwnedStringName enumeration(constant.enumeration);
    OwnedStringName name(constant.name);
    // The closing 0 says that the enumeration is not a bit field.
    engine().classdb_register_extension_class_integer_constant(
        library_, class_name_.get(), enumeration.get(), name.get(), constant.value, 0);
  }
}

gdx::ObjectPtr CellWorldClass::create_object(bool notify_postinitialize) {
  // The engine builds the plain parent object; attach_instance then makes it a CellWorldNode.
  const gdx::ObjectPtr object = engine().classdb_construct_object2(parent_name_.get());
  (void)attach_instance(object);
  if (notify_postinitialize) {
    // The construct call leaves this notification to its caller. It is sent after the instance is
    // attached, so that the object is complete when it arrives.
    const gdx::Int what = gdx::notification_postinitialize;
    const gdx::Bool reversed = 0;
    const gdx::ConstTypePtr args[] = {&what, &reversed};
    engine().object_method_bind_ptrcall(binds_->notification, object, args, nullptr);
  }
  return object;
}

gdx::ClassInstancePtr CellWorldClass::attach_instance(gdx::ObjectPtr object) {
  // Without exceptions: this runs inside the engine's create and recreate calls.
  auto* instance = new (std::nothrow) NodeInstance(object, *binds_);
  if (instance == nullptr) {
    report_error("CellWorldNode: no memory for a new node");
    return nullptr;
  }
  // From here the engine object carries the instance, and free_instance deletes it when the object
  // goes.
  engine().object_set_instance(object, class_name_.get(), instance);
  return instance;
}

gdx::ClassCallVirtual CellWorldClass::virtual_callback(gdx::ConstStringNamePtr name,
                                                       std::uint32_t hash) const {
  for (std::size_t i = 0; i < VIRTUALS.size(); ++i) {
    // Both must match: a known name with another hash means a different signature, and calling
    // through it would misread the arguments. With no match the engine gets null and treats the
    // virtual as not implemented.
    if (VIRTUALS[i].method.hash == hash && virtual_names_[i]->names(name))
      return VIRTUALS[i].callback;
  }
  return nullptr;
}

}  // namespace tavimor::extension
