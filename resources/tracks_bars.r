# The Tracks window's header popups over the bars area: the click snapping
# of the cursor-quantize button and the zoom steps of the zoom button. Item
# 0 is each list's title; zoom item k shows 2^(9 - k) ticks a pixel.

resource 'STR#' 133 "TQuan" {
  "…Select Quantize…",
  "1 Pixel",
  "1/16 Note",
  "1/8 Note",
  "1/4 Note",
  "1 Bar",
}

resource 'STR#' 134 "Zoom" {
  "…Select Zoom…",
  "Zoom Out",
  "Level -2-",
  "Level -3-",
  "Level -4-",
  "Level -5-",
  "Zoom In",
}
