// The XMP counterparts of the Exif dates: a strict XML reader that finds them and
// leaves every other byte where it was, in whichever encoding the packet came.
#include "exif/xmp_dates.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "exif/byte_reader.h"

namespace veltrin {

namespace {

constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmpNs = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view kTiffNs = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kExifNs = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view kPhotoshopNs = "http://ns.adobe.com/photoshop/1.0/";
constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";

struct Counterpart {
    std::string_view ns, name;
    std::string_view listedAs;  // the name XmpDateFields gives it, with its usual prefix
    std::optional<MetadataDate> MetadataDates::*field;
    // Its readers take a date alone for "time unknown", and so get one where the
    // time written only stands in for an unknown one.
    bool dateAloneForStandIn = false;
    // Its values may be the items of an array as well as one plain value.
    bool inArrays = false;
};

constexpr Counterpart kCounterparts[] = {
    {kXmpNs, "ModifyDate", "xmp:ModifyDate", &MetadataDates::dateTime},
    {kTiffNs, "DateTime", "tiff:DateTime", &MetadataDates::dateTime},
    {kExifNs, "DateTimeOriginal", "exif:DateTimeOriginal", &MetadataDates::dateTimeOriginal},
    {kPhotoshopNs, "DateCreated", "photoshop:DateCreated", &MetadataDates::dateTimeOriginal,
     /*dateAloneForStandIn=*/true},
    // Indexers read the day a photo was taken from here before anything else.
    {kDcNs, "date", "dc:date", &MetadataDates::dateTimeOriginal, /*dateAloneForStandIn=*/false,
     /*inArrays=*/true},
    {kXmpNs, "CreateDate", "xmp:CreateDate", &MetadataDates::dateTimeDigitized},
    {kExifNs, "DateTimeDigitized", "exif:DateTimeDigitized", &MetadataDates::dateTimeDigitized},
};

// Thrown by the reader wherever the packet stops being well-formed XML, the end
// of the bytes included.
struct NotWellFormed {};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Name characters, narrowed to ASCII; any byte of a multi-byte UTF-8 character is
// taken as one, the UTF-8 itself being checked once the XML has been read.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.'; }

bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The whole packet is UTF-8 of characters XML allows: no control bytes, no
// overlong forms, no surrogates.
bool IsXmlText(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t c = 0, least = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (n > s.size() - i - 1) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto f = static_cast<unsigned char>(s[i + k]);
            if ((f & 0xC0) != 0x80) return false;
            c = c << 6 | (f & 0x3F);
        }
        if (c < least || !IsXmlChar(c)) return false;
        i += n + 1;
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

enum class Encoding { Utf8, Utf16BigEndian, Utf16LittleEndian };

// The packet as UTF-8 text for the reader, and where each byte of that text came from.
struct DecodedPacket {
    Encoding encoding = Encoding::Utf8;
    std::string text;
    // UTF-16: the packet offset of each byte of `text`, and one more for its end;
    // UTF-8: empty, the offsets being the same.
    std::vector<std::size_t> origin;
};

std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A packet starts with a byte order mark, or with an ASCII character ("<", or the
// whitespace in front of it) of which UTF-16 makes one zero byte and one other:
//   FE FF | 00 3C   big-endian        FF FE | 3C 00   little-endian
// Anything else is taken for UTF-8, which has no zero byte in XML.
Encoding EncodingOf(std::string_view packet) {
    const ByteReader in(AsBytes(packet), true);
    // first two bytes: [b0][b1]
    if (!in.fits(0, 2)) return Encoding::Utf8;
    const std::uint8_t b0 = in.u8(0), b1 = in.u8(1);
    const auto ascii = [](std::uint8_t b) { return b != 0 && b < 0x80; };
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && ascii(b1))) return Encoding::Utf16BigEndian;
    if ((b0 == 0xFF && b1 == 0xFE) || (ascii(b0) && b1 == 0)) return Encoding::Utf16LittleEndian;
    return Encoding::Utf8;
}

// A UTF-16 packet's characters as UTF-8, up to the first code unit that is no
// character (a lone surrogate, an odd last byte): no XML goes on past one, and the
// bytes from there on are left to lie behind the XML.
DecodedPacket DecodeUtf16(std::string_view packet, Encoding encoding) {
    const ByteReader in(AsBytes(packet), encoding == Encoding::Utf16BigEndian);
    DecodedPacket decoded{encoding, {}, {}};
    std::uint64_t pos = 0;
    // a character: [unit] or, beyond U+FFFF, [D800-DBFF][DC00-DFFF]
    while (in.fits(pos, 2)) {
        std::uint32_t c = in.u16(pos);
        std::uint64_t size = 2;
        if (c >= 0xDC00 && c <= 0xDFFF) break;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (!in.fits(pos + 2, 2)) break;
            const std::uint32_t low = in.u16(pos + 2);
            if (low < 0xDC00 || low > 0xDFFF) break;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            size = 4;
        }
        const std::size_t before = decoded.text.size();
        AppendUtf8(decoded.text, c);
        decoded.origin.insert(decoded.origin.end(), decoded.text.size() - before, static_cast<std::size_t>(pos));
        pos += size;
    }
    decoded.origin.push_back(static_cast<std::size_t>(pos));
    return decoded;
}

DecodedPacket Decode(std::string_view packet) {
    const Encoding encoding = EncodingOf(packet);
    if (encoding == Encoding::Utf8) return {encoding, std::string(packet), {}};
    return DecodeUtf16(packet, encoding);
}

// Where a place in the decoded text lies in the packet.
std::size_t PacketOffset(const DecodedPacket& decoded, std::size_t textOffset) {
    return decoded.origin.empty() ? textOffset : decoded.origin[textOffset];
}

// The packet's bytes for text the rewrite writes (dates, padding), all of it ASCII.
std::string Encode(std::string_view ascii, Encoding encoding) {
    if (encoding == Encoding::Utf8) return std::string(ascii);
    std::string out;
    for (const char c : ascii) {
        if (encoding == Encoding::Utf16BigEndian) out += '\0';
        out += c;
        if (encoding == Encoding::Utf16LittleEndian) out += '\0';
    }
    return out;
}

// A plain-text property of a top-level rdf:Description, or a plain-text item of an
// array such a property holds, and where its value lies.
struct Property {
    std::string ns;
    std::string_view name;
    std::size_t begin = 0, end = 0;  // the value's bytes: an attribute's, or the element's content
    std::string text;                // the value as XML gives it
    bool item = false;               // an item of the property's array
};

struct ParsedPacket {
    std::vector<Property> properties;    // in the order of their values in the text
    std::optional<std::size_t> trailer;  // "<?xpacket end=...?>" behind the root element
    std::size_t paddingBegin = 0;        // the whitespace directly in front of the trailer
};

// A well-formedness checking reader, just wide enough for XMP: elements,
// attributes, namespaces with their scopes, character and predefined entity
// references, CDATA, comments and processing instructions; no DOCTYPE. No read
// leaves the text: At() throws past its end, where the reader's steps would take
// it when the packet is cut short.
class XmlReader {
public:
    explicit XmlReader(std::string_view text) : text_(text) {}

    ParsedPacket Read() {
        if (Has(pos_, "\xEF\xBB\xBF")) pos_ = 3;
        Prolog();
        RootElement();
        Epilog();
        // Only the XML itself need be characters XML allows.
        if (!IsXmlText(text_.substr(0, pos_))) throw NotWellFormed{};
        return std::move(packet_);
    }

private:
    // Property: of a top-level description; Array: an rdf:Seq, rdf:Bag or rdf:Alt that
    // is a property's value; Item: an rdf:li of such an array.
    enum class Role { Other, Rdf, Description, Property, Array, Item };

    struct Binding {
        std::string prefix, uri;
    };

    struct Attribute {
        std::string_view qname;
        std::size_t begin, end;   // the value between its quotes
        std::string text;         // the value with its references resolved
    };

    struct Element {
        std::string_view qname;
        std::size_t bindings = 0;  // bindings_ in scope outside this element
        Role role = Role::Other;
        Property property;         // Role::Property and Role::Item: the value as it grows
        bool plain = true;         // no child element so far
        bool resource = false;     // rdf:resource, rdf:parseType or rdf:nodeID: its value is no text
    };

    char At(std::uint64_t pos) const {
        if (pos >= text_.size()) throw NotWellFormed{};
        return text_[pos];
    }

    bool Has(std::uint64_t pos, std::string_view literal) const {
        return pos <= text_.size() && literal.size() <= text_.size() - pos &&
               text_.substr(pos, literal.size()) == literal;
    }

    std::size_t Find(std::uint64_t from, std::string_view literal) const {
        const std::size_t at = text_.find(literal, from);
        if (at == std::string_view::npos) throw NotWellFormed{};
        return at;
    }

    void Expect(std::string_view literal) {
        if (!Has(pos_, literal)) throw NotWellFormed{};
        pos_ += literal.size();
    }

    bool SkipSpace() {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
        return pos_ > from;
    }

    // A name with at most one colon, neither first nor last.
    std::string_view Name() {
        const std::size_t from = pos_;
        if (!IsNameStart(At(pos_)) || At(pos_) == ':') throw NotWellFormed{};
        while (IsNameChar(At(pos_))) ++pos_;
        const std::string_view name = text_.substr(from, pos_ - from);
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos &&
            (colon + 1 == name.size() || name.find(':', colon + 1) != std::string_view::npos)) {
            throw NotWellFormed{};
        }
        return name;
    }

    // "&lt;", "&gt;", "&amp;", "&apos;", "&quot;", "&#N;" or "&#xH;" at pos_, whose
    // character is appended to `out`.
    void Reference(std::string& out) {
        const std::size_t semicolon = Find(pos_, ";");
        const std::string_view body = text_.substr(pos_ + 1, semicolon - pos_ - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
        const auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                        [&](const auto& entry) { return entry.first == body; });
        if (named != std::end(kNamed)) {
            out += named->second;
        } else {
            if (body.size() < 2 || body[0] != '#') throw NotWellFormed{};
            const bool hex = body[1] == 'x';
            const std::string_view digits = body.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8) throw NotWellFormed{};
            std::uint32_t c = 0;
            for (const char d : digits) {
                int v = -1;
                if (IsDigit(d)) v = d - '0';
                if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
                if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
                if (v < 0) throw NotWellFormed{};
                c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            }
            if (!IsXmlChar(c)) throw NotWellFormed{};
            AppendUtf8(out, c);
        }
        pos_ = semicolon + 1;
    }

    // "<?" target [whitespace anything] "?>"; gives the target.
    std::string_view ProcessingInstruction() {
        Expect("<?");
        const std::string_view target = Name();
        if (!Has(pos_, "?>") && !SkipSpace()) throw NotWellFormed{};
        pos_ = Find(pos_, "?>") + 2;
        return target;
    }

    void Comment() { pos_ = Find(pos_ + 4, "-->") + 3; }

    // Whitespace, comments and processing instructions (the xpacket header among
    // them) in front of the root element, up to its "<".
    void Prolog() {
        for (;;) {
            SkipSpace();
            if (Has(pos_, "<?")) {
                ProcessingInstruction();
            } else if (Has(pos_, "<!--")) {
                Comment();
            } else if (At(pos_) == '<' && !Has(pos_, "<!")) {
                return;
            } else {
                throw NotWellFormed{};  // text in front of the root element, a DOCTYPE, ...
            }
        }
    }

    // Behind the root element, as readers take it: whitespace, comments, processing
    // instructions and further root elements, whose properties count as the first
    // one's do, up to the xpacket trailer. The XML ends there, or in front of the
    // first thing that is none of these (a NUL, stray text, a trailer cut short); the
    // bytes behind it are no concern of the reader's.
    void Epilog() {
        for (;;) {
            SkipSpace();
            if (StartsElement()) {
                RootElement();
            } else if (!EpilogMarkup() || packet_.trailer) {
                return;
            }
        }
    }

    bool StartsElement() const {
        return Has(pos_, "<") && pos_ + 1 < text_.size() && IsNameStart(text_[pos_ + 1]) && text_[pos_ + 1] != ':';
    }

    // A whole comment or processing instruction at pos_, read; false, with pos_ where
    // it was, when there is none.
    bool EpilogMarkup() {
        const std::size_t from = pos_;
        try {
            if (Has(pos_, "<!--")) {
                Comment();
            } else if (!Has(pos_, "<?")) {
                return false;
            } else if (ProcessingInstruction() == "xpacket") {
                packet_.trailer = from;
            }
            return true;
        } catch (const NotWellFormed&) {
            pos_ = from;
            return false;
        }
    }

    void RootElement() {
        StartTag();
        while (!open_.empty()) {
            if (At(pos_) != '<') {
                Text();
            } else if (Has(pos_, "</")) {
                EndTag();
            } else if (Has(pos_, "<!--")) {
                Comment();
            } else if (Has(pos_, "<![CDATA[")) {
                const std::size_t from = pos_ + 9;
                pos_ = Find(from, "]]>") + 3;
                if (Element* e = OpenProperty()) e->property.text.append(text_.substr(from, pos_ - 3 - from));
            } else if (Has(pos_, "<?")) {
                ProcessingInstruction();
            } else if (Has(pos_, "<!")) {
                throw NotWellFormed{};
            } else {
                if (Element* e = OpenProperty()) e->plain = false;
                StartTag();
            }
        }
    }

    // The open element whose text is a value, if the innermost one is.
    Element* OpenProperty() {
        const Role role = open_.back().role;
        return role == Role::Property || role == Role::Item ? &open_.back() : nullptr;
    }

    // Character data up to the next "<".
    void Text() {
        Element* e = OpenProperty();
        while (At(pos_) != '<') {
            if (At(pos_) == '&') {
                std::string scratch;
                Reference(e ? e->property.text : scratch);
            } else {
                if (e) e->property.text += text_[pos_];
                ++pos_;
            }
        }
    }

    // "<" name (whitespace name "=" quoted value)* whitespace? ("/>" | ">")
    void StartTag() {
        Expect("<");
        Element element;
        element.qname = Name();
        element.bindings = bindings_.size();
        std::vector<Attribute> attributes;
        bool empty = false;
        for (;;) {
            const bool spaced = SkipSpace();
            if (Has(pos_, "/>")) {
                pos_ += 2;
                empty = true;
                break;
            }
            if (At(pos_) == '>') {
                ++pos_;
                break;
            }
            if (!spaced) throw NotWellFormed{};
            Attribute a;
            a.qname = Name();
            SkipSpace();
            Expect("=");
            SkipSpace();
            const char quote = At(pos_);
            if (quote != '"' && quote != '\'') throw NotWellFormed{};
            a.begin = ++pos_;
            while (At(pos_) != quote) {
                if (At(pos_) == '<') throw NotWellFormed{};
                if (At(pos_) == '&') {
                    Reference(a.text);
                } else {
                    a.text += IsSpace(text_[pos_]) ? ' ' : text_[pos_];
                    ++pos_;
                }
            }
            a.end = pos_++;
            for (const Attribute& other : attributes) {
                if (other.qname == a.qname) throw NotWellFormed{};
            }
            attributes.push_back(std::move(a));
        }

        // The element's own declarations are in scope for its name and attributes.
        for (const Attribute& a : attributes) {
            if (a.qname == "xmlns") {
                bindings_.push_back({"", a.text});
            } else if (a.qname.substr(0, 6) == "xmlns:") {
                const std::string_view prefix = a.qname.substr(6);
                if (a.text.empty() || prefix == "xmlns" || (prefix == "xml") != (a.text == kXmlNs)) {
                    throw NotWellFormed{};
                }
                bindings_.push_back({std::string(prefix), a.text});
            }
        }
        const auto [ns, local] = Resolve(element.qname, true);
        element.role = RoleOf(ns, local);

        std::vector<std::pair<std::string, std::string_view>> names;
        for (const Attribute& a : attributes) {
            if (a.qname == "xmlns" || a.qname.substr(0, 6) == "xmlns:") continue;
            auto [attributeNs, attributeName] = Resolve(a.qname, false);
            for (const auto& [otherNs, otherName] : names) {
                if (otherNs == attributeNs && otherName == attributeName) throw NotWellFormed{};
            }
            // An attribute of a top-level description in a namespace of its own is
            // a property; a property or item element with rdf:resource,
            // rdf:parseType or rdf:nodeID holds no plain text.
            if (element.role == Role::Description && !attributeNs.empty() && attributeNs != kRdfNs &&
                attributeNs != kXmlNs) {
                Property p{attributeNs, attributeName, a.begin, a.end, a.text};
                packet_.properties.push_back(std::move(p));
            }
            if ((element.role == Role::Property || element.role == Role::Item) && attributeNs == kRdfNs &&
                (attributeName == "resource" || attributeName == "parseType" || attributeName == "nodeID")) {
                element.resource = true;
            }
            names.emplace_back(std::move(attributeNs), attributeName);
        }

        if (element.role == Role::Property) {
            element.property.ns = ns;
            element.property.name = local;
        } else if (element.role == Role::Item) {
            // The array's element is the innermost open one, its property's the next.
            const Property& owner = open_[open_.size() - 2].property;
            element.property.ns = owner.ns;
            element.property.name = owner.name;
            element.property.item = true;
        }
        element.property.begin = pos_;
        if (empty) {
            bindings_.resize(element.bindings);
        } else {
            open_.push_back(std::move(element));
        }
    }

    // An element's part in the RDF, by its name and the element it is in.
    Role RoleOf(std::string_view ns, std::string_view local) const {
        const Element* parent = open_.empty() ? nullptr : &open_.back();
        const Role outer = parent ? parent->role : Role::Other;
        const bool rdf = ns == kRdfNs;
        if (rdf && local == "RDF") return Role::Rdf;
        if (outer == Role::Rdf && rdf && local == "Description") return Role::Description;
        if (outer == Role::Description) return Role::Property;
        const bool array = local == "Seq" || local == "Bag" || local == "Alt";
        if (outer == Role::Property && !parent->resource && rdf && array) return Role::Array;
        if (outer == Role::Array && rdf && local == "li") return Role::Item;
        return Role::Other;
    }

    // "</" name whitespace? ">", closing the innermost open element.
    void EndTag() {
        const std::size_t from = pos_;
        Expect("</");
        if (Name() != open_.back().qname) throw NotWellFormed{};
        SkipSpace();
        Expect(">");
        Element& e = open_.back();
        if ((e.role == Role::Property || e.role == Role::Item) && e.plain && !e.resource) {
            e.property.end = from;
            packet_.properties.push_back(std::move(e.property));
        }
        bindings_.resize(e.bindings);
        open_.pop_back();
    }

    // The namespace URI and local part of a name; an attribute without a prefix is
    // in no namespace, an element without one in the default namespace.
    std::pair<std::string, std::string_view> Resolve(std::string_view qname, bool element) const {
        const std::size_t colon = qname.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? "" : qname.substr(0, colon);
        const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        if (prefix == "xml") return {std::string(kXmlNs), local};
        if (prefix.empty() && !element) return {"", local};
        for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b) {
            if (b->prefix == prefix) return {b->uri, local};
        }
        if (prefix.empty()) return {"", local};
        throw NotWellFormed{};  // a prefix nothing binds
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Binding> bindings_;
    std::vector<Element> open_;
    ParsedPacket packet_;
};

std::optional<ParsedPacket> Parse(std::string_view text) {
    try {
        ParsedPacket parsed = XmlReader(text).Read();
        // Elements' values are taken as their end tags close; none holds another's.
        std::stable_sort(parsed.properties.begin(), parsed.properties.end(),
                         [](const Property& a, const Property& b) { return a.begin < b.begin; });
        if (parsed.trailer) {
            std::size_t p = *parsed.trailer;
            while (p > 0 && IsSpace(text[p - 1])) --p;
            parsed.paddingBegin = p;
        }
        return parsed;
    } catch (const NotWellFormed&) {
        return std::nullopt;
    }
}

const Counterpart* CounterpartOf(const Property& p) {
    const auto found = std::find_if(std::begin(kCounterparts), std::end(kCounterparts), [&](const Counterpart& c) {
        return c.ns == p.ns && c.name == p.name && (c.inArrays || !p.item);
    });
    return found == std::end(kCounterparts) ? nullptr : &*found;
}

// A date value as read: ISO 8601 ("2007", "2007-03", "2007-03-15",
// "2007-03-15T12:00", ...:00, ...:00.25, each time with "Z" or "+01:00" or no zone),
// or the Exif style ("2007:03:15", "2007:03:15 12:00:00", with the same optional
// parts behind the time).
struct DateValue {
    int year = 0, month = 0, day = 0;  // 0: not given
    std::string_view clock;            // "12:00:00.25" as written; empty: no time
    std::string_view zone;             // "Z", "+01:00" as written; empty: no zone
};

// Two or four digits at pos, within [lo, hi].
std::optional<int> Number(std::string_view s, std::size_t pos, std::size_t digits, int lo, int hi) {
    if (pos > s.size() || digits > s.size() - pos) return std::nullopt;
    int v = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (!IsDigit(s[i])) return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// "HH:MM", then optionally ":SS" and ".fraction", then optionally a zone, making
// up the whole of s: the clock, and the zone apart.
std::optional<std::pair<std::string_view, std::string_view>> TimeOfDay(std::string_view s) {
    if (!Number(s, 0, 2, 0, 23) || s.size() < 5 || s[2] != ':' || !Number(s, 3, 2, 0, 59)) return std::nullopt;
    std::size_t p = 5;
    if (p < s.size() && s[p] == ':') {
        if (!Number(s, p + 1, 2, 0, 60)) return std::nullopt;
        p += 3;
        if (p < s.size() && s[p] == '.') {
            const std::size_t digits = ++p;
            while (p < s.size() && IsDigit(s[p])) ++p;
            if (p == digits) return std::nullopt;
        }
    }
    const std::string_view zone = s.substr(p);
    const bool offset = zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && Number(zone, 1, 2, 0, 23) &&
                        zone[3] == ':' && Number(zone, 4, 2, 0, 59);
    if (!zone.empty() && zone != "Z" && !offset) return std::nullopt;
    return std::pair{s.substr(0, p), zone};
}

std::optional<DateValue> ParseDate(std::string_view s) {
    DateValue d;
    const auto year = Number(s, 0, 4, 0, 9999);
    if (!year) return std::nullopt;
    d.year = *year;
    if (s.size() == 4) return d;
    const bool exifStyle = s[4] == ':';
    const char dateSeparator = exifStyle ? ':' : '-';
    if (s[4] != dateSeparator) return std::nullopt;
    const auto month = Number(s, 5, 2, 1, 12);
    if (!month) return std::nullopt;
    d.month = *month;
    if (s.size() == 7 && !exifStyle) return d;
    if (s.size() < 10 || s[7] != dateSeparator) return std::nullopt;
    const auto day = Number(s, 8, 2, 1, 31);
    if (!day) return std::nullopt;
    d.day = *day;
    if (s.size() == 10) return d;
    if (s[10] != (exifStyle ? ' ' : 'T')) return std::nullopt;
    const auto time = TimeOfDay(s.substr(11));
    if (!time) return std::nullopt;
    std::tie(d.clock, d.zone) = *time;
    return d;
}

// Values that do not fit their places are held to the widest that does, so the
// text keeps its shape whatever the caller passed.
int Fit(int value, int lo, int hi) { return std::clamp(value, lo, hi); }

// "2007-03-15"
std::string IsoDay(const MetadataDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", Fit(date.year, 0, 9999), Fit(date.month, 0, 99),
                  Fit(date.day, 0, 99));
    return text;
}

// "T12:00:00"
std::string IsoClock(const std::array<int, 3>& hms) {
    char text[16];
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d", Fit(hms[0], 0, 99), Fit(hms[1], 0, 99), Fit(hms[2], 0, 99));
    return text;
}

// "+01:00", "-05:30", "+00:00" for minutes east of UTC; nothing without a zone.
// Held within the 14 hours either side that the zones in use take, which is all
// that validating readers let pass.
std::string IsoZone(const std::optional<int>& minutesEast) {
    if (!minutesEast) return {};
    constexpr int kWidest = 14 * 60;
    const int minutes = Fit(*minutesEast, -kWidest, kWidest);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                  std::abs(minutes) % 60);
    return text;
}

// The new value of one copy whose old value is `old`, in XMP's own form whatever
// form the old one had.
std::string NewValue(const MetadataDate& date, std::string_view old, const Counterpart& copy) {
    const std::string day = IsoDay(date);
    const bool dateAlone = copy.dateAloneForStandIn && date.standIn;
    switch (date.time) {
    case MetadataDate::Time::DateOnly:
        return day;
    case MetadataDate::Time::Exact:
        if (dateAlone) return day;
        return day + IsoClock({date.hour, date.minute, date.second}) + IsoZone(date.zone);
    case MetadataDate::Time::KeepOwn:
        // A time of the copy's own is no stand-in: it stays, and its zone with it.
        if (const std::optional<DateValue> own = ParseDate(old); own && !own->clock.empty()) {
            const std::string zone = own->zone.empty() ? IsoZone(date.zone) : std::string(own->zone);
            return day + "T" + std::string(own->clock) + zone;
        }
        if (!date.fallback || dateAlone) return day;
        return day + IsoClock(*date.fallback) + IsoZone(date.zone);
    }
    return day;
}

std::optional<MetadataDay> DayOf(std::string_view value) {
    const std::optional<DateValue> d = ParseDate(value);
    if (!d || !IsCalendarDay(d->year, d->month, d->day)) return std::nullopt;
    return MetadataDay{d->year, d->month, d->day};
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// One change to the packet's bytes: [begin, end) becomes `bytes`.
struct Edit {
    std::size_t begin, end;
    std::string bytes;
};

// The copies whose values differ from the new ones, written anew whole: whitespace
// around a date, references, CDATA and comments in it go, since readers take all of
// it for the value.
std::vector<Edit> ValueEdits(const DecodedPacket& decoded, const ParsedPacket& parsed, const MetadataDates& dates) {
    std::vector<Edit> edits;
    for (const Property& p : parsed.properties) {
        const Counterpart* copy = CounterpartOf(p);
        if (!copy || !(dates.*(copy->field))) continue;
        const std::string value = NewValue(*(dates.*(copy->field)), Trim(p.text), *copy);
        if (value == p.text) continue;
        edits.push_back(
            {PacketOffset(decoded, p.begin), PacketOffset(decoded, p.end), Encode(value, decoded.encoding)});
    }
    return edits;
}

std::int64_t Growth(const std::vector<Edit>& edits) {
    std::int64_t growth = 0;
    for (const Edit& e : edits) {
        growth += static_cast<std::int64_t>(e.bytes.size()) - static_cast<std::int64_t>(e.end - e.begin);
    }
    return growth;
}

// The padding gives or takes the difference at its end, in front of the trailer,
// so that the packet keeps its size where it can.
std::optional<Edit> PaddingEdit(const DecodedPacket& decoded, const ParsedPacket& parsed, std::int64_t growth) {
    if (!parsed.trailer || growth == 0) return std::nullopt;
    const std::size_t trailer = PacketOffset(decoded, *parsed.trailer);
    const std::size_t padding = PacketOffset(decoded, parsed.paddingBegin);
    if (growth < 0) {
        const auto spaces = static_cast<std::size_t>(-growth) / Encode(" ", decoded.encoding).size();
        return Edit{trailer, trailer, Encode(std::string(spaces, ' '), decoded.encoding)};
    }
    if (static_cast<std::uint64_t>(growth) > trailer - padding) return std::nullopt;
    return Edit{trailer - static_cast<std::size_t>(growth), trailer, {}};
}

std::string Splice(std::string_view packet, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    std::size_t at = 0;
    for (const Edit& e : edits) {
        out.append(packet.substr(at, e.begin - at));
        out += e.bytes;
        at = e.end;
    }
    out.append(packet.substr(at));
    return out;
}

}  // namespace

XmpRewrite RewriteXmpDates(std::string_view packet, const MetadataDates& dates) {
    const DecodedPacket decoded = Decode(packet);
    const std::optional<ParsedPacket> parsed = Parse(decoded.text);
    if (!parsed) return {MetadataRewrite::Unreadable, {}};

    std::vector<Edit> edits = ValueEdits(decoded, *parsed, dates);
    if (edits.empty()) return {MetadataRewrite::Unchanged, {}};
    if (std::optional<Edit> padding = PaddingEdit(decoded, *parsed, Growth(edits))) {
        edits.push_back(std::move(*padding));
    }
    std::string out = Splice(packet, std::move(edits));
    if (static_cast<std::uint64_t>(out.size()) + kXmpIdentifier.size() > kMaxSegmentPayload) {
        return {MetadataRewrite::NoRoom, {}};
    }
    return {MetadataRewrite::Rewritten, std::move(out)};
}

std::vector<MetadataDateField> XmpDateFields(std::string_view packet) {
    const DecodedPacket decoded = Decode(packet);
    const std::optional<ParsedPacket> parsed = Parse(decoded.text);
    if (!parsed) return {};
    std::vector<MetadataDateField> fields;
    for (const Property& p : parsed->properties) {
        const Counterpart* copy = CounterpartOf(p);
        if (copy) fields.push_back({std::string(copy->listedAs), DayOf(Trim(p.text))});
    }
    return fields;
}

namespace {

// The value the day taken comes from: exif:DateTimeOriginal, else photoshop:DateCreated,
// each only when it names a whole calendar day. It points into the parsed packet.
std::optional<DateValue> DateTakenValue(const ParsedPacket& parsed) {
    for (const std::string_view ns : {kExifNs, kPhotoshopNs}) {
        const std::string_view name = ns == kExifNs ? "DateTimeOriginal" : "DateCreated";
        for (const Property& p : parsed.properties) {
            if (p.ns != ns || p.name != name || p.item) continue;
            const std::optional<DateValue> d = ParseDate(Trim(p.text));
            if (d && IsCalendarDay(d->year, d->month, d->day)) return d;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<MetadataDay> XmpDateTaken(std::string_view packet) {
    const DecodedPacket decoded = Decode(packet);
    const std::optional<ParsedPacket> parsed = Parse(decoded.text);
    if (!parsed) return std::nullopt;
    const std::optional<DateValue> d = DateTakenValue(*parsed);
    if (!d) return std::nullopt;
    return MetadataDay{d->year, d->month, d->day};
}

std::optional<MetadataClock> XmpTimeTaken(std::string_view packet) {
    const DecodedPacket decoded = Decode(packet);
    const std::optional<ParsedPacket> parsed = Parse(decoded.text);
    if (!parsed) return std::nullopt;
    const std::optional<DateValue> d = DateTakenValue(*parsed);
    // "HH:MM", "HH:MM:SS" or "HH:MM:SS.fraction", as the parse has checked it; a leap
    // second counts as the last second of its minute, which a clock can show.
    if (!d || d->clock.empty()) return std::nullopt;
    const auto two = [&](std::size_t at) { return (d->clock[at] - '0') * 10 + (d->clock[at + 1] - '0'); };
    return MetadataClock{two(0), two(3), d->clock.size() >= 8 ? std::min(two(6), 59) : 0};
}

}  // namespace veltrin
