# The generator window's texts: the first item of its presets popup.

resource 'KSTR' 501 { "Save As..." }
