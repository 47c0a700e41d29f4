# The Transport window's help tags: a title and a text for each item of the
# window (entries 2k + 1 and 2k + 2).

resource 'STR#' 188 "TRHelpTags" {
  "Play", "Plays the song from the song position.",  # 0
  "Stop", "Stops playing or recording.",  # 1
  "Record", "Records into the record track; while playing, punches in at once.",  # 2
  "Return", "Returns to the start.",  # 3
  "Cue", "Plays the cue range.",  # 4
  "Fast Forward", "Hold to move forward bar by bar, or to play faster while playing.",  # 5
  "Record Loop", "Click to record loop after loop.",  # 6
  "Cue Loop", "Click to play the cue range over and over.",  # 7
  "Punch", "Click to enable/disable. Click the door for options.",  # 8
  "Metronome", "Click to enable/disable. Click the door for options.",  # 9
  "Sync", "Click to choose what the song plays in time with.",  # 10
  "Count Off", "Click to choose how recording starts. With Alt or Shift: Record Play Setup.",  # 11
  "MIDI Thru", "",  # 12
  "Song Position", "Click a field and type a bar, beat or clock.",  # 13
  "Time and Key Signatures", "Click to choose a time signature. With Alt, or on the door: the Time & Key Signatures dialog.",  # 14
  "Tempo", "Click to open the Tempo dialog.",  # 15
  "Tempo Arrows", "Hold to change the tempo by 0.1 BPM at a time.",  # 16
  "Tempo", "Drag to scale the song's tempo.",  # 17
  "Set Cue Mode", "Click, then click a cue button to store the current range in it.",  # 18
  "Cue Point", "Click to restore this cue as the current range.",  # 19
  "Cue Point", "Click to store the current range in this cue.",  # 20
  "Time Code", "Click a field and type hours, minutes, seconds or frames.",  # 21
}
