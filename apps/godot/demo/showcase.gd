extends Node
## Unattended run for machines without a screen, started with
## `-- --showcase SECONDS [--screenshots DIR]`: fast-forwards the world, clicks
## the cell at the screen centre so its panel shows, prints the HUD's figures
## once per in-game minute and each notice, saves a screenshot every second
## into DIR, and quits after SECONDS. A third of the way in it saves the game
## in the last slot, at two thirds it loads it back and checks that the
## world is the one saved, and at the end it exports the replay of the game
## since that load. Without --showcase it leaves the game alone.

const SHOWCASE_FLAG := "--showcase"
const SCREENSHOTS_FLAG := "--screenshots"
const DEFAULT_SECONDS := 45.0
const TICKS_PER_MINUTE := 300
## A living pilot holds the node's own clock at one tick per second, so the
## showcase drives the ticks itself: one in-game minute per second. Run it at
## 60 frames per second so the pilot's steering is renewed every 5 ticks.
const TICKS_PER_SECOND := 300
const MAX_TICKS_PER_FRAME := 500
const SaveSlots := preload("res://hud/save_slots.gd")
const ReplayExport := preload("res://hud/replay_export.gd")

@export var world_path: NodePath
@export var hud_path: NodePath

var _world: Node2D
var _hud: Control
var _seconds := 0.0
var _screenshot_dir := ""
var _elapsed := 0.0
var _next_second := 1.0
var _tick_credit := 0.0
var _last_minute := -1
var _saved: PackedByteArray
var _saved_at := false
var _loaded_at := false


func _ready() -> void:
	var args := OS.get_cmdline_user_args()
	if args.find(SHOWCASE_FLAG) < 0:
		queue_free()
		return
	_seconds = _argument_after(args, SHOWCASE_FLAG).to_float()
	if _seconds <= 0.0:
		_seconds = DEFAULT_SECONDS
	_screenshot_dir = _argument_after(args, SCREENSHOTS_FLAG)
	if _screenshot_dir != "" and DisplayServer.get_name() == "headless":
		print("showcase: a headless run renders nothing, so it takes no screenshots")
		_screenshot_dir = ""
	_world = get_node(world_path)
	_hud = get_node(hud_path)
	# Step before the HUD reads the frame's figures.
	process_priority = -1
	_world.set_auto_step(false)
	_hud.rate_caption = "showcase: one in-game minute per second"
	_hud.notice_posted.connect(func(text: String): print("notice: ", text))
	print("showcase: %.0f s, %d ticks per second" % [_seconds, TICKS_PER_SECOND])


func _process(delta: float) -> void:
	_print_new_minute()
	_run_ticks(delta)
	_elapsed += delta
	if _elapsed >= _next_second:
		_next_second += 1.0
		_every_second()
	_exercise_save_slots()
	if _elapsed >= _seconds:
		print("showcase: ", ReplayExport.export_replay(_world))
		print("showcase: done at tick %d" % _world.tick())
		get_tree().quit()


func _every_second() -> void:
	var centre := get_viewport().get_visible_rect().size * 0.5
	# The pointer rests at the centre, where the camera holds the pilot.
	Input.warp_mouse(centre)
	if _world.selected_id() < 0:
		_click(centre)
	if _screenshot_dir != "":
		_save_screenshot()


func _exercise_save_slots() -> void:
	var slot := SaveSlots.COUNT
	if not _saved_at and _elapsed >= _seconds / 3.0:
		_saved_at = true
		if _hud.save_slot(slot):
			_saved = _world.save_state()
			print("showcase: saved slot %d at tick %d" % [slot, _world.tick()])
	elif _saved_at and not _loaded_at and _elapsed >= _seconds * 2.0 / 3.0:
		_loaded_at = true
		if not _saved.is_empty() and _hud.load_slot(slot):
			var same: bool = _world.save_state() == _saved
			print("showcase: loaded slot %d, back at tick %d (%s)" % [
				slot, _world.tick(), "the world saved" if same else "NOT the world saved"])


func _run_ticks(delta: float) -> void:
	_tick_credit += delta * TICKS_PER_SECOND
	var due := mini(floori(_tick_credit), MAX_TICKS_PER_FRAME)
	_tick_credit -= due
	for i in due:
		_world.step_once()
		_print_new_minute()


## A press and release in place, as a player's click reaches the world.
func _click(position: Vector2) -> void:
	for pressed in [true, false]:
		var event := InputEventMouseButton.new()
		event.button_index = MOUSE_BUTTON_LEFT
		event.pressed = pressed
		event.position = position
		event.global_position = position
		get_viewport().push_input(event)


func _save_screenshot() -> void:
	var image := get_viewport().get_texture().get_image()
	if image == null or image.is_empty():
		return
	var path := _screenshot_dir.path_join("showcase-%03d.png" % roundi(_elapsed))
	if image.save_png(path) != OK:
		printerr("showcase: could not write ", path)


func _print_new_minute() -> void:
	var minute := floori(_world.tick() / float(TICKS_PER_MINUTE))
	if minute != _last_minute:
		_last_minute = minute
		print(_hud.status_line())


static func _argument_after(args: PackedStringArray, flag: String) -> String:
	var at := args.find(flag)
	return args[at + 1] if at >= 0 and at + 1 < args.size() else ""
