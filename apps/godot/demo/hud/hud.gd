extends Control
## The demo's HUD. It knows the world only through the CellWorldNode's script
## methods: it polls them every frame and steers the world through the few
## that change it.

signal notice_posted(text: String)

const Format := preload("res://hud/format.gd")
const HudTheme := preload("res://hud/hud_theme.gd")
const Widgets := preload("res://hud/widgets.gd")
const CellPanel := preload("res://hud/cell_panel.gd")
const Notices := preload("res://hud/notices.gd")
const EnergyMeter := preload("res://hud/energy_meter.gd")
const SaveSlots := preload("res://hud/save_slots.gd")
const ReplayExport := preload("res://hud/replay_export.gd")

const SPEEDS: Array[int] = [1, 10, 100, 500]
const HAZARD_MAX := 200
const HAZARD_STEP := 5

@export var world_path: NodePath

var world: Node2D
## Replaces the tick-rate text while something else drives the clock.
var rate_caption := ""

var _speed := 1
var _slot := 1
var _last_speciation_tick := -1
var _figures := {}
var _clock: Label
var _day: Label
var _phase: Label
var _pilot_title: Label
var _pilot_state: Label
var _pilot_energy: EnergyMeter
var _pilot_details: Label
var _traits: Label
var _rate: Label
var _camera: Label
var _hazard_slider: HSlider
var _hazard_value: Label
var _pause_button: Button
var _follow_button: Button
var _stop_button: Button
var _speed_buttons := {}
var _notices: Notices
var _cell_panel: CellPanel


func _ready() -> void:
	world = get_node(world_path)
	theme = HudTheme.build()
	set_anchors_and_offsets_preset(Control.PRESET_FULL_RECT)
	Widgets.passive(self)
	_build_layout()


func _process(delta: float) -> void:
	_show_clock()
	_show_population()
	_show_pilot()
	_show_controls()
	_cell_panel.refresh(delta)
	_announce_speciation()
	_announce_followed_death()


## The HUD's figures on one line, for runs without a screen.
func status_line() -> String:
	return "day %d %s %s population=%d species=%d max_generation=%d pilot_energy=%d pilot_generation=%d food=%d hazard=%d" % [
		world.day(), _clock_text(), _phase_text(), world.population(), world.species_count(),
		world.max_generation(), world.pilot_energy(), world.pilot_generation(),
		world.resource_pool(), world.hazard()]


func post_notice(text: String, color := HudTheme.TEXT) -> void:
	_notices.post(text, color)
	notice_posted.emit(text)


func _unhandled_key_input(event: InputEvent) -> void:
	if not event.is_pressed() or event.is_echo():
		return
	match event.keycode:
		KEY_SPACE: _toggle_pause()
		KEY_PERIOD, KEY_RIGHT: world.step_once()
		KEY_1, KEY_2, KEY_3, KEY_4: _choose_speed(SPEEDS[event.keycode - KEY_1])
		KEY_F: world.follow_selected()
		KEY_U: world.stop_following()
		KEY_ESCAPE: world.deselect()
		KEY_F5: save_slot(_slot)
		KEY_F9: load_slot(_slot)


## Saves the game in a slot and says so; true when it is written.
func save_slot(slot: int) -> bool:
	var error := SaveSlots.write_slot(world, slot)
	if error != OK:
		post_notice("Slot %d could not be saved: %s" % [slot, error_string(error)], HudTheme.WARNING)
		return false
	post_notice("Saved to slot %d  ·  day %d, %s" % [slot, world.day(), _clock_text()])
	return true


## Loads a slot into the world and says so; a refused slot leaves the game as it was.
func load_slot(slot: int) -> bool:
	var error := ReplayExport.across_load(world, func(): return SaveSlots.read_slot(world, slot))
	if error != OK:
		var reason := "it is empty" if error == ERR_FILE_NOT_FOUND else error_string(error)
		post_notice("Slot %d not loaded: %s" % [slot, reason], HudTheme.WARNING)
		return false
	var speed: int = world.speed_multiplier()
	if _speed_buttons.has(speed):
		_choose_speed(speed)
	post_notice("Loaded slot %d  ·  day %d, %s" % [slot, world.day(), _clock_text()])
	return true


# --- layout ---------------------------------------------------------------

func _build_layout() -> void:
	var margin := MarginContainer.new()
	margin.set_anchors_and_offsets_preset(Control.PRESET_FULL_RECT)
	for side in ["left", "right", "top", "bottom"]:
		margin.add_theme_constant_override("margin_" + side, 16)
	add_child(Widgets.passive(margin))
	var rows := Widgets.vbox(12)
	margin.add_child(rows)
	var top := Widgets.hbox(16)
	top.size_flags_vertical = Control.SIZE_EXPAND_FILL
	rows.add_child(top)
	top.add_child(_build_left_column())
	top.add_child(_build_notices())
	_cell_panel = CellPanel.new()
	_cell_panel.world = world
	_cell_panel.size_flags_vertical = Control.SIZE_EXPAND_FILL
	top.add_child(_cell_panel)
	var controls := _build_controls()
	controls.size_flags_horizontal = Control.SIZE_SHRINK_CENTER
	rows.add_child(controls)


func _build_left_column() -> VBoxContainer:
	var column := Widgets.vbox(12)
	column.custom_minimum_size = Vector2(290, 0)
	column.add_child(_build_clock_panel())
	column.add_child(_build_pilot_panel())
	column.add_child(Widgets.panel(_build_save_control()))
	return column


func _build_clock_panel() -> PanelContainer:
	var column := Widgets.vbox(10)
	var clock_row := Widgets.hbox(14)
	_clock = Widgets.label("", HudTheme.BIG_FONT_SIZE)
	clock_row.add_child(_clock)
	var day_column := Widgets.vbox(0)
	day_column.size_flags_vertical = Control.SIZE_SHRINK_CENTER
	_day = Widgets.label("", HudTheme.FONT_SIZE + 1)
	_phase = Widgets.label("", HudTheme.SMALL_FONT_SIZE + 1, HudTheme.DIM_TEXT)
	day_column.add_child(_day)
	day_column.add_child(_phase)
	clock_row.add_child(day_column)
	column.add_child(clock_row)
	var grid := GridContainer.new()
	grid.columns = 2
	grid.add_theme_constant_override("h_separation", 24)
	grid.add_theme_constant_override("v_separation", 6)
	column.add_child(Widgets.passive(grid))
	for figure in ["population", "species", "max generation", "food pool"]:
		grid.add_child(_figure(figure))
	return Widgets.panel(column)


func _figure(name: String) -> VBoxContainer:
	var cell := Widgets.vbox(0)
	var value := Widgets.label("", HudTheme.FONT_SIZE + 5)
	cell.add_child(value)
	cell.add_child(Widgets.caption(name))
	_figures[name] = value
	return cell


func _build_pilot_panel() -> PanelContainer:
	var column := Widgets.vbox(6)
	var title_row := Widgets.hbox()
	_pilot_title = Widgets.label("", HudTheme.FONT_SIZE, HudTheme.ACCENT)
	title_row.add_child(_pilot_title)
	_pilot_state = Widgets.label("", HudTheme.SMALL_FONT_SIZE + 1, HudTheme.DIM_TEXT)
	_pilot_state.size_flags_vertical = Control.SIZE_SHRINK_CENTER
	title_row.add_child(_pilot_state)
	column.add_child(title_row)
	_pilot_energy = EnergyMeter.new()
	column.add_child(_pilot_energy)
	_pilot_details = Widgets.label("", HudTheme.FONT_SIZE - 1, HudTheme.DIM_TEXT)
	column.add_child(_pilot_details)
	return Widgets.panel(column)


func _build_notices() -> VBoxContainer:
	_notices = Notices.new()
	_notices.size_flags_horizontal = Control.SIZE_EXPAND_FILL
	return _notices


func _build_controls() -> PanelContainer:
	var column := Widgets.vbox(8)
	_traits = Widgets.label("", HudTheme.FONT_SIZE, HudTheme.TEXT)
	_traits.horizontal_alignment = HORIZONTAL_ALIGNMENT_CENTER
	column.add_child(_traits)
	var row := Widgets.hbox(10)
	row.add_child(_build_hazard_control())
	row.add_child(VSeparator.new())
	row.add_child(_build_speed_control())
	row.add_child(VSeparator.new())
	_pause_button = Widgets.button("Pause", "Pause or resume the world (Space)", _toggle_pause)
	_pause_button.custom_minimum_size = Vector2(84, 0)
	row.add_child(_pause_button)
	row.add_child(Widgets.button("Step", "Advance one tick (. or Right)", func(): world.step_once()))
	row.add_child(VSeparator.new())
	_follow_button = Widgets.button("Follow selected", "Camera follows the selected cell (F)", func(): world.follow_selected())
	row.add_child(_follow_button)
	_stop_button = Widgets.button("Stop following", "Camera returns to the whole dish (U)", func(): world.stop_following())
	row.add_child(_stop_button)
	row.add_child(VSeparator.new())
	row.add_child(ReplayExport.button(world, post_notice))
	column.add_child(row)
	var status_row := Widgets.hbox(24)
	status_row.alignment = BoxContainer.ALIGNMENT_CENTER
	_rate = Widgets.label("", HudTheme.SMALL_FONT_SIZE + 1, HudTheme.DIM_TEXT)
	_camera = Widgets.label("", HudTheme.SMALL_FONT_SIZE + 1, HudTheme.DIM_TEXT)
	status_row.add_child(_rate)
	status_row.add_child(_camera)
	status_row.add_child(Widgets.label("drag: pan  ·  wheel: zoom  ·  double click: reset  ·  click: select  ·  pointer: steers the pilot",
		HudTheme.SMALL_FONT_SIZE + 1, HudTheme.DIM_TEXT))
	column.add_child(status_row)
	var panel := Widgets.panel(column)
	# Clicks between the buttons stay in the bar.
	panel.mouse_filter = Control.MOUSE_FILTER_STOP
	return panel


func _build_hazard_control() -> HBoxContainer:
	var box := Widgets.hbox()
	box.add_child(_vertically_centred(Widgets.caption("hazard")))
	_hazard_slider = HSlider.new()
	_hazard_slider.max_value = HAZARD_MAX
	_hazard_slider.step = HAZARD_STEP
	_hazard_slider.custom_minimum_size = Vector2(150, 0)
	_hazard_slider.size_flags_vertical = Control.SIZE_SHRINK_CENTER
	_hazard_slider.focus_mode = Control.FOCUS_NONE
	_hazard_slider.tooltip_text = "Energy every cell loses per tick (30% of it inside a shelter)"
	_hazard_slider.value_changed.connect(func(value: float): world.set_hazard(int(value)))
	box.add_child(_hazard_slider)
	_hazard_value = Widgets.label()
	_hazard_value.custom_minimum_size = Vector2(32, 0)
	box.add_child(_vertically_centred(_hazard_value))
	return box


func _build_speed_control() -> HBoxContainer:
	var box := Widgets.hbox(4)
	box.add_child(_vertically_centred(Widgets.caption("speed")))
	var group := ButtonGroup.new()
	for i in SPEEDS.size():
		var speed := SPEEDS[i]
		var button := Widgets.button("%d×" % speed, "%d ticks per second when no pilot lives (%d)" % [speed, i + 1],
			func(): _choose_speed(speed))
		button.toggle_mode = true
		button.button_group = group
		button.button_pressed = speed == _speed
		box.add_child(button)
		_speed_buttons[speed] = button
	return box


func _build_save_control() -> HBoxContainer:
	var box := Widgets.hbox(4)
	box.add_child(_vertically_centred(Widgets.caption("save slot")))
	var group := ButtonGroup.new()
	for slot in range(1, SaveSlots.COUNT + 1):
		var button := Widgets.button(str(slot), "Save slot %d, a file under user://saves" % slot,
			func(): _slot = slot)
		button.toggle_mode = true
		button.button_group = group
		button.button_pressed = slot == _slot
		box.add_child(button)
	box.add_child(Widgets.button("Save", "Save the game in the chosen slot (F5)", func(): save_slot(_slot)))
	box.add_child(Widgets.button("Load", "Load the game from the chosen slot (F9)", func(): load_slot(_slot)))
	return box


func _vertically_centred(control: Control) -> Control:
	control.size_flags_vertical = Control.SIZE_SHRINK_CENTER
	return control


# --- polling --------------------------------------------------------------

func _show_clock() -> void:
	_clock.text = _clock_text()
	_day.text = "Day %d" % world.day()
	_phase.text = _phase_text()
	_phase.add_theme_color_override("font_color", Color(1.0, 0.86, 0.5) if world.is_daytime() else Color(0.6, 0.7, 1.0))


func _show_population() -> void:
	_figures["population"].text = Format.grouped(world.population())
	_figures["species"].text = str(world.species_count())
	_figures["max generation"].text = str(world.max_generation())
	_figures["food pool"].text = Format.grouped(world.resource_pool())
	_traits.text = world.dominant_traits_summary()


func _show_pilot() -> void:
	var alive: bool = world.pilot_alive()
	# While the pilot lives the node keeps the camera on it.
	var pilot: int = world.followed_id() if alive else -1
	_pilot_title.text = "PILOT #%d" % pilot if pilot >= 0 else "PILOT"
	_pilot_state.text = "steered by your pointer" if alive else "no pilot left"
	_pilot_energy.show_energy(world.pilot_energy())
	_pilot_details.text = "generation %d  ·  speed %d" % [world.pilot_generation(), world.pilot_speed()]


func _show_controls() -> void:
	var hazard: int = world.hazard()
	_hazard_slider.set_value_no_signal(hazard)
	_hazard_value.text = str(hazard)
	var running: bool = world.auto_step()
	_pause_button.text = "Pause" if running else "Resume"
	_follow_button.disabled = world.selected_id() < 0
	var followed: int = world.followed_id()
	_stop_button.disabled = followed < 0
	_camera.text = "camera on #%d" % followed if followed >= 0 else "camera free"
	_rate.text = rate_caption if rate_caption != "" else _rate_text(running)


func _rate_text(running: bool) -> String:
	if not running:
		return "paused"
	if world.pilot_alive():
		return "1 tick/s while the pilot lives"
	return "%d ticks/s" % _speed


func _announce_speciation() -> void:
	var tick: int = world.tick()
	if world.speciation_event_count() > 0 and tick != _last_speciation_tick:
		_last_speciation_tick = tick
		post_notice("New species founded  ·  %d species now" % world.species_count(), HudTheme.ACCENT)


func _announce_followed_death() -> void:
	var id: int = world.take_followed_death_id()
	if id < 0:
		return
	var text := "Followed cell #%d died, aged %s" % [id, Format.age_text(world.followed_death_age())]
	if world.pilot_alive():
		text += "  ·  the pilot passes to a descendant"
	post_notice(text, HudTheme.WARNING)


# --- actions --------------------------------------------------------------

func _toggle_pause() -> void:
	world.set_auto_step(not world.auto_step())


func _choose_speed(speed: int) -> void:
	_speed = speed
	world.set_speed_multiplier(speed)
	_speed_buttons[speed].button_pressed = true


func _clock_text() -> String:
	return Format.clock_text(world.hour(), world.minute(), world.second())


func _phase_text() -> String:
	return "day" if world.is_daytime() else "night"
