extends VBoxContainer
## Short messages at the top of the screen that fade out on their own.

const Widgets := preload("res://hud/widgets.gd")
const HudTheme := preload("res://hud/hud_theme.gd")

const LIFETIME := 6.0
const FADE := 1.5
const MAX_SHOWN := 4

var _ages := {}


func _ready() -> void:
	mouse_filter = Control.MOUSE_FILTER_IGNORE
	add_theme_constant_override("separation", 6)


func post(text: String, color := HudTheme.TEXT) -> void:
	var notice := Widgets.panel(Widgets.label(text, HudTheme.FONT_SIZE + 1, color))
	notice.size_flags_horizontal = Control.SIZE_SHRINK_CENTER
	add_child(notice)
	_ages[notice] = 0.0
	while get_child_count() > MAX_SHOWN:
		_remove(get_child(0))


func _process(delta: float) -> void:
	for notice in _ages.keys():
		_ages[notice] += delta
		var left: float = LIFETIME - _ages[notice]
		if left <= 0.0:
			_remove(notice)
		else:
			notice.modulate.a = clampf(left / FADE, 0.0, 1.0)


func _remove(notice: Node) -> void:
	_ages.erase(notice)
	remove_child(notice)
	notice.queue_free()
