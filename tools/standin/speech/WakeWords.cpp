// The wake phrase's name in the decoder's dictionary and language model.
#include "WakeWords.h"

#include <pocketsphinx.h>
#include <sphinxbase/ngram_model.h>

#include <iterator>

namespace tarrow::standin {

namespace {
// How "Tarrow" is said: like "arrow" and "barrow" (AE or EH) and with a broad A. The first is the
// word itself, the others its alternates, as the dictionary marks them.
constexpr const char* kPronunciations[][2] = {
    {"tarrow", "T AE R OW"}, {"tarrow(2)", "T EH R OW"}, {"tarrow(3)", "T AA R OW"}};
// The name's weight in the language model, against a word the model has never seen (1): a name
// said as often as a rare common word, so "hey tarrow" wins over "hey tara" when it was said and
// never turns up in a dictation that did not say it.
constexpr float kNameWeight = 20;
} // namespace

bool addWakeWords(ps_decoder_s* decoder)
{
    // The language model first, with its weight: adding the word to the dictionary then keeps it.
    const char* search = ps_get_search(decoder);
    ngram_model_t* lm = search ? ps_get_lm(decoder, search) : nullptr;
    if (!lm || ngram_model_add_word(lm, kPronunciations[0][0], kNameWeight) == NGRAM_INVALID_WID)
        return false;
    for (const auto& [word, phones] : kPronunciations) {
        // The search is brought up to date once, with the last word.
        const bool last = word == kPronunciations[std::size(kPronunciations) - 1][0];
        if (ps_add_word(decoder, word, phones, last ? TRUE : FALSE) < 0) return false;
    }
    return true;
}

} // namespace tarrow::standin
