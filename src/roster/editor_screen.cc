#include "roster/editor_screen.h"

#include "app/run_context.h"

namespace vossik {

void drawEditorScreen(Console&) {}

void setBoxColours(Console&) {}

void setShadowColours(Console&) {}

}  // namespace vossik
