// Build step: checks the class reference against the node's tables of
// methods, properties and signals and writes it out as a C++ source, so the
// help the editor shows cannot drift from what the library registers.
//
//   embed_class_reference IN.xml OUT.cpp
//
// Every method of the table must have a <method> entry with the same result,
// const qualifier and parameters, every property a <member> entry with its
// type, setter and getter, every signal a <signal> entry with its parameters,
// every constant a <constant> entry with its value and enumeration,
// each with a non-empty description; the reference may describe nothing the
// tables lack. Any mismatch fails the build.

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tavimor/node/node_methods.hpp"

namespace {

using tavimor::node::ConstantInfo;
using tavimor::node::MethodInfo;
using tavimor::node::NODE_CONSTANTS;
using tavimor::node::NODE_METHODS;
using tavimor::node::NODE_PROPERTIES;
using tavimor::node::NODE_SIGNALS;
using tavimor::node::PropertyInfo;
using tavimor::node::SignalInfo;
using tavimor::node::ValueType;

constexpr std::string_view CLASS_OPENING = "<class name=\"CellWorldNode\" inherits=\"Node2D\"";

std::string_view type_name(ValueType type) {
  switch (type) {
    case ValueType::Nil:
      return "void";
    case ValueType::Int:
      return "int";
    case ValueType::Bool:
      return "bool";
    case ValueType::String:
      return "String";
    case ValueType::Vector2:
      return "Vector2";
    case ValueType::IntArray:
      return "PackedInt64Array";
    case ValueType::Dictionary:
      return "Dictionary";
    case ValueType::ByteArray:
      return "PackedByteArray";
  }
  return "?";
}

// The text between `open` and `close` after `from`, or nothing.
std::optional<std::string_view> between(std::string_view text, std::string_view open,
                                        std::string_view close, std::size_t from = 0) {
  const std::size_t start = text.find(open, from);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t body = start + open.size();
  const std::size_t end = text.find(close, body);
  if (end == std::string_view::npos) return std::nullopt;
  return text.substr(body, end - body);
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The <tag name="..."> entry of one member of the class, up to its closing tag.
std::optional<std::string_view> entry_of(std::string_view xml, std::string_view tag,
                                         std::string_view name) {
  std::string opening = "<";
  opening.append(tag).append(" name=\"").append(name).append("\"");
  std::string closing = "</";
  closing.append(tag).append(">");
  return between(xml, opening, closing);
}

std::string parameter_line(std::size_t index, std::string_view name, ValueType type) {
  return "<param index=\"" + std::to_string(index) + "\" name=\"" + std::string(name) +
         "\" type=\"" + std::string(type_name(type)) + "\"";
}

// Each parameter in its place and none beyond them.
void check_parameters(std::string_view entry, std::span<const std::string_view> names,
                      std::span<const ValueType> types, std::vector<std::string>& problems) {
  for (std::size_t index = 0; index < names.size(); ++index) {
    const std::string wanted = parameter_line(index, names[index], types[index]);
    if (entry.find(wanted) == std::string_view::npos)
      problems.push_back("has parameter " + wanted + " />");
  }
  if (entry.find("<param index=\"" + std::to_string(names.size()) + "\"") !=
      std::string_view::npos) {
    problems.push_back("takes " + std::to_string(names.size()) + " parameter(s)");
  }
}

void check_description(std::string_view entry, std::vector<std::string>& problems) {
  const auto description = between(entry, "<description>", "</description>");
  if (!description || blank(*description)) problems.emplace_back("needs a description");
}

std::vector<std::string> problems_of(const MethodInfo& method, std::string_view entry) {
  std::vector<std::string> problems;
  const bool says_const =
      entry.substr(0, entry.find('>')).find("qualifiers=\"const\"") != std::string_view::npos;
  if (says_const != method.is_const)
    problems.emplace_back(method.is_const ? "is const" : "is not const");
  const std::string wanted_return =
      "<return type=\"" + std::string(type_name(method.result)) + "\"";
  if (entry.find(wanted_return) == std::string_view::npos) {
    problems.push_back("returns " + std::string(type_name(method.result)));
  }
  std::vector<std::string_view> names;
  std::vector<ValueType> types;
  for (const auto& parameter : method.parameters()) {
    names.push_back(parameter.name);
    types.push_back(parameter.type);
  }
  check_parameters(entry, names, types, problems);
  check_description(entry, problems);
  return problems;
}

// A <member> holds its description as its text.
std::vector<std::string> problems_of(const PropertyInfo& property, std::string_view entry) {
  std::vector<std::string> problems;
  const std::size_t tag_end = entry.find('>');
  const std::string wanted =
      "type=\"" + std::string(type_name(tavimor::node::property_type(property))) + "\" setter=\"" +
      std::string(property.setter) + "\" getter=\"" + std::string(property.getter) + "\"";
  if (entry.substr(0, tag_end).find(wanted) == std::string_view::npos)
    problems.push_back("needs " + wanted);
  if (tag_end == std::string_view::npos || blank(entry.substr(tag_end + 1)))
    problems.emplace_back("needs a description");
  return problems;
}

std::vector<std::string> problems_of(const SignalInfo& signal, std::string_view entry) {
  std::vector<std::string> problems;
  const std::vector<ValueType> types(signal.parameters().size(), ValueType::Int);
  check_parameters(entry, signal.parameters(), types, problems);
  check_description(entry, problems);
  return problems;
}

// A <constant> holds its description as its text.
std::vector<std::string> problems_of(const ConstantInfo& constant, std::string_view entry) {
  std::vector<std::string> problems;
  const std::size_t tag_end = entry.find('>');
  const std::string wanted = "value=\"" + std::to_string(constant.value) + "\" enum=\"" +
                             std::string(constant.enumeration) + "\"";
  if (entry.substr(0, tag_end).find(wanted) == std::string_view::npos)
    problems.push_back("needs " + wanted);
  if (tag_end == std::string_view::npos || blank(entry.substr(tag_end + 1)))
    problems.emplace_back("needs a description");
  return problems;
}

// Each row of a table has its entry, and each entry of this tag its row.
template <typename Row, std::size_t N>
void check_table(std::string_view xml, std::string_view tag, std::string_view what,
                 const std::array<Row, N>& rows, std::vector<std::string>& problems) {
  std::set<std::string_view> table;
  for (const Row& row : rows) {
    table.insert(row.name);
    const auto entry = entry_of(xml, tag, row.name);
    if (!entry) {
      problems.push_back(std::string(row.name) + ": no <" + std::string(tag) + "> entry");
      continue;
    }
    for (const std::string& problem : problems_of(row, *entry)) {
      problems.push_back(std::string(row.name) + ": " + problem);
    }
  }
  const std::string open = "<" + std::string(tag) + " name=\"";
  for (std::size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const std::size_t name_start = at + open.size();
    const std::string_view name = xml.substr(name_start, xml.find('"', name_start) - name_start);
    if (!table.contains(name))
      problems.push_back(std::string(name) + ": not a " + std::string(what) + " of the node");
  }
}

std::vector<std::string> check(std::string_view xml) {
  std::vector<std::string> problems;
  if (xml.find(CLASS_OPENING) == std::string_view::npos) {
    problems.emplace_back("the reference must open with " + std::string(CLASS_OPENING));
  }
  check_table(xml, "method", "method", NODE_METHODS, problems);
  check_table(xml, "member", "property", NODE_PROPERTIES, problems);
  check_table(xml, "signal", "signal", NODE_SIGNALS, problems);
  check_table(xml, "constant", "constant", NODE_CONSTANTS, problems);
  return problems;
}

// A raw string delimiter that the text does not contain.
std::string delimiter_for(std::string_view text) {
  std::string delimiter = "xml";
  while (text.find(")" + delimiter + "\"") != std::string_view::npos) delimiter += "_";
  return delimiter;
}

std::string embedded(std::string_view xml) {
  const std::string d = delimiter_for(xml);
  std::ostringstream out;
  out << "// Written by embed_class_reference from CellWorldNode.xml; edit that file.\n"
         "#include \"class_reference.hpp\"\n\n"
         "namespace tavimor::extension {\n"
         "const std::string_view CLASS_REFERENCE_XML = R\""
      << d << "(" << xml << ")" << d << "\";\n}  // namespace tavimor::extension\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_class_reference IN.xml OUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot read\n";
    return 1;
  }
  const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<std::string> problems = check(xml);
  for (const std::string& problem : problems) std::cerr << argv[1] << ": " << problem << "\n";
  if (!problems.empty()) return 1;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << embedded(xml);
  return out.good() ? EXIT_SUCCESS : EXIT_FAILURE;
}
