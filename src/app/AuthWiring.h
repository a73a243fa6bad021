#pragma once

namespace tarrow {

// Hands password-reset links to the sign-in flow's coordinator.
void connectSignInFlow();

} // namespace tarrow
