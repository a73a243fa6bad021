#pragma once

// One status type for the key monitor and the pipeline; it lives with the lower layer.
#include "desktop/hotkeys/TranscriptionStatus.h"
