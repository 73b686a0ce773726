extends Node
## A small game around a CellWorldNode, to copy from: a HUD fed by the node's
## properties and signals, the pilot cell steered with the arrow keys, and a
## button that starts a new world.
##
## The world's signals are connected in the scene (see the Node dock), so none
## is missed: the first pilot_changed comes as the world enters the tree,
## before this node is ready. The handlers only note the event; the HUD shows
## the notes every frame.

## Event lines the HUD keeps, newest first.
const EVENT_LINES := 6

var _events: PackedStringArray = []

@onready var world: CellWorldNode = $World
@onready var stats: Label = %Stats
@onready var event_log: Label = %EventLog


func _process(_delta: float) -> void:
	# The world's pilot_input is SCRIPT, so the pilot swims where the keys say
	# and idles while none is held; the mouse stays free for the HUD.
	world.steer_pilot(Input.get_vector("ui_left", "ui_right", "ui_up", "ui_down"))
	var pilot := "no pilot"
	if world.pilot_alive():
		pilot = "pilot #%d, energy %d" % [world.pilot_id(), world.pilot_energy()]
	stats.text = "Seed %d  ·  tick %d\npopulation %d  ·  species %d (%d new)\n%s" % [
		world.seed, world.tick(), world.population(), world.species_count(),
		world.species_founded_total(), pilot]
	event_log.text = "\n".join(_events)


func _note(event: String) -> void:
	_events.insert(0, event)
	_events.resize(mini(_events.size(), EVENT_LINES))


func _on_world_species_founded(species_id: int, tick: int) -> void:
	_note("species %d founded at tick %d" % [species_id, tick])


func _on_world_pilot_changed(previous_id: int, current_id: int) -> void:
	if current_id < 0:
		_note("pilot #%d lost" % previous_id)
	elif previous_id < 0:
		_note("pilot #%d takes the helm" % current_id)
	else:
		_note("pilot #%d succeeds #%d" % [current_id, previous_id])


func _on_world_selection_changed(cell_id: int) -> void:
	_note("cell #%d selected" % cell_id if cell_id >= 0 else "selection cleared")


func _on_world_followed_cell_died(cell_id: int) -> void:
	_note("followed cell #%d died" % cell_id)


func _on_world_extinct(tick: int) -> void:
	_note("the last cell died at tick %d: press Restart" % tick)


func _on_restart_pressed() -> void:
	_events.clear()
	world.new_world(randi(), world.founders)
	_note("a new world")
