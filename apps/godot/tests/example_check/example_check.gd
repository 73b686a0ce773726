extends SceneTree
# Plays the packaged example scene as its user would and checks what they see:
# the HUD follows the world, a signal reaches the event log, the arrow keys
# steer the pilot and Restart starts a new world. Argument after "--":
# --example=res://PATH/example.tscn. Prints one "example check failed: ..."
# line per failure and a final "example checks: N failed" line, then quits.

# Enough frames for the first ticks at the fixed 60 frames per second.
const RUN_FRAMES := 180
# Ticks steered to the right; the pilot crosses many of its radii in them.
const STEERED_TICKS := 40
const LEAST_STEERED_DISTANCE := 20.0

var failures := 0


func _initialize() -> void:
	_run.call_deferred()


func _run() -> void:
	var path := _argument("example")
	var packed := load(path) as PackedScene
	_expect(packed != null, "cannot load the example scene " + path)
	if packed != null:
		await _check(packed.instantiate())
	print("example checks: %d failed" % failures)
	quit(1 if failures else 0)


func _check(example: Node) -> void:
	root.add_child(example)
	var world: Node = example.get_node("World")
	var stats: Label = example.get_node("%Stats")
	var event_log: Label = example.get_node("%EventLog")
	await process_frame
	var first_stats := stats.text
	await _frames(RUN_FRAMES)
	_expect(world.tick() > 0, "the world did not tick in %d frames" % RUN_FRAMES)
	_expect(stats.text != first_stats, "the HUD's figures did not change: " + stats.text)
	_expect(event_log.text.contains("takes the helm"), "the event log shows no first pilot: " + event_log.text)
	await _check_steering(world)
	example.get_node("%Restart").pressed.emit()
	_expect(world.tick() == 0 and world.population() == world.founders,
		"Restart did not build a new world: tick %d, population %d" % [world.tick(), world.population()])
	await process_frame
	_expect(event_log.text.begins_with("a new world"), "the event log does not show the restart: " + event_log.text)
	example.queue_free()
	await process_frame


func _check_steering(world: Node) -> void:
	var pilot: int = world.pilot_id()
	var start: Vector2 = world.cell_info(pilot).get("position", Vector2.ZERO)
	Input.action_press("ui_right")
	await process_frame
	for i in STEERED_TICKS:
		world.step_once()
	Input.action_release("ui_right")
	var end: Vector2 = world.cell_info(pilot).get("position", start)
	_expect(world.pilot_id() == pilot and end.x - start.x >= LEAST_STEERED_DISTANCE,
		"the right arrow did not steer pilot #%d right: %s to %s" % [pilot, start, end])


func _argument(key: String) -> String:
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with("--%s=" % key):
			return argument.get_slice("=", 1)
	return ""


func _expect(condition: bool, what: String) -> void:
	if not condition:
		failures += 1
		print("example check failed: " + what)


func _frames(count: int) -> void:
	for i in count:
		await process_frame
