// The MP3 encoder library that MP3 export loads at run time.
#pragma once

// Loads the encoder library and binds its entries; whether it is usable.
bool LoadMp3Encoder();
