extends RefCounted
## Small builders for the HUD's controls, so every panel reads alike.

const HudTheme := preload("res://hud/hud_theme.gd")


static func label(text := "", size := HudTheme.FONT_SIZE, color := HudTheme.TEXT) -> Label:
	var result := Label.new()
	result.text = text
	result.add_theme_font_size_override("font_size", size)
	result.add_theme_color_override("font_color", color)
	result.mouse_filter = Control.MOUSE_FILTER_IGNORE
	return result


static func caption(text: String) -> Label:
	return label(text.to_upper(), HudTheme.SMALL_FONT_SIZE, HudTheme.DIM_TEXT)


## Lets clicks and wheel turns fall through to the world below.
static func passive(control: Control) -> Control:
	control.mouse_filter = Control.MOUSE_FILTER_IGNORE
	return control


static func panel(content: Control) -> PanelContainer:
	var result := PanelContainer.new()
	result.add_child(content)
	return passive(result)


static func vbox(separation := 6) -> VBoxContainer:
	var box := VBoxContainer.new()
	box.add_theme_constant_override("separation", separation)
	return passive(box)


static func hbox(separation := 8) -> HBoxContainer:
	var box := HBoxContainer.new()
	box.add_theme_constant_override("separation", separation)
	return passive(box)


static func bar(width := 0.0) -> ProgressBar:
	var bar := ProgressBar.new()
	bar.show_percentage = false
	bar.custom_minimum_size = Vector2(width, 8)
	return passive(bar)


static func button(text: String, tooltip: String, pressed: Callable) -> Button:
	var result := Button.new()
	result.text = text
	result.tooltip_text = tooltip
	result.focus_mode = Control.FOCUS_NONE
	result.pressed.connect(pressed)
	return result


static func swatch(color: Color, side := 10.0) -> ColorRect:
	var rect := ColorRect.new()
	rect.color = color
	rect.custom_minimum_size = Vector2(side, side)
	rect.size_flags_vertical = Control.SIZE_SHRINK_CENTER
	return passive(rect)
