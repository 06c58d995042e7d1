// Internal to the platform layer: resets of each service's state and the
// machine in use, for platform_start.
#pragma once

#include "platform.h"

void dos_reset_state();
void pc_reset_state();
const platform_machine* current_machine();

// The gate of every host file call of host_file.h: counted with the DOS file
// calls, traced ("call path") and open to the same fault injection (a kill
// ends the process here, a chosen failure returns -1 with the errno of its
// DOS error, a hold waits here). Host calls made inside a DOS call belong
// to it and pass uncounted. 0: go ahead.
int host_file_call(const char* call, const char* path);
