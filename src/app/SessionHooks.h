#pragma once

namespace tarrow {

// Connects the session's release-notes fetch to the changelog store and its team clean-up to the
// transcript store: the account layer sees both only through its own small interfaces.
void connectSessionHooks();

} // namespace tarrow
