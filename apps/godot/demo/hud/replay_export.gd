extends RefCounted
## "Export replay": the game recorded since it started, the last load or the
## last export, written under user://replays/. `tavimor-sim --replay FILE` and
## CellWorldNode.play_replay play such a file again, tick for tick.

const Widgets := preload("res://hud/widgets.gd")

const FOLDER := "user://replays"


## Starts the recording the button exports; notify takes the line to show.
static func button(world: Node2D, notify: Callable) -> Button:
	world.start_recording()
	return Widgets.button("Export replay", "Write the game so far as a replay under " + FOLDER,
		func(): notify.call(export_replay(world)))


static func export_replay(world: Node2D) -> String:
	var bytes: PackedByteArray = world.stop_recording()
	world.start_recording()
	DirAccess.make_dir_recursive_absolute(FOLDER)
	var stamp := Time.get_datetime_string_from_system().replace(":", "-")
	var path := FOLDER.path_join("replay-%s-tick-%d.replay" % [stamp, world.tick()])
	var file := FileAccess.open(path, FileAccess.WRITE)
	if file == null:
		return "Replay not written: %s" % error_string(FileAccess.get_open_error())
	file.store_buffer(bytes)
	file.close()
	return "Replay written: %s (%d bytes)" % [ProjectSettings.globalize_path(path), bytes.size()]


## A recording cannot follow the world through a load (load_state refuses
## while one is on), so the game recorded so far is set aside and a new
## recording starts from whatever world the load leaves.
static func across_load(world: Node2D, load: Callable) -> Error:
	world.stop_recording()
	var error: Error = load.call()
	world.start_recording()
	return error
