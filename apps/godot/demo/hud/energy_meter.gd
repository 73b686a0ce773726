extends HBoxContainer
## A cell's energy as a bar that fills toward division, with the figure beside it.

const Format := preload("res://hud/format.gd")
const Widgets := preload("res://hud/widgets.gd")

var _bar: ProgressBar
var _value: Label


func _init(caption := "") -> void:
	Widgets.passive(self)
	add_theme_constant_override("separation", 8)
	if caption != "":
		add_child(Widgets.caption(caption))
	_bar = Widgets.bar()
	_bar.max_value = Format.DIVISION_ENERGY
	_bar.size_flags_horizontal = Control.SIZE_EXPAND_FILL
	_bar.size_flags_vertical = Control.SIZE_SHRINK_CENTER
	add_child(_bar)
	_value = Widgets.label()
	add_child(_value)


func show_energy(energy: int) -> void:
	_bar.value = energy
	_value.text = Format.grouped(energy)
