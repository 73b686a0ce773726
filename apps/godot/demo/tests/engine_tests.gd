extends Node
# The extension in the real engine: its class, both call paths, the world it
# runs, its properties and signals, its answers to hostile calls. The driver
# passes the runner's traces with `-- --trace=FILE --seeded-trace=FILE`, the
# runner itself with `--sim=FILE` and a folder of its own with `--work=DIR`,
# and judges the whole log; the last line printed here is "N passed, N failed".

const CLASS := "CellWorldNode"
const VIEW_SIZE := Vector2i(640, 640)

# name, parameters [[name, type]], result type, const
const METHODS := [
	["tick", [], TYPE_INT, true],
	["population", [], TYPE_INT, true],
	["species_count", [], TYPE_INT, true],
	["max_generation", [], TYPE_INT, true],
	["pilot_alive", [], TYPE_BOOL, true],
	["pilot_energy", [], TYPE_INT, true],
	["pilot_generation", [], TYPE_INT, true],
	["pilot_speed", [], TYPE_INT, true],
	["resource_pool", [], TYPE_INT, true],
	["dominant_traits_summary", [], TYPE_STRING, true],
	["speciation_event_count", [], TYPE_INT, true],
	["set_hazard", [["hazard", TYPE_INT]], TYPE_NIL, false],
	["hazard", [], TYPE_INT, true],
	["day", [], TYPE_INT, true],
	["hour", [], TYPE_INT, true],
	["minute", [], TYPE_INT, true],
	["second", [], TYPE_INT, true],
	["is_daytime", [], TYPE_BOOL, true],
	["set_auto_step", [["on", TYPE_BOOL]], TYPE_NIL, false],
	["set_speed_multiplier", [["multiplier", TYPE_INT]], TYPE_NIL, false],
	["auto_step", [], TYPE_BOOL, true],
	["step_once", [], TYPE_NIL, false],
	["selected_id", [], TYPE_INT, true],
	["deselect", [], TYPE_NIL, false],
	["follow_selected", [], TYPE_NIL, false],
	["stop_following", [], TYPE_NIL, false],
	["followed_id", [], TYPE_INT, true],
	["take_followed_death_id", [], TYPE_INT, false],
	["followed_death_age", [], TYPE_INT, true],
	["selected_species", [], TYPE_INT, true],
	["selected_age_seconds", [], TYPE_INT, true],
	["selected_energy", [], TYPE_INT, true],
	["selected_vision", [], TYPE_INT, true],
	["selected_hearing", [], TYPE_INT, true],
	["selected_smell", [], TYPE_INT, true],
	["selected_organelles", [], TYPE_INT, true],
	["selected_limbs", [], TYPE_INT, true],
	["selected_mode", [], TYPE_STRING, true],
	["selected_genes_json", [], TYPE_STRING, true],
	["selected_ancestry_json", [], TYPE_STRING, true],
	["speed_multiplier", [], TYPE_INT, true],
	["set_seed", [["seed", TYPE_INT]], TYPE_NIL, false],
	["seed", [], TYPE_INT, true],
	["set_founders", [["founders", TYPE_INT]], TYPE_NIL, false],
	["founders", [], TYPE_INT, true],
	["species_founded_total", [], TYPE_INT, true],
	["select_cell", [["id", TYPE_INT]], TYPE_BOOL, false],
	["cell_ids", [], TYPE_PACKED_INT64_ARRAY, true],
	["cell_info", [["id", TYPE_INT]], TYPE_DICTIONARY, true],
	["cell_at", [["local_position", TYPE_VECTOR2]], TYPE_INT, true],
	["world_to_local", [["world_position", TYPE_VECTOR2]], TYPE_VECTOR2, true],
	["local_to_world", [["local_position", TYPE_VECTOR2]], TYPE_VECTOR2, true],
	["pilot_id", [], TYPE_INT, true],
	["set_pilot_input", [["input", TYPE_INT]], TYPE_NIL, false],
	["pilot_input", [], TYPE_INT, true],
	["steer_pilot", [["direction", TYPE_VECTOR2]], TYPE_NIL, false],
	["release_pilot", [], TYPE_NIL, false],
	["new_world", [["seed", TYPE_INT], ["founders", TYPE_INT]], TYPE_NIL, false],
	["set_view_size", [["size", TYPE_VECTOR2]], TYPE_NIL, false],
	["view_size", [], TYPE_VECTOR2, true],
	["save_state", [], TYPE_PACKED_BYTE_ARRAY, true],
	["load_state", [["data", TYPE_PACKED_BYTE_ARRAY]], TYPE_INT, false],
	["start_recording", [], TYPE_NIL, false],
	["stop_recording", [], TYPE_PACKED_BYTE_ARRAY, false],
	["play_replay", [["data", TYPE_PACKED_BYTE_ARRAY]], TYPE_INT, false],
]

# name, type, hint, hint string
const PROPERTIES := [
	["hazard", TYPE_INT, PROPERTY_HINT_RANGE, "-1000,1000,1,or_less,or_greater"],
	["speed_multiplier", TYPE_INT, PROPERTY_HINT_RANGE, "1,500"],
	["auto_step", TYPE_BOOL, PROPERTY_HINT_NONE, ""],
	["seed", TYPE_INT, PROPERTY_HINT_NONE, ""],
	["founders", TYPE_INT, PROPERTY_HINT_RANGE, "0,400"],
	["pilot_input", TYPE_INT, PROPERTY_HINT_ENUM, "Pointer,Script"],
	["view_size", TYPE_VECTOR2, PROPERTY_HINT_NONE, "suffix:px"],
]

# name, parameters (each an int)
const SIGNALS := [
	["extinct", ["tick"]],
	["followed_cell_died", ["cell_id"]],
	["pilot_changed", ["previous_id", "current_id"]],
	["replay_finished", ["differing_tick"]],
	["selection_changed", ["cell_id"]],
	["species_founded", ["species_id", "tick"]],
]

# Every property away from its default, and the world engine-tests.sh asks
# the runner for with --seeded-trace.
const SAVED_PROPERTIES := {
	"hazard": -400, "speed_multiplier": 37, "auto_step": false, "seed": 7, "founders": 40,
	"view_size": Vector2(480, 360),
}

const FRESH_ANSWERS := {
	"tick": 0, "population": 0, "day": 0, "hazard": 0, "species_count": 0,
	"is_daytime": true, "pilot_alive": false, "auto_step": true,
	"selected_id": -1, "followed_id": -1, "selected_species": -1, "take_followed_death_id": -1,
	"followed_death_age": 0, "selected_mode": "none", "dominant_traits_summary": "",
	"selected_genes_json": "[]", "selected_ancestry_json": "[]",
	"speed_multiplier": 1, "seed": 0xC0FFEE5EED, "founders": 6, "species_founded_total": 0,
	"pilot_id": -1, "pilot_input": 0, "view_size": Vector2.ZERO,
}

var passed := 0
var failed := 0


func _ready() -> void:
	test_class_database()
	test_fresh_node_defaults()
	test_node_entering_the_tree()
	test_same_world_as_the_runner()
	test_selection_and_json_reports()
	test_setters_on_both_paths()
	test_numbers_on_both_paths()
	test_properties_saved_in_a_scene()
	test_seeded_world_as_the_runner()
	await test_speed_multiplier_in_the_frame_loop()
	await test_signals_over_a_run()
	test_queries_from_a_script()
	await test_steer_pilot_by_script()
	test_release_pilot()
	test_new_world_as_the_runner()
	await test_clicks_where_cells_show()
	test_a_button_over_the_node_takes_its_click()
	await test_the_pilot_idles_under_the_gui()
	test_view_size_holds_the_view()
	test_a_handler_may_call_the_node()
	test_hostile_calls()
	test_saves_against_the_runner()
	test_hostile_saves()
	await test_species_founded_in_a_built_world()
	await test_recorded_session_replays()
	print("%d passed, %d failed" % [passed, failed])
	get_tree().quit(1 if failed > 0 else 0)


func check(ok: bool, what: String) -> void:
	if ok:
		passed += 1
	else:
		failed += 1
		print("FAILED: ", what)


func check_eq(actual: Variant, expected: Variant, what: String) -> void:
	check(typeof(actual) == typeof(expected) and actual == expected,
		"%s: got %s, expected %s" % [what, var_to_str(actual), var_to_str(expected)])


# A node in a viewport of known size, since a headless window is tiny.
func node_in_tree(processing: bool) -> Node2D:
	var viewport := SubViewport.new()
	viewport.size = VIEW_SIZE
	add_child(viewport)
	var node: Node2D = ClassDB.instantiate(CLASS)
	viewport.add_child(node)
	# Entering the tree switches processing on; a test that counts ticks wants it off.
	node.set_process(processing)
	return node


func free_in_tree(node: Node2D) -> void:
	node.get_parent().queue_free()


# --- class database

func test_class_database() -> void:
	check(ClassDB.class_exists(CLASS), "the class exists (every engine bind resolved)")
	check_eq(String(ClassDB.get_parent_class(CLASS)), "Node2D", "parent class")
	check(ClassDB.can_instantiate(CLASS), "instantiable")
	var methods := ClassDB.class_get_method_list(CLASS, true)
	check_eq(methods.map(func(m): return m.name), METHODS.map(func(m): return m[0]), "method names in order")
	for i in mini(methods.size(), METHODS.size()):
		check_method(methods[i], METHODS[i])
	check_eq(own_properties().map(func(p): return [p.name, p.type, p.hint, p.hint_string]),
		PROPERTIES, "properties")
	for property in own_properties():
		check_eq(property.usage, PROPERTY_USAGE_DEFAULT, property.name + " usage (Inspector and scene)")
	check_eq(ClassDB.class_get_integer_constant_list(CLASS, true), PackedStringArray(["POINTER", "SCRIPT"]),
		"constants")
	check_eq(ClassDB.class_get_enum_list(CLASS, true), PackedStringArray(["PilotInput"]), "enumerations")
	check_eq([CellWorldNode.POINTER, CellWorldNode.SCRIPT], [0, 1], "the pilot inputs' values")
	var signals := ClassDB.class_get_signal_list(CLASS, true).map(
		func(s): return [s.name, s.args.map(func(a): return a.name)])
	signals.sort()
	check_eq(signals, SIGNALS, "signals")
	for signal_info in ClassDB.class_get_signal_list(CLASS, true):
		check_eq(signal_info.args.map(func(a): return a.type), signal_info.args.map(func(a): return TYPE_INT),
			signal_info.name + " parameter types")


func check_method(actual: Dictionary, expected: Array) -> void:
	var name: String = expected[0]
	var arguments: Array = actual.args.map(func(a): return [a.name, a.type])
	check_eq(arguments, expected[1], name + " parameters")
	check_eq(actual["return"].type, expected[2], name + " result type")
	var flags := METHOD_FLAG_NORMAL | (METHOD_FLAG_CONST if expected[3] else 0)
	check_eq(actual.flags, flags, name + " flags")
	check_eq(actual.default_args, [], name + " default arguments")


# The class's own entries, less the category entry the engine adds for every class.
func own_properties() -> Array:
	return ClassDB.class_get_property_list(CLASS, true).filter(
		func(p): return p.usage & PROPERTY_USAGE_CATEGORY == 0)


# --- defaults and the tree

func test_fresh_node_defaults() -> void:
	var node: Node2D = ClassDB.instantiate(CLASS)
	var typed: CellWorldNode = ClassDB.instantiate(CLASS)
	for name in FRESH_ANSWERS:
		check_eq(node.call(name), FRESH_ANSWERS[name], "fresh node, general path: " + name)
	var typed_answers := {
		"tick": typed.tick(), "population": typed.population(), "day": typed.day(),
		"hazard": typed.hazard(), "species_count": typed.species_count(),
		"is_daytime": typed.is_daytime(), "pilot_alive": typed.pilot_alive(),
		"auto_step": typed.auto_step(), "selected_id": typed.selected_id(),
		"followed_id": typed.followed_id(), "selected_species": typed.selected_species(),
		"take_followed_death_id": typed.take_followed_death_id(),
		"followed_death_age": typed.followed_death_age(), "selected_mode": typed.selected_mode(),
		"dominant_traits_summary": typed.dominant_traits_summary(),
		"selected_genes_json": typed.selected_genes_json(),
		"selected_ancestry_json": typed.selected_ancestry_json(),
		"speed_multiplier": typed.speed_multiplier(), "seed": typed.seed(),
		"founders": typed.founders(), "species_founded_total": typed.species_founded_total(),
		"pilot_id": typed.pilot_id(), "pilot_input": typed.pilot_input(),
		"view_size": typed.view_size(),
	}
	check_eq(typed_answers, FRESH_ANSWERS, "fresh node, typed path")
	check_eq([typed.cell_ids(), typed.cell_info(0), typed.cell_at(Vector2(40, 40)), typed.select_cell(0)],
		[PackedInt64Array(), {}, -1, false],
		"fresh node: no cell to tell of or select")
	typed.set_hazard(9)
	node.step_once()
	check_eq([typed.hazard(), node.tick()], [9, 0],
		"no world: set_hazard keeps the hazard for the world, step_once does nothing")
	node.free()
	typed.free()


func test_node_entering_the_tree() -> void:
	var node := node_in_tree(false)
	check_eq(node.population(), 6, "population after ready")
	check(node.pilot_alive(), "a living pilot")
	check(node.followed_id() >= 0, "the pilot is followed")
	check_eq(node.tick(), 0, "tick after ready")
	check_eq(node.hazard(), 0, "hazard of a new world")
	free_in_tree(node)


# --- the same world as the runner

func runner_trace(option := "--trace=") -> Array:
	var lines: Array = []
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with(option):
			var text := FileAccess.get_file_as_string(argument.trim_prefix(option))
			for line in text.split("\n", false):
				lines.append(trace_fields(line))
	return lines


func trace_fields(line: String) -> Dictionary:
	var fields := {}
	for pair in line.split(" ", false):
		var parts := pair.split("=")
		fields[parts[0]] = parts[1]
	return fields


func test_same_world_as_the_runner() -> void:
	var trace := runner_trace()
	check(trace.size() >= 2, "the runner's trace was given (-- --trace=FILE)")
	check_same_world(node_in_tree(false), trace)


func check_same_world(node: Node2D, trace: Array) -> void:
	for expected in trace:
		var tick := int(expected.tick)
		while node.tick() < tick:
			node.step_once()
		var label := "at tick %d: " % tick
		check_eq(node.tick(), tick, label + "tick")
		check_eq(node.population(), int(expected.population), label + "population")
		check_eq(node.species_count(), int(expected.species), label + "species")
		check_eq(node.max_generation(), int(expected.max_generation), label + "max generation")
		check_eq(node.resource_pool(), int(expected.resource_pool), label + "resource pool")
		check_eq(node.speciation_event_count(), int(expected.speciation_events), label + "speciation events")
	free_in_tree(node)


# --- selection, reports and the typed path on a running world

func click(viewport: Viewport, at: Vector2) -> void:
	for pressed in [true, false]:
		var button := InputEventMouseButton.new()
		button.button_index = MOUSE_BUTTON_LEFT
		button.pressed = pressed
		button.position = at
		viewport.push_input(button, true)


# A double click shows the whole dish.
func reset_view(viewport: Viewport) -> void:
	var button := InputEventMouseButton.new()
	button.button_index = MOUSE_BUTTON_LEFT
	button.pressed = true
	button.double_click = true
	viewport.push_input(button, true)


# Clicks across the dish until a cell is picked: the picking radius covers the grid.
func select_some_cell(node: Node2D, picked := func(): return node.selected_id() >= 0) -> void:
	var viewport := node.get_viewport()
	for y in range(40, VIEW_SIZE.y - 40, 30):
		for x in range(40, VIEW_SIZE.x - 40, 30):
			click(viewport, Vector2(x, y))
			if picked.call():
				return


func test_selection_and_json_reports() -> void:
	var node := node_in_tree(false)
	for i in 600:
		node.step_once()
	select_some_cell(node)
	check(node.selected_id() >= 0, "a click selects a cell")
	var genes = JSON.parse_string(node.selected_genes_json())
	check(genes is Array and not genes.is_empty(), "genes JSON parses to a non-empty array")
	var ancestry = JSON.parse_string(node.selected_ancestry_json())
	check(ancestry is Array and not ancestry.is_empty(), "ancestry JSON parses to a non-empty array")
	check(node.dominant_traits_summary() != "", "a traits summary")
	check_eq(node.selected_mode() in ["cilia", "flagella", "ameboid", "none"], true, "mode name")
	check_paths_agree(node)
	node.follow_selected()
	check_eq(node.followed_id(), node.selected_id(), "follow_selected follows the selection")
	node.deselect()
	check_eq(node.selected_id(), -1, "deselect")
	node.stop_following()
	check_eq(node.followed_id(), -1, "stop_following")
	free_in_tree(node)


# Every reading method answers the same through the general and the typed path.
func check_paths_agree(node: Node2D) -> void:
	var t: CellWorldNode = node
	var typed := {
		"tick": t.tick(), "population": t.population(), "species_count": t.species_count(),
		"max_generation": t.max_generation(), "pilot_alive": t.pilot_alive(),
		"pilot_energy": t.pilot_energy(), "pilot_generation": t.pilot_generation(),
		"pilot_speed": t.pilot_speed(), "resource_pool": t.resource_pool(),
		"dominant_traits_summary": t.dominant_traits_summary(),
		"speciation_event_count": t.speciation_event_count(), "hazard": t.hazard(),
		"day": t.day(), "hour": t.hour(), "minute": t.minute(), "second": t.second(),
		"is_daytime": t.is_daytime(), "auto_step": t.auto_step(), "selected_id": t.selected_id(),
		"followed_id": t.followed_id(), "followed_death_age": t.followed_death_age(),
		"selected_species": t.selected_species(), "selected_age_seconds": t.selected_age_seconds(),
		"selected_energy": t.selected_energy(), "selected_vision": t.selected_vision(),
		"selected_hearing": t.selected_hearing(), "selected_smell": t.selected_smell(),
		"selected_organelles": t.selected_organelles(), "selected_limbs": t.selected_limbs(),
		"selected_mode": t.selected_mode(), "selected_genes_json": t.selected_genes_json(),
		"selected_ancestry_json": t.selected_ancestry_json(),
		"speed_multiplier": t.speed_multiplier(), "seed": t.seed(), "founders": t.founders(),
		"species_founded_total": t.species_founded_total(), "cell_ids": t.cell_ids(),
		"pilot_id": t.pilot_id(), "pilot_input": t.pilot_input(), "view_size": t.view_size(),
		"save_state": t.save_state(),
	}
	var general := {}
	for method in METHODS:
		if method[3] and method[1].is_empty():
			general[method[0]] = node.call(method[0])
	check_eq(typed, general, "typed and general paths agree")


func test_setters_on_both_paths() -> void:
	var node := node_in_tree(false)
	var t: CellWorldNode = node
	t.set_hazard(-4)
	check_eq(node.hazard(), -4, "typed set_hazard")
	node.call("set_hazard", 12)
	check_eq(t.hazard(), 12, "general set_hazard")
	t.set_auto_step(false)
	check_eq(node.auto_step(), false, "typed set_auto_step")
	node.call("set_auto_step", true)
	check_eq(t.auto_step(), true, "general set_auto_step")
	t.step_once()
	node.call("step_once")
	check_eq(t.tick(), 2, "step_once on both paths")
	free_in_tree(node)


# --- a number means the same on both paths and to the engine's own methods

func test_numbers_on_both_paths() -> void:
	var node := node_in_tree(false)
	var t: CellWorldNode = node
	t.set_hazard(5.9)
	check_eq(node.hazard(), 5, "typed set_hazard with a float")
	# Beyond the int range each processor's cast gives its own answer.
	var beyond_int := [1e30, -1e30, INF, -INF, NAN]
	for row in [[5.9, 5], [-5.9, -5], [true, 1], [false, 0]] + beyond_int.map(func(x): return [x, int(x)]):
		node.call("set_hazard", row[0])
		check_eq(node.hazard(), row[1], "general set_hazard(%s)" % var_to_str(row[0]))
	for row in [[5.9, 5], [-5.9, -5], [true, 1]]:
		node.call("set_z_index", row[0])
		check_eq(node.z_index, row[1], "the engine's own int parameter given %s" % var_to_str(row[0]))
	for row in [[0, false], [2, true], [0.0, false], [0.5, true], [NAN, true], [-1, true]]:
		node.call("set_auto_step", not row[1])
		node.call("set_auto_step", row[0])
		check_eq(node.auto_step(), row[1], "general set_auto_step(%s)" % var_to_str(row[0]))
		node.call("set_visible", not row[1])
		node.call("set_visible", row[0])
		check_eq(node.visible, row[1], "the engine's own bool parameter given %s" % var_to_str(row[0]))
	free_in_tree(node)


# --- properties: saved with a scene, read back, and the world they choose

func saved_scene_path() -> String:
	return OS.get_user_data_dir().path_join("cell_world_properties.tscn")


# A scene of a Node2D holding the node, saved and loaded again.
func through_a_saved_scene(node: Node2D) -> Node2D:
	var root := Node2D.new()
	root.add_child(node)
	node.owner = root
	var scene := PackedScene.new()
	check_eq(scene.pack(root), OK, "pack the scene")
	check_eq(ResourceSaver.save(scene, saved_scene_path()), OK, "save the scene")
	root.free()
	var loaded := ResourceLoader.load(saved_scene_path(), "", ResourceLoader.CACHE_MODE_IGNORE) as PackedScene
	var copy := loaded.instantiate()
	var reloaded: Node2D = copy.get_child(0)
	copy.remove_child(reloaded)
	copy.free()
	return reloaded


func test_properties_saved_in_a_scene() -> void:
	var plain: Node2D = through_a_saved_scene(ClassDB.instantiate(CLASS))
	var text := FileAccess.get_file_as_string(saved_scene_path())
	for name in SAVED_PROPERTIES:
		check(not text.contains("\n%s = " % name), "a node at its defaults saves no " + name)
		check_eq(plain.get(name), ClassDB.class_get_property_default_value(CLASS, name),
			"a default node reloads its default " + name)
	plain.free()
	var node: Node2D = ClassDB.instantiate(CLASS)
	for name in SAVED_PROPERTIES:
		node.set(name, SAVED_PROPERTIES[name])
	var reloaded := through_a_saved_scene(node)
	for name in SAVED_PROPERTIES:
		check_eq(reloaded.get(name), SAVED_PROPERTIES[name], name + " read back after reload")
	var viewport := SubViewport.new()
	viewport.size = VIEW_SIZE
	add_child(viewport)
	viewport.add_child(reloaded)
	reloaded.set_process(false)
	check_eq([reloaded.population(), reloaded.hazard(), reloaded.auto_step(), reloaded.speed_multiplier()],
		[SAVED_PROPERTIES.founders, SAVED_PROPERTIES.hazard, false, SAVED_PROPERTIES.speed_multiplier],
		"the reloaded node builds its world from them")
	reloaded.set("speed_multiplier", -3)
	reloaded.set("founders", 999)
	check_eq([reloaded.get("speed_multiplier"), reloaded.get("founders"), reloaded.population()],
		[1, 400, SAVED_PROPERTIES.founders], "setters bound the properties; the built world stays")
	free_in_tree(reloaded)


func test_seeded_world_as_the_runner() -> void:
	var trace := runner_trace("--seeded-trace=")
	check(trace.size() >= 2, "the runner's seeded trace was given (-- --seeded-trace=FILE)")
	var node: Node2D = ClassDB.instantiate(CLASS)
	for name in ["hazard", "seed", "founders"]:
		node.set(name, SAVED_PROPERTIES[name])
	var viewport := SubViewport.new()
	viewport.size = VIEW_SIZE
	add_child(viewport)
	viewport.add_child(node)
	node.set_process(false)
	check_same_world(node, trace)


# --- the speed multiplier as the frame loop sees it (the driver fixes 60 frames a second)

func ticks_over_frames(node: Node2D, frames: int) -> int:
	var before: int = node.tick()
	for i in frames:
		await get_tree().process_frame
	return node.tick() - before


func test_speed_multiplier_in_the_frame_loop() -> void:
	# multiplier, fewest and most ticks in 90 frames; summed frame times may fall
	# a hair short of 1.5 s
	for row in [[7, 10, 10], [0, 1, 1], [-5, 1, 1], [100, 149, 150]]:
		var node := node_without_pilot()
		node.set_speed_multiplier(row[0])
		node.set_process(true)
		var ticks: int = await ticks_over_frames(node, 90)
		check(ticks >= row[1] and ticks <= row[2],
			"ticks in 1.5 s at multiplier %d: got %d, expected %d to %d" % [row[0], ticks, row[1], row[2]])
		free_in_tree(node)


# Without a living pilot the loop runs speed_multiplier ticks a second.
func node_without_pilot() -> Node2D:
	var node := node_in_tree(false)
	node.set_hazard(1 << 40)
	while node.pilot_alive() and node.tick() < 50:
		node.step_once()
	check(not node.pilot_alive(), "a high hazard ends the pilot")
	return node


# --- signals over a run: a fed world whose pilot passes to a descendant and
# dies out under a hazard, then one frame of 500 ticks in which the rest die.
# Without steering, tavimor-sim --pilot --hazard -400 --hazard-at 600:300
# --series shows pilot 3, then 29 from tick 754, none from 796 and
# extinction at 852; here the frames steer the pilot toward the pointer.

var heard: Array = []


func listen(node: Node2D) -> void:
	for signal_info in SIGNALS:
		var name: String = signal_info[0]
		node.connect(name, func(a = null, b = null):
			var arguments := [a, b].filter(func(x): return x != null)
			heard.append([name, arguments, node.tick()]))


func heard_of(name: String) -> Array:
	return heard.filter(func(h): return h[0] == name).map(func(h): return h[1])


func test_signals_over_a_run() -> void:
	heard.clear()
	var viewport := SubViewport.new()
	viewport.size = VIEW_SIZE
	add_child(viewport)
	var node: Node2D = ClassDB.instantiate(CLASS)
	listen(node)
	node.set("hazard", -400)
	viewport.add_child(node)
	node.set_process(false)
	for i in 600:
		node.step_once()
	node.set("hazard", 300)
	node.set("speed_multiplier", 500)
	# A second of game time in each of the driver's 60 frames a second: a
	# tick a frame while the pilot lives, then 500.
	var time_scale := Engine.time_scale
	Engine.time_scale = 60.0
	node.set_process(true)
	var frames := 0
	while node.pilot_alive() and frames < 400:
		await get_tree().process_frame
		frames += 1
	check(not node.pilot_alive(), "the pilot dies under the hazard")
	node.set_process(false)
	reset_view(node.get_viewport())
	select_some_cell(node)
	var selected: int = node.selected_id()
	check(selected >= 0, "a living cell to select after the pilot's death")
	node.follow_selected()
	var before: int = node.tick()
	var told_before := heard.size()
	node.set_process(true)
	await get_tree().process_frame
	node.set_process(false)
	Engine.time_scale = time_scale
	check_eq(node.tick() - before, 500, "one frame of 500 ticks")
	check_eq(node.population(), 0, "the cells die out in that frame")

	var pilots := heard_of("pilot_changed")
	check_eq(pilots.size(), 3, "pilot_changed: designation, succession, loss")
	if pilots.size() == 3:
		var first: int = pilots[0][1]
		var heir: int = pilots[1][1]
		check_eq([pilots[0][0], pilots[1][0], pilots[2]], [-1, first, [heir, -1]], "the pilots follow on")
		check(heir >= 0 and heir != first, "the pilot passed to another living cell")
		check_eq(heard_of("followed_cell_died").slice(0, 2), [[first], [heir]], "each followed pilot's death told once")
	var frame := heard.slice(told_before)
	check_eq(frame.map(func(h): return [h[0], h[1]]).filter(func(h): return h[0] != "extinct"),
		[["followed_cell_died", [selected]], ["selection_changed", [-1]]],
		"the frame tells the followed and selected cell's death once")
	check_eq(frame.filter(func(h): return h[2] != node.tick()), [], "signals come after the frame's ticks")
	var extinct := heard_of("extinct")
	check_eq(extinct.size(), 1, "extinct told once")
	if extinct.size() == 1:
		check(extinct[0][0] > before and extinct[0][0] <= node.tick(), "extinct names a tick of the frame")
		check_eq(frame.back()[0], "extinct", "extinction comes last")
	check_eq(heard_of("selection_changed"), [[selected], [-1]], "selection_changed on the click and the death")
	check_eq([heard_of("species_founded").size(), node.species_founded_total()], [0, 0],
		"no species founded in this run, as the runner's trace shows none")
	free_in_tree(node)


# --- scripted control and queries

func test_queries_from_a_script() -> void:
	var node := node_in_tree(false)
	var t: CellWorldNode = node
	for i in 40:
		node.step_once()
	var ids: PackedInt64Array = t.cell_ids()
	check_eq(ids.size(), node.population(), "cell_ids: one per living cell")
	var ascending := ids.duplicate()
	ascending.sort()
	check_eq(ids, ascending, "cell_ids ascending")
	check_eq(node.call("cell_ids"), ids, "cell_ids on the general path")
	var pilot: int = t.pilot_id()
	check(pilot >= 0 and pilot in ids and pilot == node.followed_id(), "pilot_id is the living, followed pilot")
	var info: Dictionary = t.cell_info(pilot)
	check_eq(info.keys(), ["id", "position", "velocity", "energy", "species", "generation", "age_seconds",
		"mode", "speed", "vision", "hearing", "smell", "organelles", "limbs"], "cell_info keys")
	check_eq(node.call("cell_info", pilot), info, "cell_info on the general path")
	check_eq([info.id, info.energy, info.generation, info.speed, info.age_seconds],
		[pilot, node.pilot_energy(), node.pilot_generation(), node.pilot_speed(), 8], "cell_info of the pilot")
	check(info.position is Vector2 and info.velocity is Vector2, "position and velocity are Vector2")
	check_eq([t.cell_info(-1), t.cell_info(1 << 40), node.call("cell_info", float(pilot)).get("id")], [{}, {}, pilot],
		"cell_info: empty for an unknown id; a float id is cut to an int")
	var local: Vector2 = t.world_to_local(info.position)
	check_eq(node.call("world_to_local", info.position), local, "world_to_local on both paths")
	check(t.local_to_world(local).distance_to(info.position) < 0.01, "local_to_world undoes world_to_local")
	reset_view(node.get_viewport())
	local = t.world_to_local(info.position)
	var expected_at := t.cell_at(local)
	check(expected_at >= 0, "cell_at finds a cell at the pilot's place")
	click(node.get_viewport(), local)
	check_eq(node.selected_id(), expected_at, "a click there selects what cell_at said")
	check_eq(t.cell_at(Vector2(-500, -500)), -1, "cell_at: none far outside the dish")
	var other: int = ids[0] if ids[0] != pilot else ids[1]
	check_eq([t.select_cell(other), node.selected_id()], [true, other], "select_cell selects a living cell")
	check_eq([node.call("select_cell", -3), t.select_cell(1 << 40), node.selected_id()], [false, false, other],
		"select_cell refuses an unknown id and keeps the selection")
	free_in_tree(node)


# The pointer's node and the script's node run side by side in real frames, the
# script handed the offset from its pilot to the world point under the
# pointer, as the pointer's node reads it.
func test_steer_pilot_by_script() -> void:
	var by_pointer := node_in_tree(false)
	var by_script: CellWorldNode = node_in_tree(false)
	by_script.pilot_input = CellWorldNode.SCRIPT
	var pointers := [Vector2(600, 40), Vector2(20, 500), Vector2(-900, 1400), Vector2(320, 320), Vector2(630, 620)]
	var time_scale := Engine.time_scale
	Engine.time_scale = 60.0
	by_pointer.set_process(true)
	by_script.set_process(true)
	var mismatch := -1
	for frame in 60:
		var motion := InputEventMouseMotion.new()
		motion.position = pointers[frame % pointers.size()]
		by_pointer.get_viewport().push_input(motion, true)
		var pilot: int = by_pointer.pilot_id()
		if pilot >= 0:
			var world_point: Vector2 = by_pointer.local_to_world(motion.position)
			var target := Vector2(int(clampf(world_point.x, 0, 2000)), int(clampf(world_point.y, 0, 2000)))
			by_script.steer_pilot(target - by_pointer.cell_info(pilot).position)
		await get_tree().process_frame
		if mismatch < 0 and not same_cells(by_pointer, by_script):
			mismatch = frame
	Engine.time_scale = time_scale
	check(by_pointer.tick() >= 55, "the worlds ran a tick a frame (%d)" % by_pointer.tick())
	check_eq(mismatch, -1, "steer_pilot gives the world the pointer gives (first differing frame)")
	free_in_tree(by_pointer)
	free_in_tree(by_script)


func same_cells(a: Node2D, b: Node2D) -> bool:
	if a.tick() != b.tick() or a.cell_ids() != b.cell_ids() or a.pilot_id() != b.pilot_id():
		return false
	for id in a.cell_ids():
		if a.cell_info(id) != b.cell_info(id):
			return false
	return true


func test_release_pilot() -> void:
	heard.clear()
	var node: CellWorldNode = node_in_tree(false)
	listen(node)
	var pilot := node.pilot_id()
	node.release_pilot()
	check_eq([node.pilot_id(), node.pilot_alive(), node.population()], [-1, false, 6],
		"release_pilot: no pilot, every cell lives on")
	check_eq(heard_of("pilot_changed"), [[pilot, -1]], "release_pilot tells the pilot's change once")
	node.release_pilot()
	check_eq(heard_of("pilot_changed").size(), 1, "a second release tells nothing")
	free_in_tree(node)


# The seeded trace is the runner's world of SAVED_PROPERTIES' seed, founders and hazard.
func test_new_world_as_the_runner() -> void:
	var trace := runner_trace("--seeded-trace=")
	var node: CellWorldNode = node_in_tree(false)
	node.hazard = SAVED_PROPERTIES.hazard
	for i in 30:
		node.step_once()
	node.select_cell(node.cell_ids()[0])
	node.follow_selected()
	node.new_world(SAVED_PROPERTIES.seed, SAVED_PROPERTIES.founders)
	check_eq([node.tick(), node.population(), node.selected_id(), node.seed(), node.founders(), node.hazard],
		[0, SAVED_PROPERTIES.founders, -1, SAVED_PROPERTIES.seed, SAVED_PROPERTIES.founders,
			SAVED_PROPERTIES.hazard], "new_world: a fresh world of that seed and founders")
	check(node.pilot_id() >= 0 and node.followed_id() == node.pilot_id(), "new_world: a pilot chosen and followed")
	check_same_world(node, trace)


# --- the node in its scene: transforms, a camera, a layer, a nested viewport, the GUI

# Where a point of the node's own pixels shows in its viewport.
func on_screen(node: Node2D, local: Vector2) -> Vector2:
	return node.get_global_transform_with_canvas() * local


# A living cell that shows well inside the node's viewport and that a click
# at its own place picks; -1 for none.
func cell_showing(node: CellWorldNode) -> int:
	var shown := Rect2(Vector2.ZERO, node.get_viewport().get_visible_rect().size).grow(-30)
	for id in node.cell_ids():
		var local := node.world_to_local(node.cell_info(id).position)
		if shown.has_point(on_screen(node, local)) and node.cell_at(local) == id:
			return id
	return -1


func moved_scaled_and_turned() -> Node2D:
	var node := node_in_tree(false)
	node.position = Vector2(260, 90)
	node.scale = Vector2(0.5, 0.5)
	node.rotation = 0.4
	return node


# The camera centred near a cell, so that at twice the size some still show.
func under_a_camera() -> Node2D:
	var node: CellWorldNode = node_in_tree(false)
	var camera := Camera2D.new()
	camera.zoom = Vector2(2, 2)
	camera.offset = Vector2(60, -40)
	camera.position = node.world_to_local(node.cell_info(node.cell_ids()[0]).position)
	node.get_parent().add_child(camera)
	camera.make_current()
	return node


func on_a_canvas_layer() -> Node2D:
	var node := node_in_tree(false)
	var layer := CanvasLayer.new()
	layer.offset = Vector2(-120, 70)
	layer.scale = Vector2(1.25, 0.75)
	node.get_parent().add_child(layer)
	node.reparent(layer, false)
	node.set_process(false)
	return node


# Shown through a container at an offset inside the outer viewport; the
# click goes to the outer one.
func inside_a_sub_viewport() -> Node2D:
	var outer := SubViewport.new()
	outer.size = VIEW_SIZE
	add_child(outer)
	var container := SubViewportContainer.new()
	container.position = Vector2(150, 110)
	container.size = Vector2(400, 360)
	container.stretch = true
	outer.add_child(container)
	var inner := SubViewport.new()
	container.add_child(inner)
	var node: Node2D = ClassDB.instantiate(CLASS)
	inner.add_child(node)
	node.set_process(false)
	return node


func test_clicks_where_cells_show() -> void:
	var places := {"a moved, scaled and turned node": moved_scaled_and_turned, "a Camera2D with zoom 2 and an offset": under_a_camera,
		"a CanvasLayer": on_a_canvas_layer, "a SubViewport": inside_a_sub_viewport}
	for place in places:
		var node: CellWorldNode = places[place].call()
		await get_tree().process_frame
		var id := cell_showing(node)
		check(id >= 0, "under %s a cell shows" % place)
		var viewport := node.get_viewport()
		var at := on_screen(node, node.world_to_local(node.cell_info(id).position))
		if place == "a SubViewport":
			var container: SubViewportContainer = viewport.get_parent()
			check_eq(viewport.size, Vector2i(container.size), "the container sizes its viewport")
			at += container.position
			viewport = container.get_viewport()
		else:
			check(not node.get_global_transform_with_canvas().is_equal_approx(Transform2D.IDENTITY),
				"under %s the node is not at the identity" % place)
		click(viewport, at)
		check_eq(node.selected_id(), id, "under %s a click where the cell shows selects it" % place)
		viewport.queue_free()


func test_a_button_over_the_node_takes_its_click() -> void:
	var node: CellWorldNode = node_in_tree(false)
	var id := cell_showing(node)
	var at := on_screen(node, node.world_to_local(node.cell_info(id).position))
	var button := Button.new()
	button.position = at - Vector2(30, 20)
	button.size = Vector2(60, 40)
	node.get_parent().add_child(button)
	var presses := [0]
	button.pressed.connect(func(): presses[0] += 1)
	click(node.get_viewport(), at)
	check_eq([presses[0], node.selected_id()], [1, -1], "a click on a Button over the node presses it and selects nothing")
	button.hide()
	click(node.get_viewport(), at)
	check_eq(node.selected_id(), id, "with the Button hidden the same click selects the cell")
	free_in_tree(node)


# A full-window panel that stops the mouse: the pointer-steered pilot idles as
# under steer_pilot(Vector2.ZERO) while a node without the panel is steered.
func test_the_pilot_idles_under_the_gui() -> void:
	var under_gui := node_in_tree(false)
	var panel := Panel.new()
	panel.size = VIEW_SIZE
	under_gui.get_parent().add_child(panel)
	var bare := node_in_tree(false)
	var idle: CellWorldNode = node_in_tree(false)
	idle.pilot_input = CellWorldNode.SCRIPT
	idle.steer_pilot(Vector2.ZERO)
	var time_scale := Engine.time_scale
	Engine.time_scale = 60.0
	var pointers := [Vector2(600, 40), Vector2(20, 500), Vector2(630, 620)]
	var idle_mismatch := -1
	var bare_differs := false
	for node in [under_gui, bare, idle]:
		node.set_process(true)
	for frame in 30:
		for node in [under_gui, bare]:
			var motion := InputEventMouseMotion.new()
			motion.position = pointers[frame % pointers.size()]
			node.get_viewport().push_input(motion, true)
		await get_tree().process_frame
		if idle_mismatch < 0 and not same_cells(under_gui, idle):
			idle_mismatch = frame
		bare_differs = bare_differs or not same_cells(bare, idle)
	Engine.time_scale = time_scale
	check_eq(idle_mismatch, -1, "under a panel the pointer leaves the pilot idle (first differing frame)")
	check(bare_differs, "without the panel the pointer steers the pilot")
	for node in [under_gui, bare, idle]:
		free_in_tree(node)


func test_view_size_holds_the_view() -> void:
	var node: CellWorldNode = node_in_tree(false)
	node.view_size = Vector2(480, 360)
	check_eq([node.world_to_local(Vector2(1000, 1000)), node.world_to_local(Vector2(0, 0))],
		[Vector2(240, 180), Vector2(40, 40)], "view_size: the dish centred in the area, its margin kept")
	var id := cell_showing(node)
	var at := node.world_to_local(node.cell_info(id).position)
	click(node.get_viewport(), at)
	check_eq(node.selected_id(), id, "view_size: a click where the cell shows selects it")
	node.view_size = Vector2(0, 360)
	check_eq(node.world_to_local(Vector2(1000, 1000)), Vector2(VIEW_SIZE.x / 2.0, 180),
		"view_size: an axis of zero takes the viewport's")
	free_in_tree(node)


# A handler runs with the node free to call, and what it causes is told after
# what came before it.
func test_a_handler_may_call_the_node() -> void:
	var node := node_in_tree(false)
	var told: Array = []
	node.connect("selection_changed", func(cell_id: int):
		told.append([cell_id, node.selected_id()])
		if cell_id >= 0:
			node.step_once()
			node.deselect())
	reset_view(node.get_viewport())
	select_some_cell(node, func(): return not told.is_empty())
	check_eq(told.size(), 2, "selection_changed for the click and the handler's deselect")
	if told.size() == 2:
		check(told[0][0] >= 0 and told[0][1] == told[0][0], "the handler reads the selection it is told of")
		check_eq(told[1], [-1, -1], "the handler's own deselect is told after it")
	check_eq(node.tick(), 1, "the handler stepped the world")
	free_in_tree(node)


# --- hostile calls; a rejected call ends the script function that made it, so
# each is made by a function of its own, and the checks follow in the caller.

func call_set_hazard_with_text(node: Node2D) -> void:
	node.call("set_hazard", "high")


func call_step_once_with_an_argument(node: Node2D) -> void:
	node.call("step_once", 1)


func call_set_hazard_with(node: Node2D, value: Variant) -> void:
	node.call("set_hazard", value)


func test_hostile_calls() -> void:
	var node := node_in_tree(false)
	node.set_hazard(3)
	var tick: int = node.tick()
	call_set_hazard_with_text(node)
	check_eq(node.hazard(), 3, "set_hazard with text leaves the hazard")
	# As the engine's own int parameters, null and an Array are refused.
	call_set_hazard_with(node, null)
	call_set_hazard_with(node, [7])
	check_eq(node.hazard(), 3, "set_hazard with null or an Array leaves the hazard")
	call_step_once_with_an_argument(node)
	check_eq(node.tick(), tick, "step_once with an argument leaves the tick")
	free_in_tree(node)


# --- saves

# The driver's runner: a --pilot run dumped at SAVE_TICK (--saved-dump) and
# that dump --load'ed to RESUMED_TICK (--resumed-trace); it loads the node's
# save (--save-out) after the run and compares.
const SAVE_TICK := 600
const RESUMED_TICK := 1200
const NEWLINE := 10


func user_arg(option: String) -> String:
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with(option):
			return argument.trim_prefix(option)
	return ""


# The bytes after the save's first two lines: the runner's dump.
func world_of(save: PackedByteArray) -> PackedByteArray:
	return save.slice(save.find(NEWLINE, save.find(NEWLINE) + 1) + 1)


func check_runs_on_with(node: Node2D, straight: Node2D, trace: Array, what: String) -> void:
	check(trace.size() >= 2, what + ": the runner's resumed trace was given")
	for expected in trace:
		var tick := int(expected.tick)
		while node.tick() < tick:
			node.step_once()
			straight.step_once()
		var label := "%s at tick %d: " % [what, tick]
		check_eq(node.tick(), tick, label + "tick")
		check_eq(node.population(), int(expected.population), label + "population as the runner's --load")
		check_eq(node.resource_pool(), int(expected.resource_pool), label + "resource pool as the runner's --load")
		check_eq(world_of(node.save_state()), world_of(straight.save_state()), label + "the straight run's world")


func test_saves_against_the_runner() -> void:
	var runner_dump := FileAccess.get_file_as_bytes(user_arg("--saved-dump="))
	var resumed_trace := runner_trace("--resumed-trace=")
	var straight := node_in_tree(false)
	while straight.tick() < SAVE_TICK:
		straight.step_once()
	var typed: CellWorldNode = straight
	var save: PackedByteArray = typed.save_state()
	check(save.slice(0, 15).get_string_from_utf8() == "tavimor-save 1\n", "a save opens with its format and version")
	check(not runner_dump.is_empty() and world_of(save) == runner_dump, "the save's world is the runner's dump at the same tick, byte for byte")
	var out := FileAccess.open(user_arg("--save-out="), FileAccess.WRITE)
	check(out != null, "the save can be written for the runner")
	if out != null:
		out.store_buffer(save)
		out.close()
	var resumed := node_in_tree(false)
	resumed.set_seed(99)
	check_eq(resumed.load_state(save), OK, "a save loads into a fresh node")
	check_eq(resumed.save_state(), save, "and saves again as it was saved")
	check_eq(resumed.seed(), straight.seed(), "the seed property comes back")
	var from_runner := node_in_tree(false)
	var typed_loader: CellWorldNode = from_runner
	check_eq(typed_loader.load_state(runner_dump), OK, "a dump the runner wrote loads in the node")
	check_eq(from_runner.followed_id(), from_runner.pilot_id(), "a loaded dump's pilot is followed")
	var second := node_in_tree(false)
	while second.tick() < SAVE_TICK:
		second.step_once()
	check_runs_on_with(resumed, straight, resumed_trace, "loaded save")
	check_runs_on_with(from_runner, second, resumed_trace, "loaded runner dump")
	for node in [straight, resumed, from_runner, second]:
		free_in_tree(node)


func test_hostile_saves() -> void:
	var node := node_in_tree(false)
	for i in 30:
		node.step_once()
	var save: PackedByteArray = node.save_state()
	var text := save.get_string_from_utf8()
	var hostile := [
		["cut short", save.slice(0, save.size() - 100), ERR_FILE_CORRUPT],
		["another version", text.replace("tavimor-save 1\n", "tavimor-save 2\n").to_utf8_buffer(), ERR_INVALID_DATA],
		["an edited field", text.replace("\"founders\":6,", "\"founders\":600,").to_utf8_buffer(), ERR_INVALID_DATA],
	]
	for case in hostile:
		check_eq(node.load_state(case[1]), case[2], case[0] + ": refused with its error")
		check_eq(node.save_state(), save, case[0] + ": the node and its world are untouched")
	free_in_tree(node)
# The value of a cell's JSON object member in a dump's text: the object that
# follows `"key":` after the cell's opening, up to its matching brace.
func cell_member_span(text: String, cell_id: int, key: String) -> Vector2i:
	var cell := text.find('{"id":%d,"energy":' % cell_id)
	var start := text.find('"%s":' % key, cell) + key.length() + 3
	var depth := 0
	for i in range(start, text.length()):
		if text[i] == "{":
			depth += 1
		elif text[i] == "}":
			depth -= 1
			if depth == 0:
				return Vector2i(start, i + 1)
	return Vector2i(start, start)


func with_member_of(text: String, cell_id: int, donor: String, donor_id: int, key: String) -> String:
	var to := cell_member_span(text, cell_id, key)
	var from := cell_member_span(donor, donor_id, key)
	return text.left(to.x) + donor.substr(from.x, from.y - from.x) + text.substr(to.y)


# A species founded in the engine: a world given one cell of another seed's
# world (its genome and the body it develops), fed to divide, whose child is
# far from every species here. One frame of 500 ticks tells it once, at the
# tick the runner's --load of the same save first counts two species.
func test_species_founded_in_a_built_world() -> void:
	heard.clear()
	var home := node_in_tree(false)
	var stranger := node_in_tree(false)
	stranger.new_world(home.seed() + 1, home.founders())
	for each in [home, stranger]:
		each.release_pilot()
		each.step_once()
	var text: String = home.save_state().get_string_from_utf8()
	var donor: String = stranger.save_state().get_string_from_utf8()
	for key in ["genome", "phenotype"]:
		text = with_member_of(text, 2, donor, 0, key)
	var opening := '{"id":2,"energy":'
	var cell := text.find(opening) + opening.length()
	text = text.left(cell) + "60000" + text.substr(text.find(",", cell))
	var save := text.to_utf8_buffer()
	var node := node_in_tree(false)
	listen(node)
	check_eq(node.load_state(save), OK, "the built world loads")
	node.speed_multiplier = 500
	var time_scale := Engine.time_scale
	Engine.time_scale = 60.0
	node.set_process(true)
	await get_tree().process_frame
	node.set_process(false)
	Engine.time_scale = time_scale
	check_eq(node.tick(), 501, "one frame of 500 ticks")
	check_eq(node.species_founded_total(), 1, "species_founded_total counts the species")
	var path := user_arg("--work=").path_join("built-world.save")
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_buffer(save)
	file.close()
	var output: Array = []
	OS.execute(user_arg("--sim="), ["--load", path, "--ticks", "501", "--every", "1"], output, true)
	var first_two := -1
	for line in "".join(output).split("\n", false):
		var fields := trace_fields(line)
		if fields.get("species") == "2":
			first_two = int(fields.tick)
			break
	check(first_two > 1, "the runner founds the species in those ticks")
	check_eq(heard_of("species_founded"), [[2, first_two]],
		"species_founded once, with the species and the runner's tick")
	for each in [home, stranger, node]:
		free_in_tree(each)


# --- recording and replays

func replay_play_errors(node: Node2D) -> int:
	return node.call("play_replay", PackedByteArray())


# A game recorded here, steered by the script and then by the pointer, with
# hazard changes, a release and a new world: the runner replays the bytes to
# every recorded digest and its last trace line is this world; a fresh node
# plays them to the same cells.
func test_recorded_session_replays() -> void:
	var node: CellWorldNode = node_in_tree(false)
	node.start_recording()
	node.pilot_input = CellWorldNode.SCRIPT
	for i in 300:
		node.steer_pilot(Vector2(cos(i / 20 * 1.3), sin(i / 20 * 1.3)))
		if i == 40:
			node.hazard = 45
		if i == 200:
			node.hazard = -60
		node.step_once()
	node.pilot_input = CellWorldNode.POINTER
	var time_scale := Engine.time_scale
	Engine.time_scale = 60.0
	node.set_process(true)
	for frame in 60:
		var motion := InputEventMouseMotion.new()
		motion.position = [Vector2(600, 40), Vector2(20, 500), Vector2(320, 620)][frame / 20]
		node.get_viewport().push_input(motion, true)
		await get_tree().process_frame
	node.set_process(false)
	Engine.time_scale = time_scale
	node.release_pilot()
	for i in 20:
		node.step_once()
	node.new_world(7, 20)
	node.hazard = -200
	for i in 400:
		node.step_once()
	var bytes := node.stop_recording()
	check(bytes.size() > 100 and bytes.slice(0, 16).get_string_from_ascii() == "tavimor-replay 1",
		"stop_recording gives the replay's text")

	var path := user_arg("--work=").path_join("recorded.replay")
	var file := FileAccess.open(path, FileAccess.WRITE)
	file.store_buffer(bytes)
	file.close()
	var output: Array = []
	var status := OS.execute(user_arg("--sim="), ["--replay", path, "--every", "0"], output, true)
	check_eq(status, 0, "the runner replays the engine's recording: " + "".join(output))
	var traced := Array("".join(output).split("\n", false)).filter(func(l): return l.begins_with("tick="))
	var last := trace_fields(traced.back()) if not traced.is_empty() else {}
	check_eq([last.get("tick"), last.get("population"), last.get("species")],
		[str(node.tick()), str(node.population()), str(node.species_count())],
		"the runner's replay ends at this world")

	var player: CellWorldNode = node_in_tree(false)
	var finished: Array = []
	player.replay_finished.connect(func(tick: int): finished.append(tick))
	check_eq(player.play_replay(bytes), OK, "play_replay takes the recording")
	player.speed_multiplier = 500
	player.set_process(true)
	for frame in 120:
		if not finished.is_empty():
			break
		await get_tree().process_frame
	player.set_process(false)
	check_eq(finished, [-1], "replay_finished once, every recorded digest met")
	check(same_cells(node, player), "the replayed node holds the recorded world")
	check_eq(replay_play_errors(player), ERR_INVALID_DATA, "an empty replay is refused")
	check(same_cells(node, player), "a refused replay leaves the world")
	free_in_tree(node)
	free_in_tree(player)
