#pragma once

namespace orn {

// The program: command line, start-up, main loop, shutdown.  Returns the
// exit status.
int orn_main(int argc, char** argv);

}  // namespace orn
