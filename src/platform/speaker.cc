#include "platform/speaker.h"
