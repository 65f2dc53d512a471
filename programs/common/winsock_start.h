// SPDX-License-Identifier: MIT
// Network start-up shared by the programs.
#pragma once

// Starts Winsock 1.1 or ends the process: on failure it writes the system's
// error number to standard error and exits with status -1.
void winsock_start();
