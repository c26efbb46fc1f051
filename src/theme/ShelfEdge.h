#pragma once

// The shelf's edge is one type for the settings and the theme: the model's.
#include "model/ShelfEdge.h"
