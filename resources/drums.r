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

# The strikes of the Drum Strikes and Drum Polyrhythms lanes, by velocity
# step from the loudest: the fuller the box, the louder the strike, so that
# the step shows without colour too. A repeat of a looping track shows the
# same box dotted.
resource 'BYBM' 350 "Strike 1" { u32 0  u16 2  rect 0 0 8 8  hex "FF00FF00FF00FF00FF00FF00FF00FF00" }
resource 'BYBM' 351 "Strike 2" { u32 0  u16 2  rect 0 0 8 8  hex "FF00FF00FF00E700E700FF00FF00FF00" }
resource 'BYBM' 352 "Strike 3" { u32 0  u16 2  rect 0 0 8 8  hex "FF00FF00C300C300C300C300FF00FF00" }
resource 'BYBM' 353 "Strike 4" { u32 0  u16 2  rect 0 0 8 8  hex "FF00810081008100810081008100FF00" }
resource 'BYBM' 354 "Strike 5" { u32 0  u16 2  rect 0 0 8 8  hex "00007E0042004200420042007E000000" }
resource 'BYBM' 355 "Strike 6" { u32 0  u16 2  rect 0 0 8 8  hex "000000003C00240024003C0000000000" }
resource 'BYBM' 358 "Repeated strike 1" { u32 0  u16 2  rect 0 0 8 8  hex "AA005500AA005500AA005500AA005500" }
resource 'BYBM' 359 "Repeated strike 2" { u32 0  u16 2  rect 0 0 8 8  hex "AA005500AA004500A2005500AA005500" }
resource 'BYBM' 360 "Repeated strike 3" { u32 0  u16 2  rect 0 0 8 8  hex "AA0055008200410082004100AA005500" }
resource 'BYBM' 361 "Repeated strike 4" { u32 0  u16 2  rect 0 0 8 8  hex "AA000100800001008000010080005500" }
resource 'BYBM' 362 "Repeated strike 5" { u32 0  u16 2  rect 0 0 8 8  hex "0000540002004000020040002A000000" }
resource 'BYBM' 363 "Repeated strike 6" { u32 0  u16 2  rect 0 0 8 8  hex "00000000280004002000140000000000" }
