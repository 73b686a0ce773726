@tool
extends EditorPlugin
# Checks, inside a running editor, what a developer meets there: the icon and
# help page of CellWorldNode and a hot reload of its library under an open scene,
# none of it with the notice of a first open; or, on a project's first open,
# that notice saying when the help page appears.
# Arguments after "--": --class-reference=XML --fresh-library=SO, or --first-open.
# Prints one "editor check failed: ..." line per failure and a final
# "editor checks: N failed" line, then quits the editor.

const EXTENSION := "res://addons/tavimor/tavimor.gdextension"
const ICON := "res://addons/tavimor/icons/CellWorldNode.svg"
const ICON_SIZE := Vector2(16, 16)
const LIBRARY := "res://addons/tavimor/bin/libtavimor.linux.debug.x86_64.so"
const METHOD_COUNT := 65
const SETTLE_FRAMES := 30
# A help page holds a description's words up to its first markup tag; this
# many of them are enough to tell the descriptions apart.
const DESCRIPTION_PREFIX := 40

var failures := 0


func _enter_tree() -> void:
	_run.call_deferred()


func _run() -> void:
	await _frames(SETTLE_FRAMES)
	var arguments := _arguments()
	if arguments.has("first-open"):
		await _check_first_open_notice()
	else:
		_check_icon()
		await _check_help_page(arguments.get("class-reference", ""))
		await _check_hot_reload(arguments.get("fresh-library", ""))
		_expect(not _toasts().contains("CellWorldNode"), "an editor with the help page shows the first open's notice: " + _toasts())
	print("editor checks: %d failed" % failures)
	get_tree().quit(1 if failures else 0)


func _expect(condition: bool, what: String) -> void:
	if not condition:
		failures += 1
		print("editor check failed: " + what)


func _frames(count: int) -> void:
	for i in count:
		await get_tree().process_frame


func _arguments() -> Dictionary:
	var found := {}
	for argument in OS.get_cmdline_user_args():
		var pair := argument.trim_prefix("--").split("=", true, 1)
		found[pair[0]] = pair[1] if pair.size() == 2 else ""
	return found


# The text of the editor's toasts now showing.
func _toasts() -> String:
	var text := ""
	for label in EditorInterface.get_editor_toaster().find_children("*", "Label", true, false):
		text += (label as Label).text + "\n"
	return text


# The help cannot be loaded in the session whose scan loaded the library; the
# editor then tells when it appears, once the scan is over.
func _check_first_open_notice() -> void:
	while EditorInterface.get_resource_filesystem().is_scanning():
		await get_tree().process_frame
	await _frames(SETTLE_FRAMES)
	var toasts := _toasts()
	print("editor check: the toasts read: " + toasts.strip_edges())
	_expect(toasts.contains("CellWorldNode") and toasts.contains("restarts"),
			"the first open shows no notice of when CellWorldNode's help appears")


# From the reference XML: "methods", method name -> the plain start of its
# description, and "members", property name -> [the plain start of its
# description, setter, getter].
func _described(xml_path: String) -> Dictionary:
	var methods := {}
	var members := {}
	var parser := XMLParser.new()
	if parser.open(xml_path) != OK:
		return {"methods": methods, "members": members}
	var method := ""
	var member := ""
	var in_description := false
	while parser.read() == OK:
		match parser.get_node_type():
			XMLParser.NODE_ELEMENT:
				member = ""
				if parser.get_node_name() == "method":
					method = parser.get_named_attribute_value_safe("name")
				elif parser.get_node_name() == "member":
					member = parser.get_named_attribute_value_safe("name")
					members[member] = ["", parser.get_named_attribute_value_safe("setter"),
						parser.get_named_attribute_value_safe("getter")]
				in_description = parser.get_node_name() == "description" and method != ""
			XMLParser.NODE_TEXT:
				var text := parser.get_node_data().strip_edges().get_slice("[", 0).strip_edges().left(DESCRIPTION_PREFIX)
				if in_description:
					methods[method] = text
					in_description = false
				elif member != "" and members[member][0] == "":
					members[member][0] = text
			XMLParser.NODE_ELEMENT_END:
				if parser.get_node_name() == "method":
					method = ""
	return {"methods": methods, "members": members}


# The scene dock shows the icon the .gdextension names for the class.
func _check_icon() -> void:
	var config := ConfigFile.new()
	_expect(config.load(EXTENSION) == OK, "cannot read " + EXTENSION)
	# Relative to the .gdextension, as the engine reads it.
	var named: String = EXTENSION.get_base_dir().path_join(config.get_value("icons", "CellWorldNode", ""))
	_expect(named == ICON, "the .gdextension names no icon " + ICON)
	var icon := load(ICON) as Texture2D
	_expect(icon != null and icon.get_size() == ICON_SIZE, "the icon is not a 16 x 16 texture")


func _check_help_page(xml_path: String) -> void:
	var described := _described(xml_path)
	var methods: Dictionary = described.methods
	_expect(methods.size() == METHOD_COUNT, "the class reference describes %d methods, not %d" % [methods.size(), METHOD_COUNT])
	EditorInterface.get_script_editor().goto_help("class_name:CellWorldNode")
	await _frames(SETTLE_FRAMES)
	var page := ""
	for help in EditorInterface.get_script_editor().find_children("*", "EditorHelp", true, false):
		for label in help.find_children("*", "RichTextLabel", true, false):
			page += (label as RichTextLabel).get_parsed_text()
	_expect(page.contains("CellWorldNode"), "the editor's help shows no CellWorldNode page")
	print("editor check: the help page holds %d characters; checking %d described methods" % [page.length(), methods.size()])
	# The page shows a property's setter and getter under the property alone.
	var members: Dictionary = described.members
	var accessors := {}
	for member in members:
		accessors[members[member][1]] = true
		accessors[members[member][2]] = true
		_expect(page.contains(member), "the help page lists no property " + member)
		_expect(page.contains(members[member][0]), "the help page lacks the description of %s: %s" % [member, members[member][0]])
	for method in methods:
		_expect(page.contains(method), "the help page lists no method " + method)
		if not accessors.has(method):
			_expect(page.contains(methods[method]), "the help page lacks the description of %s: %s" % [method, methods[method]])


func _check_hot_reload(fresh_library: String) -> void:
	var scene := EditorInterface.get_edited_scene_root()
	_expect(scene != null, "no scene is open")
	if scene == null:
		return
	var nodes := scene.find_children("*", "CellWorldNode", true, false)
	_expect(nodes.size() == 1, "the open scene holds %d CellWorldNodes, not 1" % nodes.size())
	if nodes.size() != 1:
		return
	var node: Node = nodes[0]
	var copied := DirAccess.copy_absolute(fresh_library, ProjectSettings.globalize_path(LIBRARY))
	_expect(copied == OK, "could not replace the library with %s: error %d" % [fresh_library, copied])
	var status := GDExtensionManager.reload_extension(EXTENSION)
	print("editor check: reload_extension answered %d" % status)
	_expect(status == GDExtensionManager.LOAD_STATUS_OK, "reload_extension answered %d" % status)
	await _frames(SETTLE_FRAMES)
	_expect(ClassDB.class_exists("CellWorldNode"), "CellWorldNode is not registered after the reload")
	var count := ClassDB.class_get_method_list("CellWorldNode", true).size()
	_expect(count == METHOD_COUNT, "CellWorldNode has %d methods after the reload, not %d" % [count, METHOD_COUNT])
	_expect(is_instance_valid(node) and node.is_inside_tree(), "the open scene's node did not survive the reload")
	_expect(is_instance_valid(node) and node.get_class() == "CellWorldNode" and node.has_method("tick"),
			"the open scene's node is no CellWorldNode after the reload")
