extends PanelContainer
## The selected cell: its figures, its genes (class colours and target phrases)
## and its line of descent. Hidden while nothing is selected.

const Format := preload("res://hud/format.gd")
const HudTheme := preload("res://hud/hud_theme.gd")
const Widgets := preload("res://hud/widgets.gd")
const EnergyMeter := preload("res://hud/energy_meter.gd")

## The reports express the whole genome and index the whole ancestry log, so
## they are rebuilt at most this often while the world runs.
const REPORT_INTERVAL := 0.25
const ANCESTORS_SHOWN := 8
const SENSE_FULL := 1000

var world: Node2D

var _swatch: ColorRect
var _title: Label
var _subtitle: Label
var _energy: EnergyMeter
var _body_line: Label
var _sense_bars := {}
var _genes_caption: Label
var _genes: RichTextLabel
var _ancestry_caption: Label
var _ancestry: RichTextLabel
var _report_key := ""
var _since_report := REPORT_INTERVAL


func _ready() -> void:
	# Clicks on the panel belong to it, not to the cells drawn beneath.
	mouse_filter = Control.MOUSE_FILTER_STOP
	custom_minimum_size = Vector2(340, 0)
	var column := Widgets.vbox(8)
	add_child(column)
	column.add_child(_build_header())
	_subtitle = Widgets.label("", HudTheme.FONT_SIZE - 1, HudTheme.DIM_TEXT)
	column.add_child(_subtitle)
	_energy = EnergyMeter.new("energy")
	column.add_child(_energy)
	_body_line = Widgets.label()
	column.add_child(_body_line)
	column.add_child(_build_senses())
	_genes_caption = Widgets.caption("genes")
	column.add_child(_genes_caption)
	column.add_child(_build_genes_list())
	_ancestry_caption = Widgets.caption("ancestry")
	column.add_child(_ancestry_caption)
	_ancestry = _rich_text()
	column.add_child(_ancestry)
	hide()


func refresh(delta: float) -> void:
	var id: int = world.selected_id()
	var ancestry_json: String = world.selected_ancestry_json()
	visible = id >= 0 or ancestry_json != "[]"
	if not visible:
		return
	_show_figures(id)
	_since_report += delta
	var key := "%d@%d" % [id, world.tick()]
	if key != _report_key and _since_report >= REPORT_INTERVAL:
		_report_key = key
		_since_report = 0.0
		_show_genes(JSON.parse_string(world.selected_genes_json()))
		_show_ancestry(JSON.parse_string(ancestry_json))


func _build_header() -> HBoxContainer:
	var header := Widgets.hbox(10)
	_swatch = Widgets.swatch(Color.WHITE, 16)
	header.add_child(_swatch)
	_title = Widgets.label("", 20)
	_title.size_flags_horizontal = Control.SIZE_EXPAND_FILL
	header.add_child(_title)
	var close := Widgets.button("×", "Deselect (Esc)", func(): world.deselect())
	header.add_child(close)
	return header


func _build_senses() -> GridContainer:
	var grid := GridContainer.new()
	grid.columns = 3
	grid.add_theme_constant_override("h_separation", 10)
	Widgets.passive(grid)
	for sense in ["vision", "hearing", "smell"]:
		grid.add_child(Widgets.caption(sense))
		var bar := Widgets.bar(170)
		bar.max_value = SENSE_FULL
		bar.size_flags_vertical = Control.SIZE_SHRINK_CENTER
		bar.add_theme_stylebox_override("fill", _sense_fill())
		grid.add_child(bar)
		var value := Widgets.label()
		grid.add_child(value)
		_sense_bars[sense] = [bar, value]
	return grid


func _build_genes_list() -> ScrollContainer:
	var scroll := ScrollContainer.new()
	scroll.horizontal_scroll_mode = ScrollContainer.SCROLL_MODE_DISABLED
	scroll.size_flags_vertical = Control.SIZE_EXPAND_FILL
	scroll.custom_minimum_size = Vector2(0, 120)
	_genes = _rich_text()
	_genes.size_flags_horizontal = Control.SIZE_EXPAND_FILL
	scroll.add_child(_genes)
	return scroll


func _show_figures(id: int) -> void:
	var species: int = world.selected_species()
	_swatch.color = Format.species_color(species)
	if id < 0:
		_title.text = "Cell (died)"
		_subtitle.text = "its genes went with it; its line of descent is kept"
	else:
		_title.text = "Cell #%d" % id
		_subtitle.text = "species %d  ·  age %s" % [species, Format.age_text(world.selected_age_seconds())]
	_energy.show_energy(world.selected_energy())
	_body_line.text = "moves by %s  ·  %d organelles  ·  %d limbs" % [
		world.selected_mode(), world.selected_organelles(), world.selected_limbs()]
	_show_sense("vision", world.selected_vision())
	_show_sense("hearing", world.selected_hearing())
	_show_sense("smell", world.selected_smell())


func _show_sense(sense: String, value: int) -> void:
	_sense_bars[sense][0].value = value
	_sense_bars[sense][1].text = str(value)


func _show_genes(genes: Array) -> void:
	_genes_caption.text = "GENES (%d)" % genes.size()
	var lines := PackedStringArray()
	for gene in genes:
		lines.append(_gene_line(gene))
	_genes.text = "\n".join(lines) if not lines.is_empty() else _dim("no genes to show")


func _gene_line(gene: Dictionary) -> String:
	var hex: String = gene["class_hex"]
	var line := "[bgcolor=%s]  [/bgcolor] [color=%s]%s[/color] %s" % [
		hex, hex, gene["class"], _dim("x%.2f" % (gene["expression"] / 1000.0))]
	match int(gene["sign"]):
		1: line += _dim(" activator")
		-1: line += _dim(" repressor")
	if gene["truncated"]:
		line += " [color=#%s]truncated[/color]" % HudTheme.WARNING.to_html(false)
	var targets: Array = gene["targets"]
	if not targets.is_empty():
		line += "\n      " + ", ".join(PackedStringArray(targets))
	return line


func _show_ancestry(records: Array) -> void:
	_ancestry_caption.text = "ANCESTRY (founder)" if records.size() <= 1 else "ANCESTRY (%d generations)" % (records.size() - 1)
	var lines := PackedStringArray()
	for record in records.slice(0, ANCESTORS_SHOWN):
		lines.append(_ancestor_line(record))
	if records.size() > ANCESTORS_SHOWN:
		var founder: Dictionary = records.back()
		lines.append(_dim("... %d more, back to founder #%d" % [
			records.size() - ANCESTORS_SHOWN, founder["id"]]))
	_ancestry.text = "\n".join(lines)


func _ancestor_line(record: Dictionary) -> String:
	var species := int(record["species"])
	var born := int(record["birth_tick"])
	return "[color=#%s]#%d[/color]  species %d  %s" % [
		Format.species_color(species).to_html(false), record["id"], species,
		_dim("founder" if born == 0 else "born " + Format.tick_time_text(born))]


func _rich_text() -> RichTextLabel:
	var text := RichTextLabel.new()
	text.bbcode_enabled = true
	text.fit_content = true
	text.scroll_active = false
	text.add_theme_font_size_override("normal_font_size", HudTheme.FONT_SIZE - 1)
	return Widgets.passive(text)


func _dim(text: String) -> String:
	return "[color=#%s]%s[/color]" % [HudTheme.DIM_TEXT.to_html(false), text]


func _sense_fill() -> StyleBoxFlat:
	var fill := StyleBoxFlat.new()
	fill.bg_color = Color(0.7, 0.95, 1.0, 0.7)  # the node's sense-ring tint
	fill.set_corner_radius_all(4)
	return fill
