#pragma once
// The engine class CellWorldNode: registered at construction, unregistered at
// destruction, with the instance, virtual and method callbacks in between.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine_binds.hpp"
#include "engine_interface.hpp"
#include "gdextension_abi.hpp"

namespace tavimor::extension {

class CellWorldClass {
 public:
  // The binds must outlive the class.
  CellWorldClass(gdx::LibraryPtr library, const EngineBinds& binds);
  ~CellWorldClass();
  CellWorldClass(const CellWorldClass&) = delete;
  CellWorldClass& operator=(const CellWorldClass&) = delete;

  [[nodiscard]] gdx::ObjectPtr create_object(bool notify_postinitialize);
  [[nodiscard]] gdx::ClassInstancePtr attach_instance(gdx::ObjectPtr object);
  [[nodiscard]] gdx::ClassCallVirtual virtual_callback(gdx::ConstStringNamePtr name,
                                                       std::uint32_t hash) const;

 private:
  void register_class();
  void register_methods();
  void register_properties();
  void register_signals();
  void register_constants();

  gdx::LibraryPtr library_;
  const EngineBinds* binds_;
  OwnedStringName class_name_{"CellWorldNode"};
  OwnedStringName parent_name_{"Node2D"};
  std::vector<std::unique_ptr<OwnedStringName>> virtual_names_;  // in the order of the callbacks
};

}  // namespace tavimor::extension
