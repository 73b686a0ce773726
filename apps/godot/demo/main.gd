extends Node
## Stops the demo with one clear message when the extension did not load,
## before the HUD would fail on every call to the missing world.


func _enter_tree() -> void:
	if ClassDB.class_exists("CellWorldNode"):
		return
	printerr("demo: the class CellWorldNode is not registered: the tavimor extension did not load. ",
		"Build it with scripts/build.sh release, which installs it into addons/tavimor/bin/.")
	for child in get_children():
		remove_child(child)
		child.free()
	get_tree().quit(1)
