extends Node
# Frame speed of a full-window node holding a world at the population cap with
# no living pilot, in three phases of a fixed number of frames: running at
# 500x, paused, and paused with the node hidden. Prints one "bench:" line per
# phase with ticks per second, frames per second, the mean frame time and,
# where a renderer runs, its draw calls and primitives per frame; then the
# node's drawing (paused less hidden) and its ticks (running less paused) per
# frame. The engine's own process-time monitor is not used: it is sampled
# about once a second, not per frame. No figure is judged here.
#
#   godot --headless --path DEMO res://tests/bench_frames.tscn [-- --frames=N]

const CLASS := "CellWorldNode"
const CAP := 400
const CAP_HAZARD := -5000
# Enough food to hold the dish near the cap while the world runs.
const RUN_HAZARD := -400
const MOST_SETUP_TICKS := 1000
const SPEED := 500


func _ready() -> void:
	var frames := 240
	for argument in OS.get_cmdline_user_args():
		if argument.begins_with("--frames="):
			frames = int(argument.trim_prefix("--frames="))
	# Without a window to draw, the engine sleeps between frames; frame times
	# here should be the work alone.
	OS.low_processor_usage_mode_sleep_usec = 0
	var node: Node2D = ClassDB.instantiate(CLASS)
	add_child(node)
	node.set_auto_step(false)
	# A fed world fills to the cap. The pilot would hold the world at one
	# tick per second, so a hazard just above its energy takes it (and every
	# cell no stronger), and feeding refills the dish.
	var ticks := 0
	while (node.population() < CAP or node.pilot_alive()) and ticks < MOST_SETUP_TICKS:
		node.set_hazard(node.pilot_energy() + 1 if node.population() >= CAP and node.pilot_alive() else CAP_HAZARD)
		node.step_once()
		ticks += 1
	node.set_hazard(RUN_HAZARD)
	print("bench: setup ticks=%d population=%d pilot_alive=%s" % [ticks, node.population(), node.pilot_alive()])
	node.set_speed_multiplier(SPEED)
	node.set_auto_step(true)
	var running: float = await measure("running_500x", node, frames)
	node.set_auto_step(false)
	var paused: float = await measure("paused", node, frames)
	node.hide()
	var hidden: float = await measure("paused_hidden", node, frames)
	print("bench: draw_ms=%.3f ticks_ms=%.3f" % [paused - hidden, running - paused])
	print("bench: done")
	get_tree().quit(0)


# Answers the mean frame time in milliseconds.
func measure(phase: String, node: Node2D, frames: int) -> float:
	# One frame first, so the phase starts on a frame boundary.
	await get_tree().process_frame
	var ticks_before: int = node.tick()
	var started := Time.get_ticks_usec()
	var draw_calls := 0.0
	var primitives := 0.0
	for i in frames:
		await get_tree().process_frame
		draw_calls += Performance.get_monitor(Performance.RENDER_TOTAL_DRAW_CALLS_IN_FRAME)
		primitives += Performance.get_monitor(Performance.RENDER_TOTAL_PRIMITIVES_IN_FRAME)
	var seconds := (Time.get_ticks_usec() - started) / 1e6
	var ticks: int = node.tick() - ticks_before
	print("bench: %s frames=%d population=%d ticks_per_second=%.1f fps=%.1f frame_ms=%.3f draw_calls=%.1f primitives=%.1f" % [
		phase, frames, node.population(), ticks / seconds, frames / seconds, seconds * 1000.0 / frames,
		draw_calls / frames, primitives / frames])
	return seconds * 1000.0 / frames
