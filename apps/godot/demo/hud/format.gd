extends RefCounted
## Text and colour helpers shared by the HUD's panels.

const TICKS_PER_SECOND := 5
const SECONDS_PER_DAY := 86400
## A cell divides when its energy reaches this; the energy bars fill toward it.
const DIVISION_ENERGY := 60000


static func clock_text(hour: int, minute: int, second: int) -> String:
	return "%02d:%02d:%02d" % [hour, minute, second]


## A world tick as "day D hh:mm:ss", for birth ticks in the ancestry list.
static func tick_time_text(tick: int) -> String:
	var seconds := floori(tick / float(TICKS_PER_SECOND))
	var day := floori(seconds / float(SECONDS_PER_DAY))
	var in_day := seconds - day * SECONDS_PER_DAY
	return "day %d %s" % [day, clock_text(floori(in_day / 3600.0), floori(in_day / 60.0) % 60, in_day % 60)]


static func age_text(seconds: int) -> String:
	if seconds < 60:
		return "%ds" % seconds
	if seconds < 3600:
		return "%dm %02ds" % [floori(seconds / 60.0), seconds % 60]
	return "%dh %02dm" % [floori(seconds / 3600.0), floori(seconds / 60.0) % 60]


## 1234567 as "1,234,567".
static func grouped(value: int) -> String:
	var digits := str(absi(value))
	var text := ""
	while digits.length() > 3:
		text = "," + digits.right(3) + text
		digits = digits.left(digits.length() - 3)
	return ("-" if value < 0 else "") + digits + text


## The body colour the world node gives every cell of this species.
static func species_color(species: int) -> Color:
	# Species ids stay far below the point where this product would wrap.
	var hue := posmod(species * 0x9E3779B1, 360) / 360.0
	return Color.from_hsv(hue, 0.65, 0.82)
