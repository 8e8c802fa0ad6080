#include "core/translation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/messages.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using testing::EnvVarGuard;
using testing::TempDir;

TEST(TheLanguageOfALocale, isItsNameUpToTheCountryTheCodesetOrTheModifier) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"de_AT@euro", "de"}, {"de", "de"}, {"en_GB.UTF-8", "en"}, {"C", ""},
        {"C.UTF-8", ""},       {"POSIX", ""},        {"", ""},
    };
    for (const auto& [locale, language] : cases) EXPECT_EQ(LanguageOfLocale(locale), language) << locale;
}

TEST(TheLanguageOfTheEnvironment, followsTheLocaleVariablesInTheirOrderAndLanguageUnlessTheLocaleIsC) {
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
    EnvVarGuard all("LC_ALL"), messages("LC_MESSAGES"), lang("LANG"), language("LANGUAGE");
    for (const Case& c : cases) {
        for (const auto& [guard, value] : {std::pair{&all, c.lcAll}, std::pair{&messages, c.lcMessages},
                                           std::pair{&lang, c.lang}, std::pair{&language, c.language}}) {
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
    EXPECT_EQ(german.Message(kMsgUnableToRead), "Datei kann nicht gelesen werden.");
    EXPECT_EQ(german.Format(kMsgFilesUpdated, 3), "3 Datei(en) aktualisiert.");
    EXPECT_EQ(german.Format(kMsgProcessingFile, 1, 3), "Datei 1 von 3 wird bearbeitet.");
    EXPECT_EQ(german("Switches", "update file's TIMESTAMP"), "ZEITSTEMPEL der Datei aktualisieren");
    EXPECT_EQ(german("Switches", "Always on &top"), "Immer im &Vordergrund");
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

    for (const Translator& english : {Translator(), Translator("en"), Translator("xx")}) {
        EXPECT_EQ(english.Language(), "");
        EXPECT_EQ(english.Message(kMsgUnableToRead), "Unable to read file.");
        EXPECT_EQ(english("Switches", "Always on &top"), "Always on &top");
    }
}

TEST(TheGermanCatalog, isChosenByAGermanLocaleAndNotByC) {
    EnvVarGuard all("LC_ALL"), language("LANGUAGE");
    language.Unset();
    all.Set("de_DE.UTF-8");
    EXPECT_EQ(Translator::FromEnvironment().Message(kMsgNothingToUndo), "Es gibt nichts rückgängig zu machen.");
    all.Set("C");
    EXPECT_EQ(Translator::FromEnvironment().Message(kMsgNothingToUndo), "Nothing to undo.");
}

// The catalog maker is given what lupdate writes; it takes what Qt's lrelease would.
TEST(TheCatalogMaker, takesTheTranslationsQtWouldAndResolvesTheirEntities) {
    TempDir dir;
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
    <!-- a comment -->
</context>
</TS>
)");
    const auto made =
        testing::Spawn({MAKE_CATALOG_PROGRAM, (dir / "catalog.cpp").string(), (dir / "veltrin_de.ts").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string code = testing::ReadText(dir / "catalog.cpp");
    EXPECT_NE(code.find(R"("de")"), std::string::npos);
    EXPECT_NE(code.find(R"("finished")"), std::string::npos);
    // Quotes and the characters beyond ASCII as escapes, the rest as it is.
    EXPECT_NE(code.find(R"("fertig & \042gut\042 \342\200\234x\342\200\235 it's")"), std::string::npos) << code;
    EXPECT_NE(code.find(R"("halb")"), std::string::npos);
    for (const char* left : {"unfinished-empty", "gone", "older"})
        EXPECT_EQ(code.find(left), std::string::npos) << left;

    testing::WriteText(dir / "broken.ts",
                       "<TS language=\"de\"><context><name>C</name><message><source>a &bogus; b</source>"
                       "<translation>x</translation></message></context></TS>");
    const auto refused =
        testing::Spawn({MAKE_CATALOG_PROGRAM, (dir / "other.cpp").string(), (dir / "broken.ts").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("bogus"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace veltrin
