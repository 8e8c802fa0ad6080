// Turns Qt translation files into the catalog the program holds without Qt
// (core/catalog.h), at build time:
//
//   make_catalog OUTPUT.cpp veltrin_de.ts ...
//
// Each file gives one language, named by its TS element's language attribute. A message
// is taken with its translation as Qt's lrelease takes it by default: finished or not,
// when the translation is not empty; a vanished or obsolete one is left out. A text with
// plural forms (numerus="yes", Qt's %n) keeps each of its forms, when none is empty.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One node of the parsed tree, which owns its children. The text before, between and after the
// children is joined into one string, so a parent element may hold just the line breaks and
// indentation around them.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the character data directly inside, entities resolved
    std::vector<std::unique_ptr<Element>> children;

    // Looks at direct children alone and gives the first match, or nullptr. The pointer is good as
    // long as this element lives.
    const Element* Child(const std::string& childName) const {
        for (const auto& child : children) {
            if (child->name == childName) return child.get();
        }
        return nullptr;
    }
};

// The part of XML that translation files use: elements, attributes, character data,
// the five named entities and character references, comments, the declaration and
// the doctype.
class XmlReader {
  public:
    explicit XmlReader(std::string text) : text_(std::move(text)) {}

    // Comments and processing instructions may stand on both sides of the root, but a second
    // element or stray text after it is an error. The tree holds its own strings, so it may
    // outlive the reader.
    std::unique_ptr<Element> Document() {
        SkipProlog();
        auto root = ReadElement();
        SkipMisc();
        if (at_ != text_.size()) Fail("text after the root element");
        return root;
    }

  private:
    // The offset counts from zero over the whole file, a byte order mark included. The exception
    // ends the reading; nothing in the reader catches it.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at byte " + std::to_string(at_));
    }
    // compare() shortens the range at the end of the text, so too short a rest is simply a
    // mismatch. It throws when at_ lies beyond the end, so at_ may reach text_.size() but must not
    // pass it.
    bool LooksAt(const char* literal) const {
        return text_.compare(at_, std::char_traits<char>::length(literal), literal) == 0;
    }
    void SkipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    void SkipPast(const char* end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string::npos) Fail(std::string("no ") + end);
        // Leaves at_ just behind the end mark, which is text_.size() at the furthest.
        at_ = found + std::char_traits<char>::length(end);
    }
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (LooksAt("<?")) {
                SkipPast("?>");
            } else if (LooksAt("<!--")) {
                SkipPast("-->");
            } else if (LooksAt("<!DOCTYPE")) {
                // The doctype is taken to end at its first '>', as in <!DOCTYPE TS>.
                SkipPast(">");
            } else {
                return;
            }
        }
    }
    void SkipProlog() {
        // The byte order mark counts only as the very first bytes, so it is tested before any
        // space is skipped.
        if (LooksAt("\xEF\xBB\xBF")) at_ += 3;
        SkipMisc();
    }

    std::string Name() {
        const std::size_t from = at_;
        while (at_ < text_.size() && std::string_view(" \t\r\n/>=").find(text_[at_]) == std::string_view::npos) ++at_;
        // Failing on an empty name also keeps the attribute loop of ReadElement from standing
        // still, for instance at a '/' that no '>' follows.
        if (at_ == from) Fail("a name expected");
        return text_.substr(from, at_ - from);
    }

    static void AppendUtf8(std::string& out, unsigned long code) {
        // Each branch covers the codes that fit its byte count: 0xFC needs two, 0xC0 | 3 and 0x80
        // | 0x3C, giving C3 BC. The caller admits nothing above 0x10FFFF, so four bytes are
        // enough.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Character data up to `stop`, its entities resolved.
    std::string CharacterData(char stop) {
        std::string out;
        // Ends in front of `stop` without consuming it, or at the end of the text; the caller
        // checks at_ to tell which. The test sees the raw text, so an &lt; adds a '<' to the
        // result without ending it.
        while (at_ < text_.size() && text_[at_] != stop) {
            if (text_[at_] != '&') {
                out += text_[at_++];
                continue;
            }
            const std::size_t semicolon = text_.find(';', at_);
            if (semicolon == std::string::npos) Fail("an entity without ';'");
            const std::string entity = text_.substr(at_ + 1, semicolon - at_ - 1);
            static const std::map<std::string, char> kNamed = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            if (const auto named = kNamed.find(entity); named != kNamed.end()) {
                out += named->second;
            } else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x';
                std::size_t used = 0;
                const std::string digits = entity.substr(hex ? 2 : 1);
                // `used` tells how far std::stoul got. For &#xFC; the digits are FC, used is 2 and
                // the code 252; for &#12z; used is 2 of 3 characters and the reference is refused.
                // Where no digit leads or the number is too large, std::stoul throws by itself,
                // and main reports that like any other failure.
                const unsigned long code = digits.empty() ? 0 : std::stoul(digits, &used, hex ? 16 : 10);
                if (digits.empty() || used != digits.size() || code == 0 || code > 0x10FFFF)
                    Fail("a bad character reference");
                AppendUtf8(out, code);
            } else {
                Fail("an unknown entity &" + entity + ";");
            }
            at_ = semicolon + 1;
        }
        return out;
    }

    // Reads from the '<' to just behind the element's own end, calling itself for each child, so
    // the call depth follows the nesting of the file.
    std::unique_ptr<Element> ReadElement() {
        if (!LooksAt("<")) Fail("an element expected");
        ++at_;
        auto element = std::make_unique<Element>();
        element->name = Name();
        for (;;) {
            SkipSpace();
            if (LooksAt("/>")) {
                at_ += 2;
                // A self-closing element has neither text nor children, so the content loop is
                // passed over.
                return element;
            }
            if (LooksAt(">")) {
                ++at_;
                break;
            }
            const std::string attribute = Name();
            SkipSpace();
            if (!LooksAt("=")) Fail("'=' expected");
            ++at_;
            SkipSpace();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) Fail("a quoted value expected");
            const char quote = text_[at_++];
            // The opening quote is the stop character, so the other kind may stand inside the
            // value. An attribute given twice keeps its last value.
            element->attributes[attribute] = CharacterData(quote);
            if (at_ >= text_.size()) Fail("an unclosed value");
            ++at_;
        }
        for (;;) {
            // Appended, since comments and children interrupt the text: ab<!-- x -->cd gives abcd.
            // Afterwards at_ is at a '<' or at the end of the file.
            element->text += CharacterData('<');
            if (at_ >= text_.size()) Fail("an unclosed <" + element->name + ">");
            if (LooksAt("</")) {
                at_ += 2;
                if (Name() != element->name) Fail("a mismatched end of <" + element->name + ">");
                SkipSpace();
                if (!LooksAt(">")) Fail("'>' expected");
                ++at_;
                return element;
            }
            // Must be tested before a child is read: Name() would accept !-- as the name of an
            // element.
            if (LooksAt("<!--")) {
                SkipPast("-->");
            } else {
                element->children.push_back(ReadElement());
            }
        }
    }

    std::string text_;
    std::size_t at_ = 0;
};

// Context and source together are the key; ReadTranslations leaves one entry for each pair.
struct Entry {
    std::string context, source, translation;
    std::vector<std::string> forms;  // a text with plural forms: each one; translation is the first
};

struct Language {
    std::string name;
    std::vector<Entry> entries;
};

// An unreadable or malformed file throws, whereas a message that merely lacks a usable translation
// is passed over without notice.
Language ReadTranslations(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto root = XmlReader(std::move(text)).Document();
    if (root->name != "TS") throw std::runtime_error(path + " is no translation file");
    Language language;
    // "de_DE" and "de" both mean German: the program looks up languages, not countries.
    const std::string locale = root->attributes.count("language") ? root->attributes.at("language") : std::string();
    // Without a separator find_first_of gives npos and substr keeps the whole string: pt_BR
    // becomes pt, de stays de.
    language.name = locale.substr(0, locale.find_first_of("_-"));
    if (language.name.empty()) throw std::runtime_error(path + " names no language");
    for (const auto& context : root->children) {
        if (context->name != "context") continue;
        const Element* name = context->Child("name");
        if (!name) throw std::runtime_error(path + ": a context without a name");
        for (const auto& message : context->children) {
            if (message->name != "message") continue;
            const Element* source = message->Child("source");
            const Element* translation = message->Child("translation");
            // Checked before the type, so even a vanished message must have both elements.
            if (!source || !translation) throw std::runtime_error(path + ": a message without source or translation");
            const auto type = translation->attributes.find("type");
            if (type != translation->attributes.end() && (type->second == "vanished" || type->second == "obsolete"))
                continue;
            const auto numerus = message->attributes.find("numerus");
            if (numerus != message->attributes.end() && numerus->second == "yes") {
                std::vector<std::string> forms;
                for (const auto& form : translation->children) {
                    if (form->name == "numerusform") forms.push_back(form->text);
                }
                // The test for an empty list is needed as well, because any_of finds nothing in it
                // and would let a text without forms through.
                if (forms.empty() || std::ranges::any_of(forms, [](const std::string& f) { return f.empty(); }))
                    continue;
                // The first form also serves as the plain translation, which CatalogTranslator
                // falls back on when it is asked without a number.
                language.entries.push_back({name->text, source->text, forms.front(), forms});
                continue;
            }
            if (translation->text.empty()) continue;
            language.entries.push_back({name->text, source->text, translation->text, {}});
        }
    }
    // std::tie compares through references, so sorting copies no strings to build its keys.
    const auto key = [](const Entry& e) { return std::tie(e.context, e.source); };
    // Stable, so that messages with the same key stay in file order and std::unique, which keeps
    // the first of each run, lets the earliest win. It also needs equal keys side by side, hence
    // the sort before it. Messages that differ only in their disambiguating comment become one
    // entry, in keeping with CatalogTranslator, which ignores that argument.
    std::stable_sort(language.entries.begin(), language.entries.end(),
                     [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    language.entries.erase(std::unique(language.entries.begin(), language.entries.end(),
                                       [&](const Entry& a, const Entry& b) { return key(a) == key(b); }),
                           language.entries.end());
    return language;
}

// A C++ string literal holding exactly the bytes of text: anything but plain printable
// ASCII as a three-digit octal escape, which no following character can lengthen.
std::string Literal(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // char may be signed, and a negative value would print as a far longer octal number. As
        // unsigned bytes C3 BC become \303\274.
        const auto byte = static_cast<unsigned char>(c);
        // Question marks are escaped too, since two in a row could begin a trigraph.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += c;
        } else {
            // Room for the backslash, three digits and the closing zero; the largest byte, 255, is
            // 377 in octal.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        }
    }
    return out + "\"";
}

// Builds the whole generated file in memory. The arrays of a language carry its index in their
// names, which keeps several languages apart, and they are written before kCatalogs because it
// refers to them.
std::string Source(const std::vector<Language>& languages) {
    std::ostringstream out;
    out << "// Made by make_catalog from the translation files; edit those, not this.\n"
           "#include \"core/catalog.h\"\n\n"
           "namespace veltrin {\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < languages.size(); ++i) {
        // C++ has no arrays of length zero, so a language without entries gets none, and its row
        // in kCatalogs holds {} instead.
        if (languages[i].entries.empty()) continue;
        // The plural forms first, each text's in a row of one array the entries point into.
        const std::string forms = "kForms" + std::to_string(i);
        std::size_t formCount = 0;
        for (const Entry& e : languages[i].entries) formCount += e.forms.size();
        if (formCount > 0) {
            out << "constexpr std::string_view " << forms << "[] = {\n";
            for (const Entry& e : languages[i].entries) {
                for (const std::string& form : e.forms) out << "    " << Literal(form) << ",\n";
            }
            out << "};\n\n";
        }
        out << "constexpr CatalogEntry kEntries" << i << "[] = {\n";
        // Where the next text's forms begin in the forms array. This loop must visit the entries
        // in the same order as the one that wrote the forms: if the first text has two forms, the
        // second none and the third two, the offsets are 0 for the first and 2 for the third.
        std::size_t formAt = 0;
        for (const Entry& e : languages[i].entries) {
            out << "    {" << Literal(e.context) << ", " << Literal(e.source) << ",\n     " << Literal(e.translation);
            if (!e.forms.empty()) {
                out << ", std::span<const std::string_view>(" << forms << " + " << formAt << ", " << e.forms.size()
                    << ")";
                formAt += e.forms.size();
            } else {
                out << ", {}";
            }
            out << "},\n";
        }
        out << "};\n\n";
    }
    if (!languages.empty()) {
        out << "constexpr Catalog kCatalogs[] = {\n";
        for (std::size_t i = 0; i < languages.size(); ++i) {
            // The index must be the one used for the array names above.
            out << "    {" << Literal(languages[i].name) << ", "
                << (languages[i].entries.empty() ? std::string("{}") : "kEntries" + std::to_string(i)) << "},\n";
        }
        out << "};\n\n";
    }
    out << "}  // namespace\n\n"
        << "std::span<const Catalog> Catalogs() { return " << (languages.empty() ? "{}" : "kCatalogs") << "; }\n\n"
        << "}  // namespace veltrin\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    // The output name alone is enough: with no translation files the result is a source whose
    // Catalogs() returns an empty span.
    if (argc < 2) {
        std::cerr << "usage: make_catalog OUTPUT.cpp TRANSLATIONS.ts...\n";
        return 2;
    }
    std::vector<Language> languages;
    // All files are read before the output is opened, so a faulty one leaves an earlier output
    // untouched.
    try {
        for (int i = 2; i < argc; ++i) languages.push_back(ReadTranslations(argv[i]));
    } catch (const std::exception& error) {
        std::cerr << "make_catalog: " << error.what() << "\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << Source(languages);
    // Closing flushes what is still buffered, so the test after it catches a failed last write as
    // well as a failed opening.
    out.close();
    if (!out) {
        std::cerr << "make_catalog: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
