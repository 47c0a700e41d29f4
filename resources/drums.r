# The texts of the drum views. The drum sets, the master list of drum names
# and their weights are written at build time by tools/make_drum_sets.py.

# A track uses more pitches than a drum set has rows for.
resource 'KSTR' 3200 { "This track uses more drums than a drum set has rows for: a set holds at most 127 drums, and the notes of the other pitches show no row." }
