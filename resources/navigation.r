# The titles of the file and folder choosers: entry n names the purpose of
# remembered folder n (the open, save and folder choosers start where the
# user last chose for it).

resource 'STR#' 169 "Navigation" {
  "Open",  # 1
  "Open MP3 Lame Library",  # 2
  "Open Movie",  # 3
  "Import Audio",  # 4
  "Import MIDI File",  # 5
  "Import Drum Set",  # 6
  "Open Program Names",  # 7
  "Insert System Exclusive File",  # 8
  "Save Document",  # 9
  "Export",  # 10
  "Save EFX Preset",  # 11
  "Save Portable Bundle Document",  # 12
  "Save Movie",  # 13
  "Save Preset",  # 14
  "Save Program Names to Instrument Definition File",  # 15
  "Specify location to scan for Jukebox files",  # 16
  "Specify default folder for (temporary) audio and video files",  # 17
  "Open DLS or SoundFont file",  # 18
  "Export Drum Set",  # 19
  "Insert Lyrics File",  # 20
  "Save Document As Copy",  # 21
  "Open Artist Presets",  # 22
}
