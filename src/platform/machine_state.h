// Internal to the platform layer: resets of each service's state and the
// machine in use, for platform_start.
#pragma once

#include "platform.h"

void dos_reset_state();
void pc_reset_state();
const platform_machine* current_machine();
