// The editors' wiring: every slot they fill in the records of the layers
// below them.
#pragma once

// The drawing of the lower layers (the custom-drawn controls, the captions
// of scratch drawing) takes the scheme colours and the embossed text from
// the editors' scheme drawing, and a scheme change reaches the editors'
// lane caches and text sizes. The transport's audio recording set-up is
// record arming's. Start-up calls it once.
void WireEditors();
