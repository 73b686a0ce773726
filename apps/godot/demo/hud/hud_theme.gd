extends RefCounted
## The HUD's look: dark translucent panels, light text, flat rounded buttons.

const PANEL_COLOR := Color(0.035, 0.05, 0.075, 0.8)
const PANEL_EDGE := Color(0.55, 0.8, 1.0, 0.16)
const TEXT := Color(0.9, 0.94, 0.97)
const DIM_TEXT := Color(0.58, 0.66, 0.74)
## The node's pilot ring colour, so the pilot's figures read as the pilot's.
const ACCENT := Color(0.341, 0.902, 0.722)
const WARNING := Color(1.0, 0.62, 0.45)
const BUTTON := Color(0.13, 0.17, 0.23, 0.95)
const BUTTON_HOVER := Color(0.19, 0.25, 0.33, 0.95)
const BUTTON_PRESSED := Color(0.16, 0.42, 0.36, 0.95)

const FONT_SIZE := 15
const SMALL_FONT_SIZE := 12
const BIG_FONT_SIZE := 30


static func build() -> Theme:
	var theme := Theme.new()
	theme.default_font_size = FONT_SIZE
	theme.set_stylebox("panel", "PanelContainer", _box(PANEL_COLOR, PANEL_EDGE, 10, 14))
	theme.set_color("font_color", "Label", TEXT)
	theme.set_color("default_color", "RichTextLabel", TEXT)
	_style_buttons(theme)
	_style_bars(theme)
	theme.set_constant("separation", "HBoxContainer", 8)
	theme.set_constant("separation", "VBoxContainer", 6)
	return theme


static func _style_buttons(theme: Theme) -> void:
	theme.set_stylebox("normal", "Button", _box(BUTTON, Color(1, 1, 1, 0.06), 6, 10))
	theme.set_stylebox("hover", "Button", _box(BUTTON_HOVER, Color(1, 1, 1, 0.12), 6, 10))
	theme.set_stylebox("pressed", "Button", _box(BUTTON_PRESSED, ACCENT * Color(1, 1, 1, 0.7), 6, 10))
	theme.set_stylebox("hover_pressed", "Button", _box(BUTTON_PRESSED, ACCENT, 6, 10))
	theme.set_stylebox("disabled", "Button", _box(BUTTON * Color(1, 1, 1, 0.5), Color(0, 0, 0, 0), 6, 10))
	theme.set_stylebox("focus", "Button", StyleBoxEmpty.new())
	theme.set_color("font_color", "Button", TEXT)
	theme.set_color("font_hover_color", "Button", Color.WHITE)
	theme.set_color("font_pressed_color", "Button", Color.WHITE)
	theme.set_color("font_hover_pressed_color", "Button", Color.WHITE)
	theme.set_color("font_disabled_color", "Button", DIM_TEXT * Color(1, 1, 1, 0.6))


static func _style_bars(theme: Theme) -> void:
	theme.set_stylebox("background", "ProgressBar", _box(Color(1, 1, 1, 0.08), Color(0, 0, 0, 0), 4, 0))
	theme.set_stylebox("fill", "ProgressBar", _box(ACCENT * Color(1, 1, 1, 0.85), Color(0, 0, 0, 0), 4, 0))
	theme.set_stylebox("slider", "HSlider", _box(Color(1, 1, 1, 0.12), Color(0, 0, 0, 0), 3, 0, 4))
	theme.set_stylebox("grabber_area", "HSlider", _box(WARNING * Color(1, 1, 1, 0.8), Color(0, 0, 0, 0), 3, 0, 4))
	theme.set_stylebox("grabber_area_highlight", "HSlider", _box(WARNING, Color(0, 0, 0, 0), 3, 0, 4))


static func _box(fill: Color, edge: Color, radius: int, margin: int, height := 0) -> StyleBoxFlat:
	var box := StyleBoxFlat.new()
	box.bg_color = fill
	box.border_color = edge
	box.set_border_width_all(1 if edge.a > 0.0 else 0)
	box.set_corner_radius_all(radius)
	box.content_margin_left = margin
	box.content_margin_right = margin
	box.content_margin_top = margin * 0.6
	box.content_margin_bottom = margin * 0.6
	if height > 0:
		box.content_margin_top = height * 0.5
		box.content_margin_bottom = height * 0.5
	return box
