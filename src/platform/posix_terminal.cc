#include "platform/posix_terminal.h"
