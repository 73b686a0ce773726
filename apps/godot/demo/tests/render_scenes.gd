extends Node
# Renders fixed scenes of a paused node into PNG files, one per scene, so
# frames of two builds can be compared pixel by pixel. Run under a virtual X
# server with `-- --out=DIR`; prints "rendered NAME" per file, then "rendered
# all". Every scene is stepped by script with automatic stepping off, so its
# picture depends on the world's ticks and not on the frame rate; the only
# real-time parts are the ambient particles and the fading death markers, and
# each capture waits until the markers of its steps have faded.

const CLASS := "CellWorldNode"
const VIEW_SIZE := Vector2i(480, 360)
const MARKERS_GONE_MSEC := 800
# Frames for the camera to settle on a followed cell (0.92^240 is below 1e-8).
const SETTLE_FRAMES := 240
const CAP_HAZARD := -5000

# name, ticks stepped, hazard while stepping, follow the pilot (else hold the
# whole dish in view), click the view's centre
const SCENES := [
	["paused_start", 0, 0, false, false],
	["default_300", 300, 0, false, false],
	["followed_selected_pilot", 300, 0, true, true],
	["cap_120", 120, CAP_HAZARD, false, false],
	["cap_followed", 120, CAP_HAZARD, true, false],
]


func _ready() -> void:
	var out := ""
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with("--out="):
			out = argument.trim_prefix("--out=")
	if out.is_empty():
		push_error("render_scenes: no --out=DIR")
		get_tree().quit(2)
		return
	for scene in SCENES:
		await render(scene, out)
	print("rendered all")
	get_tree().quit(0)


func render(scene: Array, out: String) -> void:
	var started_at := Time.get_ticks_msec()
	var viewport := SubViewport.new()
	viewport.size = VIEW_SIZE
	viewport.render_target_update_mode = SubViewport.UPDATE_ALWAYS
	add_child(viewport)
	var node: Node2D = ClassDB.instantiate(CLASS)
	viewport.add_child(node)
	node.set_auto_step(false)
	if not scene[3]:
		hold_the_overview(viewport)
	node.set_hazard(scene[2])
	for i in scene[1]:
		node.step_once()
	node.set_hazard(0)
	var stepped_at := Time.get_ticks_msec()
	print("stepped ", scene[0], " in ", stepped_at - started_at, " ms")
	for i in SETTLE_FRAMES:
		await get_tree().process_frame
	if scene[4]:
		click(viewport, Vector2(VIEW_SIZE) * 0.5)
	while Time.get_ticks_msec() - stepped_at < MARKERS_GONE_MSEC:
		await get_tree().process_frame
	await RenderingServer.frame_post_draw
	var image := viewport.get_texture().get_image()
	image.save_png(out.path_join(scene[0] + ".png"))
	print("rendered ", scene[0])
	viewport.queue_free()
	await get_tree().process_frame


# A living pilot is followed every frame; a wheel notch out and back in keeps
# the camera on the whole dish instead, at zoom 1.
func hold_the_overview(viewport: SubViewport) -> void:
	for button in [MOUSE_BUTTON_WHEEL_DOWN, MOUSE_BUTTON_WHEEL_UP]:
		var event := InputEventMouseButton.new()
		event.button_index = button
		event.pressed = true
		viewport.push_input(event)


func click(viewport: SubViewport, at: Vector2) -> void:
	for pressed in [true, false]:
		var event := InputEventMouseButton.new()
		event.button_index = MOUSE_BUTTON_LEFT
		event.pressed = pressed
		event.position = at
		viewport.push_input(event)
