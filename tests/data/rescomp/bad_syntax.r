# A source with a syntax error on line 4.
resource 'STR#' 1 "Ok" { "fine" }

resource 'TEST' 2 { u16 1 u17 2 }
