// Build step: checks the class reference against the node's method table and
// writes it out as a C++ source, so the help the editor shows cannot drift
// from what the library registers.
//
//   embed_class_reference IN.xml OUT.cpp
//
// Every method of the table must have a <method> entry with the same result,
// const qualifier and parameters, and a non-empty description; the reference
// may describe no method the table lacks. Any mismatch fails the build.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tavimor/node/node_methods.hpp"

namespace {

using tavimor::node::MethodInfo;
using tavimor::node::NODE_METHODS;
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

// The <method name="..."> entry of one method, up to its closing tag.
std::optional<std::string_view> method_entry(std::string_view xml, std::string_view name) {
  return between(xml, "<method name=\"" + std::string(name) + "\"", "</method>");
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
  std::size_t index = 0;
  for (const auto& parameter : method.parameters()) {
    const std::string wanted = "<param index=\"" + std::to_string(index) + "\" name=\"" +
                               std::string(parameter.name) + "\" type=\"" +
                               std::string(type_name(parameter.type)) + "\"";
    if (entry.find(wanted) == std::string_view::npos)
      problems.push_back("has parameter " + wanted + " />");
    ++index;
  }
  if (entry.find("<param index=\"" + std::to_string(index) + "\"") != std::string_view::npos) {
    problems.push_back("takes " + std::to_string(index) + " parameter(s)");
  }
  const auto description = between(entry, "<description>", "</description>");
  if (!description || blank(*description)) problems.emplace_back("needs a description");
  return problems;
}

std::vector<std::string> check(std::string_view xml) {
  std::vector<std::string> problems;
  if (xml.find(CLASS_OPENING) == std::string_view::npos) {
    problems.emplace_back("the reference must open with " + std::string(CLASS_OPENING));
  }
  std::set<std::string_view> table;
  for (const MethodInfo& method : NODE_METHODS) {
    table.insert(method.name);
    const auto entry = method_entry(xml, method.name);
    if (!entry) {
      problems.push_back(std::string(method.name) + ": no <method> entry");
      continue;
    }
    for (const std::string& problem : problems_of(method, *entry)) {
      problems.push_back(std::string(method.name) + ": " + problem);
    }
  }
  constexpr std::string_view METHOD_OPEN = "<method name=\"";
  for (std::size_t at = xml.find(METHOD_OPEN); at != std::string_view::npos;
       at = xml.find(METHOD_OPEN, at + 1)) {
    const std::size_t name_start = at + METHOD_OPEN.size();
    const std::string_view name = xml.substr(name_start, xml.find('"', name_start) - name_start);
    if (!table.contains(name)) problems.push_back(std::string(name) + ": not a method of the node");
  }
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
