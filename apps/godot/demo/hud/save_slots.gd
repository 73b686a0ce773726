extends RefCounted
## The demo's save slots under user://saves/: the node hands over and takes
## back the bytes of a save, the game keeps them in files.

const DIR := "user://saves"
const COUNT := 3


static func path(slot: int) -> String:
	return DIR.path_join("slot_%d.save" % slot)


static func write_slot(world: Node2D, slot: int) -> Error:
	var made := DirAccess.make_dir_recursive_absolute(DIR)
	if made != OK:
		return made
	var save: PackedByteArray = world.save_state()
	if save.is_empty():
		return ERR_UNAVAILABLE
	var file := FileAccess.open(path(slot), FileAccess.WRITE)
	if file == null:
		return FileAccess.get_open_error()
	file.store_buffer(save)
	var error := file.get_error()
	file.close()
	return error


## The node's own answer for a save it refuses; the world stays as it was.
static func read_slot(world: Node2D, slot: int) -> Error:
	if not FileAccess.file_exists(path(slot)):
		return ERR_FILE_NOT_FOUND
	var save := FileAccess.get_file_as_bytes(path(slot))
	if save.is_empty():
		return FileAccess.get_open_error()
	return world.load_state(save)
