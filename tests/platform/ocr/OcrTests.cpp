// On-device recognition with the real English model, and the rule-based name tagger.
#include "RenderedText.h"
#include "platform/ocr/OCR.h"
#include "platform/ocr/OcrError.h"

#include <cstring>
#include <gtest/gtest.h>
#include <link.h>

using namespace tarrow;

namespace {

bool recogniserLoaded()
{
    return dl_iterate_phdr([](dl_phdr_info* info, size_t,
                              void*) { return std::strstr(info->dlpi_name, "libtesseract") ? 1 : 0; },
                           nullptr) != 0;
}

// Taken before main, as a start of the program would find it.
const bool recogniserLoadedAtStart = recogniserLoaded();

TEST(TextRecognition, RecogniserLibraryIsLoadedOnFirstUseNotAtStart)
{
    EXPECT_FALSE(recogniserLoadedAtStart);
    QImage blank(64, 32, QImage::Format_RGB32);
    blank.fill(Qt::white);
    OCR::recognizeText(blank);
    EXPECT_TRUE(recogniserLoaded());
}

TEST(TextRecognition, MissingRecogniserLibraryFailsClearlyOnEveryCall)
{
    OCR::TextRecognizer recognizer(QStringLiteral("libtarrow-no-such-recogniser.so.1"));
    QImage page(64, 32, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int call = 0; call < 2; ++call) {
        try {
            recognizer.recognize(page);
            FAIL() << "no error on call " << call;
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(
                e.localizedDescription().startsWith(QStringLiteral("Text recognition is not available (")))
                << e.localizedDescription().toStdString();
            EXPECT_TRUE(
                e.localizedDescription().contains(QStringLiteral("libtarrow-no-such-recogniser.so.1")));
        }
    }
}

TEST(TextRecognition, ReadsRenderedLinesInOrderJoinedByLineBreaks)
{
    const QStringList lines{QStringLiteral("Meeting with Alice Johnson"),
                            QStringLiteral("Budget review in Paris at noon")};
    const QString text = OCR::recognizeText(renderedText(lines));
    EXPECT_EQ(text, lines.join(u'\n'));
    EXPECT_EQ(OCR::extractProperNouns(text), QStringList({"Alice Johnson", "Paris"}));
}

TEST(TextRecognition, ImageWithoutTextGivesEmptyText)
{
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(OCR::recognizeText(blank), QString());
}

TEST(TextRecognition, ImageWithoutPixelsFailsWithCodeOne)
{
    try {
        OCR::recognizeText(QImage());
        FAIL() << "no error";
    } catch (const OcrError& e) {
        EXPECT_EQ(e.domain(), QStringLiteral("OCRError"));
        EXPECT_EQ(e.code(), 1);
        EXPECT_EQ(e.localizedDescription(), QStringLiteral("Failed to convert NSImage to CGImage"));
    }
}

struct NameCase
{
    const char* text;
    QStringList names; // extractProperNouns
    QStringList set;   // extractProperNounSet
};

class NameExtraction : public testing::TestWithParam<NameCase>
{
};

TEST_P(NameExtraction, FindsCapitalisedRunsOutsideSentenceStarts)
{
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(OCR::extractProperNouns(text), GetParam().names);
    EXPECT_EQ(OCR::extractProperNounSet(text), GetParam().set);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameExtraction,
    testing::Values(NameCase{"", {}, {}},
                    NameCase{
                        "Meeting with Alice Johnson about the budget.", {"Alice Johnson"}, {"Alice Johnson"}},
                    // First appearance wins; a lone word opening a sentence is not taken for a name.
                    NameCase{"We met Zoe in Oslo. Zoe knows Oslo and Adam well.",
                             {"Zoe", "Oslo", "Adam"},
                             {"Adam", "Oslo", "Zoe"}},
                    // Function words, days and "Other" at the edges of a run are not part of the name.
                    NameCase{"Then Bob Smith came on Monday with Other", {"Bob Smith"}, {"Bob Smith"}},
                    // A sentence's first word is not part of the name after it.
                    NameCase{"Call Ida Berg tomorrow. Ask Ida", {"Ida Berg", "Ida"}, {"Ida", "Ida Berg"}},
                    NameCase{"I told Dr Jean-Luc O'Brien", {"Dr Jean-Luc O'Brien"}, {"Dr Jean-Luc O'Brien"}},
                    // A name never spans a line break; a line holding a longer run keeps it.
                    NameCase{"Contact\nMaria Lopez\nSend", {"Maria Lopez"}, {"Maria Lopez"}},
                    // One space or tab joins a name (kept by the list, tidied by the set); a run of blanks
                    // separates labels laid out apart.
                    NameCase{"see Anna Berg\tHolm today", {"Anna Berg\tHolm"}, {"Anna Berg Holm"}},
                    NameCase{"see Anna   Berg\tHolm today", {"Anna", "Berg\tHolm"}, {"Anna", "Berg Holm"}},
                    NameCase{"menu Save        Save  Export", {"Save", "Export"}, {"Export", "Save"}},
                    NameCase{"lunch with \xC3\x85sa \xC3\x96"
                             "berg in M\xC3\xBCnchen",
                             {QString::fromUtf8("\xC3\x85sa \xC3\x96"
                                                "berg"),
                              QString::fromUtf8("M\xC3\xBCnchen")},
                             {QString::fromUtf8("M\xC3\xBCnchen"), QString::fromUtf8("\xC3\x85sa \xC3\x96"
                                                                                     "berg")}},
                    // Capitals-only words are labels, not names.
                    NameCase{"the FILE menu and NASA", {}, {}}));

} // namespace
