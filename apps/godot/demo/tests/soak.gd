extends Node
# A long run in the engine: a hidden and a visible node at 500 ticks a second
# of frame time, the process's resident memory printed each minute of wall
# time as
# "soak: minute M rss_kb=R hidden_tick=T visible_tick=T". The driver
# (scripts/soak.sh engine) passes `-- --minutes=N`.

const TICKS_PER_SECOND := 500

var nodes: Array[Node2D] = []
var backlog := {}
var minutes := 60
var next_report := 0


func _ready() -> void:
	for arg in OS.get_cmdline_user_args():
		if arg.begins_with("--minutes="):
			minutes = int(arg.trim_prefix("--minutes="))
	for hidden in [true, false]:
		var viewport := SubViewport.new()
		viewport.size = Vector2i(640, 640)
		viewport.render_target_update_mode = SubViewport.UPDATE_ALWAYS
		add_child(viewport)
		var node: Node2D = ClassDB.instantiate("CellWorldNode")
		viewport.add_child(node)
		node.visible = not hidden
		node.set_speed_multiplier(TICKS_PER_SECOND)
		nodes.append(node)
		backlog[node] = 0.0
	report()


# While a pilot lives the node runs one tick a second; the script makes up
# the rest with single steps, so both nodes see 500 ticks a second throughout.
func _process(delta: float) -> void:
	for node in nodes:
		if node.pilot_alive():
			backlog[node] += delta * (TICKS_PER_SECOND - 1)
			while backlog[node] >= 1.0:
				node.step_once()
				backlog[node] -= 1.0
	var elapsed := Time.get_ticks_msec() / 1000.0
	if elapsed >= next_report * 60.0:
		report()
	if elapsed >= minutes * 60.0:
		get_tree().quit()


func report() -> void:
	var rss := -1
	var status := FileAccess.open("/proc/self/status", FileAccess.READ)
	# Read line by line: the file reports no length.
	while status != null and not status.eof_reached():
		var line := status.get_line()
		if line.begins_with("VmRSS:"):
			rss = int(line.split(":")[1].strip_edges().split(" ")[0])
	print("soak: minute %d rss_kb=%d hidden_tick=%d visible_tick=%d" % [next_report, rss, nodes[0].tick(), nodes[1].tick()])
	next_report += 1
