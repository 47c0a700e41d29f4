// The switches' storage; the settings block starts with every switch off.
#include "model/menu_switches.h"

uint8_t gSettingsBlock[kSettingsBlockBytes] = {};

uint8_t gVelocityStems = 0;
uint8_t gEditorDrawVelocityStems = 0;
uint8_t gWindowOptionByte = 0;
uint8_t gRegionEditing = 0;
uint8_t gEditingMode = 0;
uint8_t gNoteEditorQuantize = 0;
uint8_t gChosenQuantizeMode = 1;
