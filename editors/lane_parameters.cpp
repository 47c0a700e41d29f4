// The parameter choice of a data lane.
#include "editors/lane_parameters.h"

// STAND-IN(edit-lanes): the lane parameter popup (the controllers by name
// with the favourites, an effect's parameters, the aux busses) comes with the
// controller lanes; until then a click on the parameter keeps the one shown.
void ChooseLaneParameter() {}
