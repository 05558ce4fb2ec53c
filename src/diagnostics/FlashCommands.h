#pragma once
// The flash page size and the erase confirmation byte are the module's constants.
#include "protocol/ModuleConstants.h"
