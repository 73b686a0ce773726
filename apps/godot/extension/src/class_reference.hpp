#pragma once
// CellWorldNode's page of the editor's help, in the engine's class-reference
// XML; compiled in from doc_classes/CellWorldNode.xml at build time.

#include <string_view>

namespace tavimor::extension {
extern const std::string_view CLASS_REFERENCE_XML;
}  // namespace tavimor::extension
