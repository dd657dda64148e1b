// The shell: the command interpreter run on the user's own terminal, the
// whole screen, the cursor and the video settings put back exactly on its
// return.  The line, the capture file and the keyboard hook stay as they
// are; what the host sends meanwhile waits in the ring and the kernel.
#pragma once

namespace orn {

struct Context;

void dos_shell(Context& ctx);

}  // namespace orn
