# The texts of the drum views. The drum sets, the master list of drum names
# and their weights are written at build time by tools/make_drum_sets.py.

# A track uses more pitches than a drum set has rows for.
resource 'KSTR' 3200 { "This track uses more drums than a drum set has rows for: a set holds at most 127 drums, and the notes of the other pitches show no row." }

# A row was asked for on a set that has its 127.
resource 'KSTR' 3201 { "This drum set has no room for another row: a set holds at most 127 drums." }

# A new drum was named on a set that has its 128 own names.
resource 'KSTR' 3202 { "This drum set has no room for another drum name: a set holds at most 128 names of its own." }

# The prompt of the Drum Set Editor's "Add User Drum...".
resource 'KSTR' 3203 { "Name of the new drum:" }

# An imported file that holds no drum set.
resource 'KSTR' 3204 { "The file \"^0\" holds no drum set: it is too short to be one." }

# Drum Bars' tall-row toggle at a tall row: an arrow pointing down (a row
# of one height shows the right-pointing play arrow, 'BYBM' 143).
resource 'BYBM' 3210 "Tall drum row" { u32 0  u16 2  rect 0 0 9 9  hex "1C001C001C001C00FF807F003E001C000800" }
