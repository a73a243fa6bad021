#pragma once

struct ps_decoder_s;

namespace tarrow::standin {

// Teaches a decoder the words of the wake phrase ("Hey Tarrow") that its English dictionary lacks:
// each pronunciation goes into the dictionary and the word into the language model, so "hey
// tarrow" can be heard at all (without it the name comes back as "tara" or "arrow" and the command
// is pasted as text). False when the decoder would not take them.
bool addWakeWords(ps_decoder_s* decoder);

} // namespace tarrow::standin
