// Placeholder until the dialer and the script runner land.
#include "dialer/dialer_state.h"
