# The Plug-Ins window: its column headers (entries 2 to 8, the first being
# the list's own name) and the insert choices of its "Plugin Menu" button
# (the window adds "Rescan Plugins" below them).

resource 'STR#' 210 "PIHeader" {
  "Plug-Ins", "Manufacturer", "Plug-In", "Type", "Category", "Version", "Discovered", "Instantiations"
}

resource 'MENU' 506 "Insert" {
  title "Insert"
  item "On Unused Aux Buss"
  item "On Current Track"
  item "On New Track"
}
