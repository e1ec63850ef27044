// The start-up banner: the program's logo, its title, the line naming what
// it is, and the blue box in which the commands write their progress.
#pragma once

namespace vossik {

class Console;

// Draws the banner on a cleared white-on-black screen and leaves the text
// colours yellow on blue, for the commands' progress lines.
void drawStartupBanner(Console& console);

}  // namespace vossik
