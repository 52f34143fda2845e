// The script commands of the input map beyond the runner's own (press, release, axis, key, pointer): pointer
// buttons and motion, touches, the cursor state, and expectations on axes and buttons. Added by the runner's own
// table.
#pragma once

namespace veloria {

/// Adds the input commands to the script command table.
void AddInputCommands();

}  // namespace veloria
