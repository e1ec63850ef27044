#include "roster/roster_editor.h"

#include "app/run_context.h"

namespace vossik {

void editRoster(RunContext& run) { run.editorLastKey = 'Q'; }

void drawPromptBar(Console&) {}

}  // namespace vossik
