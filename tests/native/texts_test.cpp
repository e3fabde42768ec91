// The numbered text table and its lookup: twins, quoted texts, the ring of buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/text_table.h"
#include "base/texts.h"

namespace {

// Restores the default table and English after each test.
class Texts : public ::testing::Test {
   protected:
    // The table and the language offset outlive a single test, so both are set here, whatever the
    // test before has done.
    void SetUp() override {
        SetTextTable(kVistariumTexts, kVistariumTextCount);
        SetLanguageOffset(kEnglish);
    }
    // Running the same steps at the end matters most after a test that installs its own table: the
    // default one is back before anything else looks up a text.
    void TearDown() override { SetUp(); }
};

}  // namespace

TEST_F(Texts, TableIsSortedAndEveryEnglishTextHasItsSlovenianTwin) {
    std::set<int> english;
    std::set<int> slovenian;
    for (size_t i = 0; i < kVistariumTextCount; ++i) {
        const TextEntry& entry = kVistariumTexts[i];
        if (i > 0) {
            // Strictly less, so a number that occurs twice fails as well as one out of order.
            EXPECT_LT(kVistariumTexts[i - 1].number, entry.number)
                << "unsorted at " << entry.number;
        }
        ASSERT_NE(entry.text, nullptr);
        EXPECT_GT(std::strlen(entry.text), 0u) << entry.number;
        // LoadText returns at most 2046 characters, so a text below 2047 is never cut.
        EXPECT_LT(std::strlen(entry.text), 2047u) << entry.number;
        (entry.number < kSlovenian ? english : slovenian).insert(entry.number);
    }
    // The Slovenian twin has the English number plus kSlovenian. Checking both directions finds an
    // English text without a translation and a translation without its English text.
    for (int number : english) EXPECT_TRUE(slovenian.count(number + kSlovenian)) << number;
    for (int number : slovenian) EXPECT_TRUE(english.count(number - kSlovenian)) << number;
    // Every group of the table is present.
    for (int number : {1,   7,   202, 261, 413, 414, 428, 450, 503,  525, 526,
                       530, 539, 600, 601, 620, 621, 650, 668, 1000, 1075})
        EXPECT_TRUE(english.count(number)) << number;
    for (int number : {411, 413, 414, 416, 417, 419, 420, 421, 422, 423, 424, 425, 426, 427, 428})
        EXPECT_TRUE(english.count(number)) << number;
    // These two ranges have no gaps: 19 texts from 650 to 668 and 76 from 1000 to 1075.
    for (int number = 650; number <= 668; ++number) EXPECT_TRUE(english.count(number)) << number;
    for (int number = 1000; number <= 1075; ++number) EXPECT_TRUE(english.count(number)) << number;
}

TEST_F(Texts, QuotedTextsInBothLanguages) {
    struct Case {
        int number;
        const char* english;
        const char* slovenian;
    };
    // Some literals are split after a byte such as \x8C because a hex escape takes in every hex
    // digit that follows: the "a" of "as" would become part of the escape. Adjacent literals are
    // joined again by the compiler, so the text stays the same.
    const Case cases[] = {
        {1, "&Ok", "&Ok"},
        {2, "&Cancel", "&Prekli\xC4\x8Di"},
        {3, "&Abort", "Pre&kini"},
        {4, "&Retry", "Po&novi"},
        {5, "&Ignore", "&Ignoriraj"},
        {6, "&Yes", "&Da"},
        {7, "&No", "&Ne"},
        {206, "Rename files to the sequence of numbers, starting at the specified offset",
         "Preimenuje datoteke v zaporedje \xC5\xA1tevilk, od izbranega odmika naprej"},
        {227, "Select the language of the user interface",
         "Izbere jezik uporabni\xC5\xA1kega vmesnika"},
        {413, "Vistarium v1.2", "Vistarium v1.2"},
        {414, "Vistarium", "Vistarium"},
        {416, "Application for digital photo image manipulation",
         "Program za upravljanje z digitalnimi fotografijami"},
        {417, "Version 1.2", "Verzija 1.2"},
        {428, "vistarium.ini", "vistarium.ini"},
        {451, "Time",
         "\xC4\x8C"
         "as"},
        {458, "Metadata", "Metapodatki"},
        {474, "Save to file...", "Shrani v datoteko..."},
        {480, "EXIF Files (*.xif)|*.xif|", "EXIF datoteke (*.xif)|*.xif|"},
        {495, "Quantization table", "Kvantizacijska tabela"},
        {526, "Sloven\xC5\xA1\xC4\x8Dina", "Sloven\xC5\xA1\xC4\x8Dina"},
        {533, "Number of components", "\xC5\xA0tevilo komponent"},
        {600, "Warning", "Opozorilo"},
        {601, "Are you sure you want to change the extension?",
         "Ali res \xC5\xBE"
         "elite spremeniti kon\xC4\x8Dnico?"},
        {620, "Prompt",
         "Vpra\xC5\xA1"
         "anje"},
        {650, "Error", "Napaka"},
        {651, "Cannot rename file", "Ne morem preimenovati datoteke"},
        {653, "Cannot write file", "Ne morem zapisati datoteke"},
        {662, "invalid EXIF version", "Napa\xC4\x8Dna EXIF verzija"},
        {668, "Cannot create directory", "Ne morem ustvariti mape"},
        {1000, "Width", "\xC5\xA0irina"},
        {1056, "Focal plane Y resolution", "Z resolucija gori\xC5\xA1\xC4\x8Dne ravnine"},
        {1075, "Unique image ID", "Unikaten ID slike"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since the case before ends with the Slovenian offset. The number
        // passed to LoadText stays the same for both languages.
        SetLanguageOffset(kEnglish);
        EXPECT_STREQ(LoadText(c.number), c.english) << c.number;
        SetLanguageOffset(kSlovenian);
        EXPECT_STREQ(LoadText(c.number), c.slovenian) << c.number;
    }
    SetLanguageOffset(kEnglish);
    // Texts 261 and 420 run over more than one line, so their line breaks must survive the lookup.
    EXPECT_NE(std::strchr(LoadText(261), '\n'), nullptr);
    EXPECT_EQ(std::string(LoadText(420)).find('\n') != std::string::npos, true);
}

// A number without an entry gives an empty string and not null, so a caller can use the result
// without a test.
TEST_F(Texts, MissingTextsAreEmpty) {
    EXPECT_STREQ(LoadText(486), "");
    EXPECT_STREQ(LoadText(207), "");
    EXPECT_STREQ(LoadText(0), "");
    SetLanguageOffset(2048);  // only a hand-edited settings file gives this: nothing is found
    // Text 450 exists in English, yet with an offset that belongs to neither language the lookup
    // does not fall back to it.
    EXPECT_STREQ(LoadText(450), "");
}

// LoadText hands out 16 buffers in turn. A returned pointer keeps its text through the next 15
// lookups and is overwritten by the one after, so a caller that needs a text longer has to copy
// it.
TEST_F(Texts, SeventeenthLookupReusesTheFirstBuffer) {
    char* first = LoadText(450);
    EXPECT_STREQ(first, "Name");
    // Lookups 2 to 16 must all stay clear of the first buffer, even though they ask for the same
    // text each time.
    for (int i = 0; i < 15; ++i) EXPECT_NE(LoadText(452), first);
    char* seventeenth = LoadText(650);
    EXPECT_EQ(seventeenth, first);
    EXPECT_STREQ(first, "Error");
    // A caller may change its buffer in place.
    first[0] = 'e';
    // The change to "error" stayed in the buffer: a new lookup copies the text from the table
    // again.
    EXPECT_STREQ(LoadText(650), "Error");
}

TEST_F(Texts, LongTextsAreCutAt2046Characters) {
    // Both the text and the table are static, so they stay valid while the table is installed, up
    // to the moment TearDown puts the default one back.
    static std::string long_text(3000, 'x');
    static const TextEntry table[] = {{5, long_text.c_str()}};
    SetTextTable(table, 1);
    // The 3000 characters are cut to 2046 instead of running past the buffer or giving an empty
    // text.
    EXPECT_EQ(std::strlen(LoadText(5)), 2046u);
}

// English adds "Eng" and Slovenian "Slo"; an offset that is neither leaves the name without a
// suffix.
TEST_F(Texts, LanguageSuffixFollowsTheOffset) {
    EXPECT_STREQ(LanguageSuffix("ProcessingAbortDialog"), "ProcessingAbortDialogEng");
    SetLanguageOffset(kSlovenian);
    EXPECT_STREQ(LanguageSuffix("ProcessingAbortDialog"), "ProcessingAbortDialogSlo");
    SetLanguageOffset(2048);
    EXPECT_STREQ(LanguageSuffix("ProcessingAbortDialog"), "ProcessingAbortDialog");
}

TEST_F(Texts, DuplicateAndFree) {
    // Null and empty texts both give null, so a slot without text has a single form and there is
    // nothing to free for it.
    EXPECT_EQ(DuplicateText(nullptr), nullptr);
    EXPECT_EQ(DuplicateText(""), nullptr);
    // The copy does not depend on the ring of lookup buffers, so later lookups cannot overwrite
    // it; it lasts until FreeText.
    char* copy = DuplicateText(LoadText(414));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Vistarium");
    // Takes the address of the pointer so that it can set it to null, which is what makes the
    // second call below harmless.
    FreeText(&copy);
    EXPECT_EQ(copy, nullptr);
    FreeText(&copy);  // an empty slot stays empty
    EXPECT_EQ(copy, nullptr);
}
