extends Node
# Renders fixed scenes of a paused node into PNG files, one per scene, so
# frames of two builds can be compared pixel by pixel. Run under a virtual X
# server with `-- --out=DIR`; prints "rendered NAME" per file, then "rendered
# all". Every scene is stepped by script with automatic stepping off, so its
# picture depends on the world's ticks and not on the frame rate; the only
# real-time parts are the ambient particles and the fading death markers, and
# each capture waits until the markers of its steps have faded. Then a pixel
# probe checks one cell's layers against their expected colours and radii and
# prints "probe passed" or "probe FAILED: ...".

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
	await probe_the_pilot()
	get_tree().quit(0)


# A SubViewport of the known size, drawn every frame, holding a fresh node
# whose world moves only when stepped.
func view_of_a_paused_node() -> SubViewport:
	var viewport := SubViewport.new()
	viewport.size = VIEW_SIZE
	viewport.render_target_update_mode = SubViewport.UPDATE_ALWAYS
	add_child(viewport)
	var node: Node2D = ClassDB.instantiate(CLASS)
	viewport.add_child(node)
	node.set_auto_step(false)
	return viewport


func render(scene: Array, out: String) -> void:
	var started_at := Time.get_ticks_msec()
	var viewport := view_of_a_paused_node()
	var node: Node2D = viewport.get_child(0)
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


# --- pixel probe

# The drawing's own constants: a cell's glow and halo discs in its body colour.
const GLOW_ALPHA := 0.09
const HALO_ALPHA := 0.16
const HALO_RADIUS := 1.35                          # of r
const GLOW_RADII := [1.78, 2.02]                   # of r: 1.9 +- 0.12 with the pulse
const FED_RADII := [17.0 * 0.85, 17.0 * 1.45]      # r of a well-fed cell, whatever its body
const NIGHT_TINT := Color(0.01, 0.02, 0.04, 0.35)
const COLOUR_TOLERANCE := 3.0 / 255.0
const RAYS := 16
const REACH := 80


# The pilot of a fresh, paused world, followed into the view's centre and
# clicked. Along rays from the centre its pixels go body, halo, glow and
# background, each in the colour the layers blend to; where the halo and the
# glow end gives the cell's radius, which must be that of a well-fed cell. A
# wrong radius, a missing layer or a wrong colour fails. Other things on some
# rays (the appendages, a food source, the rings, a neighbour) are outvoted:
# each ray stops at the first background pixel, and the halo's and the glow's
# reaches are medians over the rays that show them.
func probe_the_pilot() -> void:
	var viewport := view_of_a_paused_node()
	var node: Node2D = viewport.get_child(0)
	for i in SETTLE_FRAMES:
		await get_tree().process_frame
	var centre := Vector2(VIEW_SIZE) * 0.5
	click(viewport, centre)
	await get_tree().process_frame
	await RenderingServer.frame_post_draw
	var image := viewport.get_texture().get_image()
	var species: int = node.selected_species()
	var fed: bool = node.pilot_energy() >= 300
	viewport.queue_free()
	var body := Color.from_hsv(float((species * 0x9E3779B1) % 360) / 360.0, 0.65, 0.82)
	var clear: Color = ProjectSettings.get_setting("rendering/environment/defaults/default_clear_color")
	var background := clear.blend(NIGHT_TINT)
	var glow := background.blend(Color(body, GLOW_ALPHA))
	var halo := glow.blend(Color(body, HALO_ALPHA))
	var problems := []
	if species < 0 or not fed:
		problems.append("the pilot was not selected, or is not well fed (species %d)" % species)
	if not near(image.get_pixelv(Vector2i(centre)), body):
		problems.append("the centre %s is not the body colour %s" % [image.get_pixelv(Vector2i(centre)), body])
	var halo_reaches := []
	var glow_reaches := []
	var background_rays := 0
	for k in RAYS:
		var direction := Vector2.from_angle(TAU * k / RAYS)
		var last := {"halo": -1, "glow": -1, "background": -1}
		for step in REACH:
			var pixel := image.get_pixelv(Vector2i((centre + direction * step).round()))
			if near(pixel, background):
				last["background"] = step
				break
			for layer in [["halo", halo], ["glow", glow]]:
				if near(pixel, layer[1]):
					last[layer[0]] = step
		if last["halo"] >= 0:
			halo_reaches.append(last["halo"])
		if last["glow"] >= 0:
			glow_reaches.append(last["glow"])
		background_rays += 1 if last["background"] > last["glow"] and last["glow"] >= 0 else 0
	var halo_reach := median(halo_reaches)
	var glow_reach := median(glow_reaches)
	print("probe: halo out to %d pixels (median of %d rays), glow out to %d (of %d), background beyond on %d" % [
		halo_reach, halo_reaches.size(), glow_reach, glow_reaches.size(), background_rays])
	if halo_reaches.size() < RAYS / 4:
		problems.append("the halo shows on %d rays only" % halo_reaches.size())
	elif not within((halo_reach + 0.5) / HALO_RADIUS, FED_RADII[0], FED_RADII[1]):
		problems.append("the halo ends at %d pixels, not at 1.35 r of a fed cell" % halo_reach)
	if glow_reaches.size() < RAYS / 2:
		problems.append("the glow shows on %d rays only" % glow_reaches.size())
	elif not within(glow_reach + 0.5, FED_RADII[0] * GLOW_RADII[0], FED_RADII[1] * GLOW_RADII[1]):
		problems.append("the glow ends at %d pixels, not at 1.9 r of a fed cell" % glow_reach)
	if background_rays < RAYS / 2:
		problems.append("the background shows beyond the glow on %d rays only" % background_rays)
	if problems.is_empty():
		print("probe passed")
	else:
		print("probe FAILED: ", "; ".join(problems))


func median(values: Array) -> int:
	if values.is_empty():
		return -1
	values.sort()
	return values[values.size() / 2]


# One pixel of slack each way for rasterisation.
func within(value: float, low: float, high: float) -> bool:
	return value >= low - 1.0 and value <= high + 1.0


func near(a: Color, b: Color) -> bool:
	return absf(a.r - b.r) <= COLOUR_TOLERANCE and absf(a.g - b.g) <= COLOUR_TOLERANCE \
		and absf(a.b - b.b) <= COLOUR_TOLERANCE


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
