// The script commands that read and change the world (get, expect, set, call, count, state-hash), added to the
// command table by the runner's own table so that they are present wherever the runner is.
#pragma once

namespace veloria {

/// Adds the world commands to the script command table.
void AddWorldCommands();

}  // namespace veloria
