#pragma once

// One status type for the key monitor and the pipeline.
#include "desktop/hotkeys/TranscriptionStatus.h"
