/*
 * Hands the arguments to orn_main and returns its result as exit status.
 */
#include "core/orn_main.h"

int main(int argc, char** argv) { return orn::orn_main(argc, argv); }
