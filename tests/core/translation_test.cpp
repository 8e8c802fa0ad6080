/*
 * Follows a text from the user's locale to its translation. The environment gives a language, the
 * language selects a catalog, and a Translator looks up context and source text in it, giving back
 * the source when nothing is found. Texts with a count also choose among plural forms. The last
 * test runs the program that turns a .ts file into the C++ source of a catalog and searches what
 * it wrote.
 */
#include "core/translation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::EnvVarGuard;
using testing::TempDir;

// The name is cut at the first underscore, dot or at sign. What is left of C.UTF-8 is C, which
// like POSIX names no language and gives an empty text.
TEST(TheLanguageOfALocale, isItsNameUpToTheCountryTheCodesetOrTheModifier) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"de_AT@euro", "de"}, {"de", "de"}, {"en_GB.UTF-8", "en"}, {"C", ""},
        {"C.UTF-8", ""},       {"POSIX", ""},        {"", ""},
    };
    for (const auto& [locale, language] : cases) EXPECT_EQ(LanguageOfLocale(locale), language) << locale;
}

TEST(TheLanguageOfTheEnvironment, followsTheLocaleVariablesInTheirOrderAndLanguageUnlessTheLocaleIsC) {
    // An empty optional means that the variable is not set, an empty string that it is set to
    // nothing. Both must lead to the same answer.
    struct Case {
        std::optional<std::string> lcAll, lcMessages, lang, language;
        const char* expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", {}, {}, {}, "de"},
        {"C.UTF-8", {}, "de_DE.UTF-8", {}, ""},        // LC_ALL wins over everything
        {"", "de_DE.UTF-8", "en_US.UTF-8", {}, "de"},  // an empty variable counts as unset
        {{}, {}, "de_DE.UTF-8", {}, "de"},
        {{}, {}, {}, {}, ""},
        {{}, {}, "de_DE.UTF-8", "en_US:de", "en"},  // the user's list, English first
        {{}, {}, "en_US.UTF-8", "fr:de", "de"},     // the first one with a catalog
        {{}, {}, "fr_FR.UTF-8", "it:es", "fr"},     // none has one: the locale's
        {"C", {}, {}, "de", ""},                    // the C locale ignores the list
    };
    // All four are under the test's control, since a variable of the machine it runs on could
    // otherwise decide a case.
    EnvVarGuard all("LC_ALL"), messages("LC_MESSAGES"), lang("LANG"), language("LANGUAGE");
    for (const Case& c : cases) {
        for (const auto& [guard, value] : {std::pair{&all, c.lcAll}, std::pair{&messages, c.lcMessages},
                                           std::pair{&lang, c.lang}, std::pair{&language, c.language}}) {
            // Each case sets or unsets all four, so nothing is left over from the case before.
            value ? guard->Set(*value) : guard->Unset();
        }
        EXPECT_EQ(LanguageOfEnvironment(), c.expected)
            << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " " << c.lang.value_or("-") << " "
            << c.language.value_or("-");
    }
}

TEST(TheGermanCatalog, translatesTheProgramsTextsAndLeavesEnglishAndUnknownTextsAlone) {
    const Translator german("de");
    ASSERT_EQ(german.Language(), "de");
    // The context is part of the key and has to be spelled as in the catalog, with the namespace
    // where there is one.
    EXPECT_EQ(german("SaveError", "Unable to read file."), "Datei kann nicht gelesen werden.");
    EXPECT_EQ(german("veltrin::HintBar", "Processing file %1 of %2."), "Datei %1 von %2 wird bearbeitet.");
    EXPECT_EQ(german("Switches", "update file's TIMESTAMP"), "ZEITSTEMPEL der Datei aktualisieren");
    // The ampersand marks the shortcut letter, which the translation places anew: T in English, V
    // in German.
    EXPECT_EQ(german("Switches", "Always on &top"), "Immer im &Vordergrund");
    // Placeholders must survive the translation, or the value would have nowhere to go.
    EXPECT_EQ(german("Stamp", "%s: updated"), "%s: aktualisiert");
    EXPECT_EQ(german("HelpPage", "off"), "aus");
    // A line break of the source marks where the usage text breaks; the German keeps one.
    EXPECT_NE(german("Switches",
                     "write 12:00:00 where the time of day is unknown, because\nmost photo programs ignore "
                     "a date whose time is blank")
                  .find('\n'),
              std::string::npos);
    // Looked up by context and text together, as Qt's translator does.
    EXPECT_EQ(german("Stamp", "Always on &top"), "Always on &top");
    EXPECT_EQ(german("Switches", "no such text"), "no such text");

    // No language, English and a language without a catalog all end the same way: Language() is
    // empty and the source text comes back.
    for (const Translator& english : {Translator(), Translator("en"), Translator("xx")}) {
        EXPECT_EQ(english.Language(), "");
        EXPECT_EQ(english("SaveError", "Unable to read file."), "Unable to read file.");
        EXPECT_EQ(english("Switches", "Always on &top"), "Always on &top");
    }
}

TEST(TheGermanCatalog, isChosenByAGermanLocaleAndNotByC) {
    EnvVarGuard all("LC_ALL"), language("LANGUAGE");
    // A LANGUAGE list would go before the locale: with LANGUAGE=en the German catalog would not be
    // chosen.
    language.Unset();
    all.Set("de_DE.UTF-8");
    EXPECT_EQ(Translator::FromEnvironment()("veltrin::PhotoController", "Nothing to undo."),
              "Es gibt nichts rückgängig zu machen.");
    all.Set("C");
    EXPECT_EQ(Translator::FromEnvironment()("veltrin::PhotoController", "Nothing to undo."), "Nothing to undo.");
}

// A count takes the plural form its language gives it, in English as in German, and
// every %n of the form is the number.
TEST(ThePluralForms, areChosenByTheNumberInEnglishAndGerman) {
    struct Case {
        const char* language;
        long long n;
        const char* expected;
    };
    // The source text says file(s), so English needs forms of its own too, and an unknown language
    // uses the English ones. Only 1 takes the singular: 0, 21 and -1 take the other form.
    const Case cases[] = {
        {"de", 1, "1 Datei aktualisiert."},   {"de", 2, "2 Dateien aktualisiert."},
        {"de", 0, "0 Dateien aktualisiert."}, {"de", 21, "21 Dateien aktualisiert."},
        {"", 1, "1 file updated."},           {"", 2, "2 files updated."},
        {"", 0, "0 files updated."},          {"xx", 1, "1 file updated."},
        {"", -1, "-1 files updated."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translator(c.language)("Stamp", "%n file(s) updated.", c.n), c.expected) << c.language << " " << c.n;
    }
    // A text no catalog holds keeps its source, the number put in.
    EXPECT_EQ(Translator("de")("Stamp", "%n of %n left", 3), "3 of 3 left");
    // The forms are counted by number, not by the text's other values.
    EXPECT_EQ(FillIn(Translator("de")("Stamp", "%n file(s) updated, %1 failed.", 1), "%1", {"2"}),
              "1 Datei aktualisiert, 2 fehlgeschlagen.");
}

// The result is an index into the forms, held at the last one: 7 gives 1 of two forms but 0 of a
// single one. With no forms it is 0 as well, so a caller must not index an empty list with it.
TEST(ThePluralForms, nameTheFirstFormForOneAndTheSecondOtherwiseNeverPastTheLast) {
    EXPECT_EQ(PluralForm(1, 2), 0u);
    EXPECT_EQ(PluralForm(0, 2), 1u);
    EXPECT_EQ(PluralForm(7, 2), 1u);
    EXPECT_EQ(PluralForm(7, 1), 0u);
    EXPECT_EQ(PluralForm(7, 0), 0u);
}

// The catalog maker is given what lupdate writes; it takes what Qt's lrelease would.
TEST(TheCatalogMaker, takesTheTranslationsQtWouldAndResolvesTheirEntities) {
    TempDir dir;
    // Each message stands for one state a translation can be in. The texts name that state, so a
    // wrong choice shows in the output.
    testing::WriteText(dir / "veltrin_de.ts", R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Ctx</name>
    <message>
        <source>finished</source>
        <translation>fertig &amp; &quot;gut&quot; &#x201C;x&#8221; it&apos;s</translation>
    </message>
    <message>
        <source>unfinished-filled</source>
        <translation type="unfinished">halb</translation>
    </message>
    <message>
        <source>unfinished-empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>gone</source>
        <translation type="vanished">weg</translation>
    </message>
    <message>
        <source>older</source>
        <translation type="obsolete">alt</translation>
    </message>
    <message numerus="yes">
        <source>%n counted</source>
        <translation>
            <numerusform>%n gez&#228;hlt-eins</numerusform>
            <numerusform>%n gez&#228;hlt-viele</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n half-counted</source>
        <translation type="unfinished">
            <numerusform>%n halb</numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <!-- a comment -->
</context>
</TS>
)");
    // The program takes the file to write first and the .ts files after it.
    const auto made =
        testing::Spawn({MAKE_CATALOG_PROGRAM, (dir / "catalog.cpp").string(), (dir / "veltrin_de.ts").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    // The searches below look for literals as they stand in the generated source. An octal escape
    // ends after three digits, while a hexadecimal one would swallow following letters such as a
    // to f. The opening quote U+201C is E2 80 9C in UTF-8, hence \342\200\234.
    const std::string code = testing::ReadText(dir / "catalog.cpp");
    EXPECT_NE(code.find(R"("de")"), std::string::npos);
    // The quotes belong to the search, or unfinished-filled could match as well.
    EXPECT_NE(code.find(R"("finished")"), std::string::npos);
    // Quotes and the characters beyond ASCII as escapes, the rest as it is.
    EXPECT_NE(code.find(R"("fertig & \042gut\042 \342\200\234x\342\200\235 it's")"), std::string::npos) << code;
    // An unfinished translation is used as soon as it has a text.
    EXPECT_NE(code.find(R"("halb")"), std::string::npos);
    // Each plural form of a text, in order; none of a text whose forms are not all there.
    const std::size_t one = code.find(R"("%n gez\303\244hlt-eins")");
    const std::size_t many = code.find(R"("%n gez\303\244hlt-viele")");
    EXPECT_NE(one, std::string::npos) << code;
    EXPECT_NE(many, std::string::npos) << code;
    // The order matters because a form is later chosen by its index.
    EXPECT_LT(one, many);
    EXPECT_NE(code.find(R"("%n counted")"), std::string::npos);
    // Searched without quotes, so that no trace of these texts may remain anywhere in the output.
    for (const char* left : {"unfinished-empty", "gone", "older", "half-counted", "%n halb"})
        EXPECT_EQ(code.find(left), std::string::npos) << left;

    // An entity that XML does not define cannot be resolved. The text around it would be a wrong
    // key, so the program must refuse the file.
    testing::WriteText(dir / "broken.ts",
                       "<TS language=\"de\"><context><name>C</name><message><source>a &bogus; b</source>"
                       "<translation>x</translation></message></context></TS>");
    const auto refused =
        testing::Spawn({MAKE_CATALOG_PROGRAM, (dir / "other.cpp").string(), (dir / "broken.ts").string()});
    EXPECT_EQ(refused.status, 1);
    // The error output has to name the entity, so that it can be found in a long file.
    EXPECT_NE(refused.err.find("bogus"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace veltrin
