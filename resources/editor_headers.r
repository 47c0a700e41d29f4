# The graphic editor's pane headers: the lane kinds' names (entry kind + 2;
# the heading of a pane and the items of its view popup), and what the
# output row of a pane shows for an empty rack: "Plug-ins" on an audio
# track, "Synths" on a MIDI track that can play a soft synth.

resource 'STR#' 147 "NEView" {
  "View",
  "Notes", "Drum Strikes", "Pitch Bend", "Controller:", "Average Velocity", "After Touch",
  "Program Change", "Poly After Touch:", "Tempo", "Audio", "Audio Volume", "Audio Pan", "EFX",
  "Send Vol:", "Send Pan:", "Master Volume", "Drum Bars"
}

resource 'STR#' 214 "EmptyRack" {
  "Plug-ins", "Synths"
}
