#pragma once

namespace tarrow {

// Registers the Tarrow.Shell types (the module has no plugin); safe to call more than once.
void registerShellQmlTypes();

} // namespace tarrow
