#include "platform/terminal_renderer.h"
