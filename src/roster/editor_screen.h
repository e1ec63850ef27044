// The fixed frame of the roster editor: the patterned screen, its two boxes with their labels and shadows.
#pragma once

namespace vossik {

class Console;

void drawEditorScreen(Console& console);
// Yellow on blue.
void setBoxColours(Console& console);
// Dark grey on black.
void setShadowColours(Console& console);

}  // namespace vossik
