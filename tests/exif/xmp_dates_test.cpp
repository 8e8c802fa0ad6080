// Rewriting the XMP copies of the Exif dates: each packet is spliced back into a
// photo and read by exiftool, which must see the new day and nothing else changed.
#include "exif/xmp_dates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exif/jpeg_fixture.h"
#include "exif/metadata_oracle.h"
#include "support/temp_dir.h"

namespace veltrin {
namespace {

using testing::Bytes;
using testing::All;
using testing::At;
using testing::Day;
using testing::KeepOwn;
using Time = MetadataDate::Time;

// Takes its date by value, so the caller's own object keeps its zone. Minutes count east of UTC
// and go negative to the west: 60 is written as +01:00 and -330 as -05:30. Zero is a zone too; the
// cases expect +00:00 for it, while a date that was not passed through here gets no suffix on an
// exact time.
MetadataDate InZone(MetadataDate date, int minutesEast) {
    date.zone = minutesEast;
    return date;
}

// Marks the time in the date as a substitute rather than one that is known. The cases expect
// exif:DateTimeOriginal and dc:date to be written with that time all the same, while
// photoshop:DateCreated gets the bare day. Like InZone it changes a copy, so the two can be nested
// around one date.
MetadataDate StandIn(MetadataDate date) {
    date.standIn = true;
    return date;
}

// XmpDateFields' answer in a form the tests compare and print.
using Listing = std::vector<std::pair<std::string, std::optional<MetadataDay>>>;

// Reduces each field to its name and day and drops whatever else it carries. Order and repeats
// survive, because the result is a vector and not a map: two items of dc:date stay two entries,
// and a copy that names no day stays as an entry without one.
Listing Listed(const std::vector<MetadataDateField>& fields) {
    Listing out;
    for (const MetadataDateField& f : fields) out.emplace_back(f.name, f.day);
    return out;
}

// The begin attribute holds the byte order mark, three bytes in UTF-8. When Utf16 converts the
// packet, the same mark becomes one unit in the chosen byte order, and so tells a reader which
// order that is. The newline at the end belongs to the header, so comparisons of header plus XML
// include it.
constexpr const char* kHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
// Has no line end of its own: Padding expects the packet to stop exactly where this text does.
constexpr const char* kTrailer = "<?xpacket end=\"w\"?>";
// Starts and ends without a space, so whoever inserts it must supply the whitespace that XML
// demands between attributes.
constexpr const char* kNamespaces =
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
    "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"";

// The XML of a packet, with `inside` as the content of rdf:RDF.
std::string Xml(const std::string& inside) {
    // Ends directly on the closing tag of the root element. Padding and UpToThePadding look for
    // that tag and add its 12 characters, and whatever a test appends after this text counts as
    // padding.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           inside + "\n </rdf:RDF>\n</x:xmpmeta>";
}

// The packet a writer leaves: the wrapper, the XML, and `padding` in front of the trailer.
std::string Packet(const std::string& inside, const std::string& padding = "\n" + std::string(100, ' ') + "\n") {
    // The default padding is 102 characters: a newline, 100 spaces and a newline. A rewrite that
    // makes values longer uses it up, so it has to exceed the total growth of a case if the length
    // is to stay the same. Three copies going from 10 to 25 characters, as in the zone cases, take
    // 45 of them.
    return kHeader + Xml(inside) + padding + kTrailer;
}

// The code points of UTF-8 text, read without judging them: the tests encode lone
// surrogates on purpose.
std::vector<std::uint32_t> CodePoints(std::string_view utf8) {
    // Decodes by the lead byte alone and rejects nothing, so the tests can also encode text that a
    // strict decoder would refuse.
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for ASCII
        // below; the cast prevents that.
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes after the lead byte: none below 0x80, one below 0xE0,
        // two below 0xF0, else three.
        const std::size_t n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // The mask strips the length bits from the lead byte: 0x1F for one continuation byte, 0x0F
        // for two, 0x07 for three.
        std::uint32_t c = n == 0 ? b : b & (0x3F >> n);
        // Each further byte adds six bits. For E2 98 80 the lead byte leaves 2, the next makes it
        // 0x98 and the last 0x2600. The second condition stops the loop at the end of the text
        // when a sequence is cut short.
        for (std::size_t k = 1; k <= n && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        out.push_back(c);
        // Advances by the length the lead byte promised, even past the end of the text, where the
        // outer loop then stops.
        i += n + 1;
    }
    return out;
}

// UTF-8 text in UTF-16 of either byte order, without a mark of its own.
std::string Utf16(std::string_view utf8, bool bigEndian) {
    // Works on code points, not bytes, so its result has two bytes for a character of the basic
    // plane and four for one beyond it. A mark appears in the output only where the text itself
    // contains one, as kHeader does.
    std::string out;
    // Appends one 16-bit unit as two bytes; swapping their order is the whole difference between
    // the two encodings.
    const auto unit = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (const std::uint32_t c : CodePoints(utf8)) {
        // Lone surrogates fall in this range as well and go out as a single unit. That is how the
        // bytes ED A0 80, which CodePoints reads as 0xD800, become a broken surrogate in the
        // UTF-16 cases.
        if (c < 0x10000) {
            unit(c);
        } else {
            // Characters beyond the basic plane need a pair: the upper ten bits of the offset go
            // into the first unit, the lower ten into the second. U+1F600 has the offset 0xF600,
            // which gives 0x3D and 0x200, so the units are D83D and DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// Big-endian, four bytes to a code point. The rewrite is expected to refuse this encoding, so it
// serves as an unreadable packet.
std::string Utf32(std::string_view utf8) {
    std::string out;
    for (const std::uint32_t c : CodePoints(utf8)) {
        // The shift binds tighter than the mask, so each round takes one byte of the code point,
        // the highest first.
        for (const int shift : {24, 16, 8, 0}) out += static_cast<char>(c >> shift & 0xFF);
    }
    return out;
}

// The six counterparts, each present when it has a value, in one description.
struct Six {
    // The order matters: cases initialise this struct by position, and kSixTags and Shown count
    // through the same sequence. They come in pairs, one pair for each Exif field. No value leaves
    // the property out of the packet, whereas an empty string puts it there with nothing in it,
    // which is a copy to be rewritten.
    std::optional<std::string> modifyDate, tiffDateTime, dateTimeOriginal, dateCreated, createDate, dateTimeDigitized;
};

// Writes child elements in the order of Six. Values go in as raw XML without escaping, and the
// cases with character references, CDATA sections and comments inside a value depend on that.
std::string AsElements(const Six& v) {
    std::string out = "  <rdf:Description rdf:about=\"\" " + std::string(kNamespaces) + ">\n";
    const auto element = [&](const char* name, const std::optional<std::string>& value) {
        // An absent value adds not even an empty line, so a packet with one date differs from a
        // fuller one by whole elements only.
        if (value) out += "   <" + std::string(name) + ">" + *value + "</" + name + ">\n";
    };
    element("xmp:ModifyDate", v.modifyDate);
    element("tiff:DateTime", v.tiffDateTime);
    // A neighbour that holds no date. It stands in both the old and the expected packet, so a
    // rewrite that disturbed it would fail the byte comparison.
    out += "   <tiff:Make>Maker</tiff:Make>\n";
    element("exif:DateTimeOriginal", v.dateTimeOriginal);
    element("photoshop:DateCreated", v.dateCreated);
    element("xmp:CreateDate", v.createDate);
    element("exif:DateTimeDigitized", v.dateTimeDigitized);
    return out + "  </rdf:Description>";
}

// The same properties as AsElements, written as attributes of a description without content. A
// value is placed between double quotes as it is, so it must not contain one.
std::string AsAttributes(const Six& v) {
    std::string out = "  <rdf:Description rdf:about=\"\"\n    " + std::string(kNamespaces);
    const auto attribute = [&](const char* name, const std::optional<std::string>& value) {
        // Every attribute brings its own line break and indentation in front, which also separates
        // it from the namespace declarations before it.
        if (value) out += "\n    " + std::string(name) + "=\"" + *value + "\"";
    };
    attribute("xmp:ModifyDate", v.modifyDate);
    attribute("tiff:DateTime", v.tiffDateTime);
    out += "\n    tiff:Make=\"Maker\"";
    attribute("exif:DateTimeOriginal", v.dateTimeOriginal);
    attribute("photoshop:DateCreated", v.dateCreated);
    attribute("xmp:CreateDate", v.createDate);
    attribute("exif:DateTimeDigitized", v.dateTimeDigitized);
    return out + "/>";
}

// Kept apart from kNamespaces, so descriptions built from that alone have no dc prefix to use.
constexpr const char* kDcNamespace = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

// A description binding the four prefixes and dc, with `attributes` and `content`.
std::string WithDc(const std::string& attributes, const std::string& content) {
    // The attributes follow the dc declaration without a space in between, so an argument that is
    // not empty has to begin with one, as in the case that passes dc:date as an attribute.
    return "  <rdf:Description rdf:about=\"\" " + std::string(kNamespaces) + " " + kDcNamespace + attributes + ">\n" +
           content + "\n  </rdf:Description>";
}

// The two copies of one Exif field share a value, and the three fields have three different days.
// A copy that took the date of the wrong field, or that changed without being asked, therefore
// shows up. It must be defined above kCases, which reads it while the globals of this source file
// are initialised in order.
const Six kOldSix = {"2005-06-07T08:09:10", "2005-06-07T08:09:10", "2004-01-02T03:04:05",
                     "2004-01-02T03:04:05", "2003-01-02T03:04:05", "2003-01-02T03:04:05"};

// exiftool's names of the six, in the order of Six.
const char* const kSixTags[] = {"XMP-xmp:ModifyDate",        "XMP-tiff:DateTime",  "XMP-exif:DateTimeOriginal",
                                "XMP-photoshop:DateCreated", "XMP-xmp:CreateDate", "XMP-exif:DateTimeDigitized"};

// The tags of the requested fields' counterparts, all showing `shown`.
std::map<std::string, std::string> Shown(bool dateTime, bool original, bool digitized, const std::string& shown) {
    std::map<std::string, std::string> out;
    // Each request appears twice because each Exif field has two counterparts, lined up with
    // kSixTags. With the first two requested and the third not, the first four tags are returned
    // and the copies of the digitized date are left out.
    const bool selected[] = {dateTime, dateTime, original, original, digitized, digitized};
    for (int i = 0; i < 6; ++i) {
        if (selected[i]) out[kSixTags[i]] = shown;
    }
    return out;
}

// What lies between the end of the XML and the trailer; the packet must end with the trailer.
std::string Padding(const std::string& packet) {
    // Searches from the back, so with two root elements the padding starts after the last. The 12
    // is the length of the closing tag.
    const std::size_t end = packet.rfind("</x:xmpmeta>") + 12, trailer = packet.rfind(kTrailer);
    // An ASSERT would not compile here, since it returns without a value and this function returns
    // a string. A mismatch is recorded and the function goes on.
    EXPECT_EQ(trailer + std::string(kTrailer).size(), packet.size());
    return packet.substr(end, trailer - end);
}

// The identifier has to precede the packet in the segment. Its bytes count toward the segment's
// size, which is why a packet may hold fewer bytes than the segment's payload.
Bytes XmpPayload(const std::string& packet) {
    const std::string payload = std::string(kXmpIdentifier) + packet;
    return Bytes(payload.begin(), payload.end());
}

// A photo with Exif dates of its own and the packet as its XMP segment.
Bytes Photo(const std::string& packet) {
    // The Exif segment is built the same way in every call, so when two photos are compared, a tag
    // that differs can only come from the packet.
    return testing::Jpeg(
        {testing::ExifSegment(testing::TypicalTiff(false)), testing::Segment(0xE1, XmpPayload(packet))});
}

// Three descriptions that can be read correctly only by resolving prefixes to namespaces. The
// attribute exif:DateTimeOriginal in the first belongs to a foreign namespace and keeps its 2001
// date, though its name looks right. The element inside rebinds the prefix for itself and is a
// true copy. The others use the prefix o and the default namespace.
std::string Rebound(const std::string& original, const std::string& digitized, const std::string& created) {
    return "  <rdf:Description rdf:about=\"\" xmlns:exif=\"http://example.com/not-exif/\"\n"
           "    exif:DateTimeOriginal=\"2001-01-02\">\n"
           "   <exif:DateTimeOriginal xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">" + original +
           "</exif:DateTimeOriginal>\n"
           "  </rdf:Description>\n"
           "  <rdf:Description rdf:about=\"\" xmlns:o=\"http://ns.adobe.com/exif/1.0/\">\n"
           "   <o:DateTimeDigitized>" + digitized + "</o:DateTimeDigitized>\n"
           "  </rdf:Description>\n"
           "  <rdf:Description rdf:about=\"\" xmlns=\"http://ns.adobe.com/photoshop/1.0/\">"
           "<DateCreated>" + created + "</DateCreated></rdf:Description>";
}

// A description whose top-level DateTimeOriginal is `original`, beside a structure,
// a nested description and a history event that hold dates of their own.
std::string Deeper(const std::string& original) {
    // Only the last element takes the argument. The dates in the two structures and in the history
    // event are fixed text, so comparing the result with this function's output for the new value
    // proves that they stayed.
    return "  <rdf:Description rdf:about=\"\" " + std::string(kNamespaces) +
           " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
           "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\">\n"
           "   <exif:Scan rdf:parseType=\"Resource\"><exif:DateTimeOriginal>2003-01-02</exif:DateTimeOriginal>"
           "</exif:Scan>\n"
           "   <exif:Scanner><rdf:Description><exif:DateTimeOriginal>2003-01-02</exif:DateTimeOriginal>"
           "</rdf:Description></exif:Scanner>\n"
           "   <xmpMM:History><rdf:Seq><rdf:li stEvt:action=\"saved\" stEvt:when=\"2006-01-02T03:04:05\"/>"
           "</rdf:Seq></xmpMM:History>\n"
           "   <exif:DateTimeOriginal>" + original + "</exif:DateTimeOriginal>\n  </rdf:Description>";
}

struct XmpCase {
    // Becomes part of the test's name, so it must be unique among the cases and consist of
    // letters, digits and underscores.
    const char* name;
    std::string before, after;  // the content of rdf:RDF
    // One entry for each Exif field, in the order DateTime, DateTimeOriginal, DateTimeDigitized.
    // An entry without a value means that the field was not written, and its copies must stay as
    // they are.
    MetadataDates dates;
    std::map<std::string, std::string> shown;  // the tags that change, as exiftool shows them afterwards
};

// GoogleTest finds this overload through the namespace of its argument. Without it, a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const XmpCase& c, std::ostream* os) { *os << c.name; }

// Each case runs in a fixture object of its own, so the photos of one case do not meet those of
// another in the directory.
class AnXmpRewrite : public ::testing::TestWithParam<XmpCase> {
protected:
    testing::TempDir dir;
};

// Checks a rewrite in two ways. The bytes up to the end of the XML must equal the expected text,
// which catches any change outside the values, and exiftool must then report changes in the listed
// tags and no others. The padding is compared by length and kind of character; its exact contents
// are checked in keepsItsLengthWhereThePaddingTakesTheChange.
TEST_P(AnXmpRewrite, writesTheNewDayIntoTheCounterpartsThePacketHolds) {
    const XmpCase& c = GetParam();
    const std::string before = Packet(c.before);
    const XmpRewrite r = RewriteXmpDates(before, c.dates);
    // Stops the case on another outcome, since the packet would be empty then and the checks below
    // would only repeat the failure.
    ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
    // The padding takes up the change: the value texts are all that differ.
    EXPECT_EQ(r.packet.size(), before.size());
    const std::string xml = Xml(c.after);
    // Something has to follow the XML. A result no longer than header and XML together would have
    // lost its padding and trailer.
    ASSERT_GT(r.packet.size(), std::string(kHeader).size() + xml.size());
    EXPECT_EQ(r.packet.substr(0, std::string(kHeader).size() + xml.size()), kHeader + xml);
    // Finding no character other than spaces and newlines means that nothing of the XML was left
    // behind in the padding.
    EXPECT_EQ(Padding(r.packet).find_first_not_of(" \n"), std::string::npos);
    testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet), c.shown);
}

// What a date asks for decides the new text. Day gives the bare date, At an exact time, and
// KeepOwn leaves the time, fraction and zone a value already has. Where a value has no time,
// KeepOwn uses its fallback if there is one: "2003" with the fallback 23:59:58 becomes
// 2007-03-15T23:59:58, while "2004-01-02" without a fallback becomes 2007-03-15. Empty text and
// text that is no date are treated as having no time.
const XmpCase kCases[] = {
    {"ElementsOfAllSixGetTheDateAlone", AsElements(kOldSix), AsElements(Six{{"2007-03-15"}, {"2007-03-15"},
     {"2007-03-15"}, {"2007-03-15"}, {"2007-03-15"}, {"2007-03-15"}}), All(Day()),
     Shown(true, true, true, "2007:03:15")},
    {"AttributesOfAllSixGetTheExactTime", AsAttributes(kOldSix),
     AsAttributes(Six{{"2007-03-15T17:05:09"}, {"2007-03-15T17:05:09"}, {"2007-03-15T17:05:09"},
                      {"2007-03-15T17:05:09"}, {"2007-03-15T17:05:09"}, {"2007-03-15T17:05:09"}}),
     All(At(17, 5, 9)), Shown(true, true, true, "2007:03:15 17:05:09")},
    {"DigitizedCopiesStayWhenDigitizedWasNotWritten", AsElements(kOldSix),
     AsElements(Six{{"2007-03-15"}, {"2007-03-15"}, {"2007-03-15"}, {"2007-03-15"}, kOldSix.createDate,
                    kOldSix.dateTimeDigitized}),
     MetadataDates{Day(), Day(), std::nullopt}, Shown(true, true, false, "2007:03:15")},
    {"OnlyTheOriginalsCopies", AsAttributes(kOldSix),
     AsAttributes(Six{kOldSix.modifyDate, kOldSix.tiffDateTime, {"2007-03-15T12:00:00"}, {"2007-03-15T12:00:00"},
                      kOldSix.createDate, kOldSix.dateTimeDigitized}),
     MetadataDates{std::nullopt, At(12, 0, 0), std::nullopt}, Shown(false, true, false, "2007:03:15 12:00:00")},
    {"OnlyThoseThePacketHolds",
     AsElements(Six{std::nullopt, std::nullopt, std::nullopt, {"2004-01-02"}, std::nullopt, std::nullopt}),
     AsElements(Six{std::nullopt, std::nullopt, std::nullopt, {"2007-03-15"}, std::nullopt, std::nullopt}),
     All(Day()), {{"XMP-photoshop:DateCreated", "2007:03:15"}}},
    {"UnusualPrefixes",
     "  <rdf:Description rdf:about=\"\" xmlns:e=\"http://ns.adobe.com/exif/1.0/\" "
     "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"\n    e:DateTimeOriginal=\"2004-01-02T03:04:05\">\n"
     "   <xap:CreateDate>2003-01-02T03:04:05</xap:CreateDate>\n  </rdf:Description>",
     "  <rdf:Description rdf:about=\"\" xmlns:e=\"http://ns.adobe.com/exif/1.0/\" "
     "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"\n    e:DateTimeOriginal=\"2007-03-15\">\n"
     "   <xap:CreateDate>2007-03-15</xap:CreateDate>\n  </rdf:Description>",
     All(Day()), {{"XMP-exif:DateTimeOriginal", "2007:03:15"}, {"XMP-xmp:CreateDate", "2007:03:15"}}},
    {"PrefixesAndTheDefaultNamespaceReboundInNestedElements",
     // exif names another namespace in the first description, except inside the
     // element that binds it to the exif one; photoshop is the default namespace
     // of the third.
     Rebound("2004-01-02", "2003-01-02", "2005-01-02"), Rebound("2007-03-15", "2007-03-15", "2007-03-15"),
     All(Day()),
     {{"XMP-exif:DateTimeOriginal", "2007:03:15"},
      {"XMP-exif:DateTimeDigitized", "2007:03:15"},
      {"XMP:DateCreated", "2007-03-15"}}},
    {"DatesDeeperThanTheDescriptionStay",
     // Structures' fields and a history event are no counterparts, whatever their names.
     Deeper("2004-01-02"), Deeper("2007-03-15"),
     All(Day()), {{"XMP-exif:DateTimeOriginal", "2007:03:15"}}},
    // These values used to keep the Exif style; readers that parse XMP's own form
    // alone refused them, so they are written in it now.
    {"ExifStyleValuesAreWrittenInXmpsOwnForm",
     AsElements(Six{{"2005:06:07 08:09:10"}, std::nullopt, {"2004:01:02 03:04:05"}, std::nullopt,
                    {"2003:01:02 03:04:05"}, std::nullopt}),
     AsElements(Six{{"2007-03-15"}, std::nullopt, {"2007-03-15T03:04:05"}, std::nullopt, {"2007-03-15T17:05:09"},
                    std::nullopt}),
     MetadataDates{Day(), KeepOwn(), At(17, 5, 9)},
     {{"XMP-xmp:ModifyDate", "2007:03:15"},
      {"XMP-exif:DateTimeOriginal", "2007:03:15 03:04:05"},
      {"XMP-xmp:CreateDate", "2007:03:15 17:05:09"}}},
    {"KeepOwnTimeKeepsFractionsAndZones",
     AsAttributes(Six{{"2005-06-07T08:09Z"}, {"2005-06"}, {"2004-01-02T03:04:05.25+02:00"}, {"2004-01-02"},
                      {"2003-01-02T03:04:05-05:30"}, {"2003"}}),
     AsAttributes(Six{{"2007-03-15T08:09Z"}, {"2007-03-15T12:00:00"}, {"2007-03-15T03:04:05.25+02:00"},
                      {"2007-03-15"}, {"2007-03-15T03:04:05-05:30"}, {"2007-03-15T23:59:58"}}),
     MetadataDates{KeepOwn(std::array{12, 0, 0}), KeepOwn(), KeepOwn(std::array{23, 59, 58})},
     {{"XMP-xmp:ModifyDate", "2007:03:15 08:09Z"},
      {"XMP-tiff:DateTime", "2007:03:15 12:00:00"},
      {"XMP-exif:DateTimeOriginal", "2007:03:15 03:04:05.25+02:00"},
      {"XMP-photoshop:DateCreated", "2007:03:15"},
      {"XMP-xmp:CreateDate", "2007:03:15 03:04:05-05:30"},
      {"XMP-exif:DateTimeDigitized", "2007:03:15 23:59:58"}}},
    {"ValuesWithReferencesCdataCommentsOrWhitespaceAreWrittenAnew",
     AsElements(Six{{"&#x32;005-06-07"}, {"<![CDATA[2005-06-07]]>"}, {"<!-- scanned -->2004-01-02"},
                    {"\n    2004-01-02\n   "}, std::nullopt, std::nullopt}),
     AsElements(Six{{"2007-03-15"}, {"2007-03-15"}, {"2007-03-15"}, {"2007-03-15"}, std::nullopt, std::nullopt}),
     All(Day()), Shown(true, true, false, "2007:03:15")},
    {"ValuesThatAreNoDatesGetTheNewOne",
     AsAttributes(Six{{"unknown"}, {""}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
     AsAttributes(Six{{"2007-03-15T12:00:00"}, {"2007-03-15T12:00:00"}, std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt}),
     All(KeepOwn(std::array{12, 0, 0})),
     {{"XMP-xmp:ModifyDate", "2007:03:15 12:00:00"}, {"XMP-tiff:DateTime", "2007:03:15 12:00:00"}}},
};

// The last argument names each test after its case instead of its index, so a failure can be found
// and run by name.
INSTANTIATE_TEST_SUITE_P(Cases, AnXmpRewrite, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A binding made on an element must be dropped when the element ends. If it leaked to the next
// sibling, exif:DateTimeDigitized would be taken for a copy and lose its 2003 date.
TEST(AnXmpNamespaceBinding, endsWithTheElementThatMadeIt) {
    // exiftool keeps a prefix's last binding beyond the element that made it, so
    // the bytes are the oracle here: the second element is in the other namespace
    // again.
    const auto inside = [](const std::string& original) {
        return "  <rdf:Description rdf:about=\"\" xmlns:exif=\"http://example.com/not-exif/\">\n"
               "   <exif:DateTimeOriginal xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">" + original +
               "</exif:DateTimeOriginal>\n"
               "   <exif:DateTimeDigitized>2003-01-02</exif:DateTimeDigitized>\n"
               "  </rdf:Description>";
    };
    // The request covers all three fields, digitized included. That the second element stays can
    // therefore be due to its namespace alone, not to its field being left out.
    const XmpRewrite r = RewriteXmpDates(Packet(inside("2004-01-02")), All(Day()));
    ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
    // The whole packet can be compared, padding too, because the new value is as long as the old
    // one.
    EXPECT_EQ(r.packet, Packet(inside("2007-03-15")));
}

// One exif:DateTimeOriginal element holding `value`.
std::string Original(const std::string& value) {
    // The value is inserted as raw XML, so callers can pass character references and malformed
    // content.
    return "  <rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">\n"
           "   <exif:DateTimeOriginal>" + value + "</exif:DateTimeOriginal>\n  </rdf:Description>";
}

// Values are compared by what they say, not by how they are spelled. "&#50;007-03-15" reads as
// 2007-03-15, because 50 is the code of the digit 2, so it needs no rewrite. Under KeepOwn, a
// value that already has the new day is its own result, zone included. A zone of -330 minutes
// matches a value that ends in -05:30.
TEST(AnXmpPacket, staysUnchangedWhereNoCounterpartDiffers) {
    const struct {
        const char* name;
        std::string packet;
        MetadataDates dates;
    } cases[] = {
        {"no counterpart", Packet("  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                  "dc:format=\"image/jpeg\"/>"), All(Day())},
        {"counterparts of fields not written", Packet(AsElements(Six{std::nullopt, {"2005-06-07"}, {"2004-01-02"},
                                                                     std::nullopt, std::nullopt, std::nullopt})),
         MetadataDates{std::nullopt, std::nullopt, Day()}},
        {"nothing written", Packet(AsAttributes(kOldSix)), MetadataDates{}},
        // The Exif style "2007:03:15" counted as the same value once; it is rewritten
        // in XMP's own form now, so the same value is the ISO one.
        {"the same values", Packet(AsAttributes(Six{{"2007-03-15"}, {"2007-03-15"}, {"2007-03-15T12:00:00"},
                                                     std::nullopt, {"2007-03-15"}, std::nullopt})),
         MetadataDates{Day(), At(12, 0, 0), Day()}},
        {"dc:date when DateTimeOriginal is not written",
         Packet(WithDc("", "   <dc:date><rdf:Seq><rdf:li>2004-01-02</rdf:li></rdf:Seq></dc:date>")),
         MetadataDates{Day(), std::nullopt, Day()}},
        {"the same value in the zone asked", Packet(Original("2007-03-15T12:00:00-05:30")),
         All(InZone(At(12, 0, 0), -330))},
        {"the same value under KeepOwn", Packet(Original("2007-03-15T03:04:05+01:00")), All(KeepOwn())},
        {"the same value written with a reference", Packet(Original("&#50;007-03-15")), All(Day())},
        {"an empty packet with its wrapper", kHeader + std::string(Xml("")) + kTrailer, All(Day())},
    };
    for (const auto& c : cases) {
        const XmpRewrite r = RewriteXmpDates(c.packet, c.dates);
        EXPECT_EQ(r.outcome, MetadataRewrite::Unchanged) << c.name;
        // An unchanged packet is not handed back. A caller has to look at the outcome first and go
        // on using the packet it passed in.
        EXPECT_TRUE(r.packet.empty()) << c.name;
    }
}

// Pins down how padding is spent. Growth is cut from its end: 102 characters lose the final
// newline and eight spaces, leaving a newline and 92 spaces. If the padding is even one character
// short it is not touched, and the packet grows by the full nine instead of by one. Shrinking
// appends spaces in front of the trailer, even where there was no padding. Without a wrapper there
// is nothing to adjust, so the length simply changes.
TEST(AnXmpPacket, keepsItsLengthWhereThePaddingTakesTheChange) {
    // Nine characters more ("T12:00:00") or fewer, against the padding there is.
    const std::string lines = "\n" + std::string(100, ' ') + "\n";
    const struct {
        const char* name;
        std::optional<std::string> padding;  // nothing: no wrapper
        std::string old;
        MetadataDate date;
        std::optional<std::string> paddingAfter;
        // The expected difference in bytes, negative when the packet gets shorter.
        long grows;
    } cases[] = {
        {"growth taken from the end of ample padding", lines, "2004-01-02", At(12, 0, 0),
         "\n" + std::string(92, ' '), 0},
        {"padding just large enough", std::string(9, ' '), "2004-01-02", At(12, 0, 0), "", 0},
        {"padding one short", std::string(8, ' '), "2004-01-02", At(12, 0, 0), std::string(8, ' '), 9},
        {"no padding", "", "2004-01-02", At(12, 0, 0), "", 9},
        {"no wrapper", std::nullopt, "2004-01-02", At(12, 0, 0), std::nullopt, 9},
        {"shrinking gives the padding spaces", lines, "2004-01-02T03:04:05", Day(), lines + std::string(9, ' '), 0},
        {"shrinking with no padding", "", "2004-01-02T03:04:05", Day(), std::string(9, ' '), 0},
        {"shrinking with no wrapper", std::nullopt, "2004-01-02T03:04:05", Day(), std::nullopt, -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds both the input and the expected result, so the two can differ only in the value
        // and the padding.
        const auto packet = [&](const std::string& value, const std::optional<std::string>& padding) {
            return padding ? Packet(Original(value), *padding) : Xml(Original(value));
        };
        const std::string before = packet(c.old, c.padding);
        const XmpRewrite r = RewriteXmpDates(before, All(c.date));
        ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
        // The table holds two kinds of request, an exact noon and a bare day, so the kind of time
        // is enough to pick the expected text.
        const std::string value = c.date.time == Time::Exact ? "2007-03-15T12:00:00" : "2007-03-15";
        EXPECT_EQ(r.packet, packet(value, c.paddingAfter));
        // The sizes are cast before subtracting, since an unsigned difference would wrap around in
        // the case that shrinks by nine.
        EXPECT_EQ(static_cast<long>(r.packet.size()) - static_cast<long>(before.size()), c.grows);
        testing::TempDir dir;
        testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet),
                                   {{"XMP-exif:DateTimeOriginal", c.date.time == Time::Exact ? "2007:03:15 12:00:00"
                                                                                             : "2007:03:15"}});
    }
}

// One broken packet for each rule of XML, of namespaces or of the encoding, most of them built
// around a property that could be rewritten on its own. The rewrite must refuse the packet as a
// whole, rather than change the copy it can make out and leave the rest.
TEST(AnXmpPacket, thatIsNotWellFormedIsUnreadable) {
    const std::string ns = "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"";
    // The attributes are appended right behind the namespace declaration, so they bring their own
    // leading space.
    const auto description = [&](const std::string& attributes, const std::string& content) {
        return Packet("  <rdf:Description rdf:about=\"\" " + ns + attributes + ">" + content + "</rdf:Description>");
    };
    const std::string property = "<exif:DateTimeOriginal>2004-01-02</exif:DateTimeOriginal>";
    const std::string valid = description("", property);
    // The cut in UTF-8 falls after "DateTime" in the start tag. In UTF-16 the header's mark takes
    // one unit instead of three bytes, so twice the offset lands two characters further on, still
    // inside the tag. The odd byte at 120 lies beyond the header, whose 52 characters take 104
    // bytes; it shifts all later units by half. Twice 60 is even, so it falls between two units.
    const std::pair<const char*, std::string> cases[] = {
        {"an element left open", Packet("  <rdf:Description rdf:about=\"\" " + ns + ">" + property)},
        {"an end tag of another element",
         description("", "<exif:DateTimeOriginal>2004-01-02</exif:DateTimeDigitized>")},
        {"an end tag too many", description("", property + "</exif:DateTimeOriginal>")},
        {"an attribute without quotes", description(" exif:DateTimeDigitized=2004-01-02", "")},
        {"an attribute without a value", description(" exif:DateTimeDigitized", "")},
        {"an attribute without its closing quote", description(" exif:DateTimeDigitized=\"2004-01-02", "")},
        {"attributes not apart", description(" exif:DateTimeDigitized=\"2004\"exif:DateTime=\"2004\"", "")},
        {"an attribute twice", description(" exif:DateTimeDigitized=\"2004\" exif:DateTimeDigitized=\"2004\"", "")},
        {"one attribute under two prefixes",
         description(" xmlns:e=\"http://ns.adobe.com/exif/1.0/\" exif:DateTimeDigitized=\"2004\" "
                     "e:DateTimeDigitized=\"2004\"", "")},
        {"a < in an attribute", description(" exif:Make=\"a<b\"", property)},
        {"a property under an unbound prefix", description("", "<e:DateTimeOriginal>2004-01-02</e:DateTimeOriginal>")},
        {"an attribute under an unbound prefix", description(" e:DateTimeOriginal=\"2004-01-02\"", "")},
        {"a prefix bound in the description before",
         Packet("  <rdf:Description rdf:about=\"\" " + ns + "/>\n  <rdf:Description rdf:about=\"\">" + property +
                "</rdf:Description>")},
        {"a prefix bound to nothing", description(" xmlns:dc=\"\"", property)},
        {"a name with two colons", description("", "<exif:Date:Time>2004</exif:Date:Time>" + property)},
        {"a DOCTYPE", "<!DOCTYPE x:xmpmeta [<!ENTITY d \"2004-01-02\">]>\n" + valid},
        {"an entity of its own", description("", "<exif:DateTimeOriginal>&d;</exif:DateTimeOriginal>")},
        {"a reference without its semicolon", description("", "<exif:DateTimeOriginal>&#50</exif:DateTimeOriginal>")},
        {"a reference to no character", description("", "<exif:DateTimeOriginal>&#0;</exif:DateTimeOriginal>")},
        {"a reference to a surrogate", description("", "<exif:DateTimeOriginal>&#xD800;</exif:DateTimeOriginal>")},
        // Text behind the trailer, a second root element and a trailer cut short were
        // unreadable here once; readers take such packets, and so does the rewrite now
        // (ALenientPacket). Text in front of the root element is still no XMP.
        {"text in front of the root element", "more" + Packet(Original("2004-01-02"))},
        {"a NUL in front of the root element", std::string(1, '\0') + Packet(Original("2004-01-02"))},
        {"a second root element left open", Packet(Original("2004-01-02"), "\n<x:xmpmeta>\n")},
        {"no root element", std::string(kHeader) + "\n   " + kTrailer},
        {"nothing at all", ""},
        {"a byte that is no UTF-8", description(" exif:Make=\"\xC3\x28\"", property)},
        {"an overlong UTF-8 form", description(" exif:Make=\"\xC0\xAF\"", property)},
        {"a control character", description(" exif:Make=\"\x01\"", property)},
        {"a comment left open", description("", "<!-- " + property)},
        {"a CDATA section left open", description("", "<exif:Make><![CDATA[x</exif:Make>" + property)},
        {"cut short inside a tag", valid.substr(0, valid.find("DateTimeOriginal>") + 8)},
        {"a NUL inside the XML", description(" exif:Make=\"\0\"", property)},
        {"UTF-16 cut short inside a tag", Utf16(valid, true).substr(0, 2 * valid.find("DateTimeOriginal>") + 16)},
        {"UTF-16 with a lone surrogate in the XML",
         Utf16(description(" exif:Make=\"\xED\xA0\x80\"", property), false)},
        {"UTF-16 with an odd byte inside the XML", Utf16(valid, true).insert(120, 1, 'x')},
        {"UTF-32", Utf32(valid)},
        {"NULs alone", std::string(64, '\0')},
    };
    // The control: the same frame without a defect is rewritten. Otherwise a mistake in the frame
    // could make the cases below pass for the wrong reason.
    EXPECT_EQ(RewriteXmpDates(valid, All(Day())).outcome, MetadataRewrite::Rewritten);
    for (const auto& [name, packet] : cases) {
        const XmpRewrite r = RewriteXmpDates(packet, All(Day()));
        EXPECT_EQ(r.outcome, MetadataRewrite::Unreadable) << name;
        EXPECT_TRUE(r.packet.empty()) << name;
        // The functions that only read must agree with the rewrite: what it refuses yields neither
        // a day nor a list of fields, not even from the part before the defect.
        EXPECT_EQ(XmpDateTaken(packet), std::nullopt) << name;
        EXPECT_TRUE(XmpDateFields(packet).empty()) << name;
    }
}

// A packet as real writers leave them: CRLF line ends, tabs, single quotes, spaces
// around "=" and in end tags, comments, a processing instruction, CDATA, references,
// UTF-8 text, language alternatives, bags and a history of events.
std::string RealWritersPacket(const std::string& original, const std::string& created) {
    // The literals are split after \x9C because a hexadecimal escape takes in every hex digit that
    // follows, and the "be" of the word would be read as part of it. Everything behind the root
    // element is ASCII, which the UTF-16 cutting test needs when it counts two bytes for a
    // character there.
    return "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r\n"
           "<!-- written by a scanner -->\r\n"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\r\n"
           "\t<rdf:Description rdf:about=''\r\n"
           "\t\t\txmlns:dc='http://purl.org/dc/elements/1.1/'\r\n"
           "\t\t\txmlns:exif='http://ns.adobe.com/exif/1.0/'\r\n"
           "\t\t\txmlns:xmp = \"http://ns.adobe.com/xap/1.0/\"\r\n"
           "\t\t\txmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'\r\n"
           "\t\t\txmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'\r\n"
           "\t\t\txmp:CreatorTool='Scan &amp; Save &#x2600;'>\r\n"
           "\t\t<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>\xC3\x9C" "berraschung am Strand \xE2\x98\x80 "
           "&lt;1&gt;</rdf:li><rdf:li xml:lang='de'>Strand</rdf:li></rdf:Alt></dc:title>\r\n"
           "\t\t<dc:description><rdf:Alt><rdf:li xml:lang='x-default'><![CDATA[Tom & Jerry <on> the beach]]>"
           "</rdf:li></rdf:Alt></dc:description>\r\n"
           "\t\t<dc:subject><rdf:Bag><rdf:li>beach</rdf:li><rdf:li>2004</rdf:li></rdf:Bag></dc:subject>\r\n"
           "\t\t<?scanner page='1'?>\r\n"
           "\t\t<exif:DateTimeOriginal >" + original + "</exif:DateTimeOriginal >\r\n"
           "\t\t<xmp:CreateDate>" + created + "</xmp:CreateDate\r\n\t\t>\r\n"
           "\t\t<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'><stEvt:action>saved</stEvt:action>"
           "<stEvt:when>2006-01-02T03:04:05</stEvt:when></rdf:li></rdf:Seq></xmpMM:History>\r\n"
           "\t</rdf:Description>\r\n"
           "</rdf:RDF>\r\n"
           "</x:xmpmeta>\r\n" +
           std::string(60, ' ') + "\r\n" + std::string(60, ' ') + "\r\n<?xpacket end='w'?>";
}

// Both new values are as long as the old ones, so the expected packet is the same text with other
// dates, and a normalised quote, line end or space would be noticed.
TEST(AnXmpPacket, asRealWritersLeaveItGetsTheNewDayInItsCounterpartsAlone) {
    const std::string before = RealWritersPacket("2004-01-02T03:04:05", "2003-01-02T03:04:05");
    // A day is asked for DateTime as well, though the packet has no copy of it. A rewrite replaces
    // copies but does not add any, so nothing appears for it.
    const XmpRewrite r = RewriteXmpDates(before, MetadataDates{Day(), KeepOwn(), At(17, 5, 9)});
    ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
    EXPECT_EQ(r.packet, RealWritersPacket("2007-03-15T03:04:05", "2007-03-15T17:05:09"));
    EXPECT_EQ(XmpDateTaken(r.packet), (MetadataDay{2007, 3, 15}));
    testing::TempDir dir;
    testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet),
                               {{"XMP-exif:DateTimeOriginal", "2007:03:15 03:04:05"},
                                {"XMP-xmp:CreateDate", "2007:03:15 17:05:09"}});
}

// Without a wrapper, growth cannot be absorbed by padding, so the full nine characters count
// against the limit.
TEST(AnXmpPacket, thatWouldOutgrowItsSegmentHasNoRoom) {
    // A packet without padding, filled with a description up to `size` bytes; its
    // rewrite grows by nine. 65533 bytes of payload hold the identifier and 65504.
    const auto filled = [](std::size_t size) {
        // The dc:source attribute starts empty and serves as filler; it is no date, so its length
        // does not affect the rewrite itself.
        const std::string small = Xml(Original("2004-01-02") + "\n  <rdf:Description rdf:about=\"\" "
                                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:source=\"\"/>");
        std::string packet = small;
        // The 11 is the length of dc:source with its equals sign and opening quote, so the filler
        // goes between the quotes. The size must not be below that of the small packet, or the
        // unsigned subtraction would wrap.
        packet.insert(packet.find("dc:source=\"") + 11, std::string(size - small.size(), 'x'));
        return packet;
    };
    // 65495 bytes and nine more give exactly 65504, the largest packet that fits. One byte more at
    // the start, as in the next check, ends at 65505 and is refused.
    EXPECT_EQ(RewriteXmpDates(filled(65495), All(At(12, 0, 0))).packet.size(), 65504u);
    EXPECT_EQ(RewriteXmpDates(filled(65496), All(At(12, 0, 0))).outcome, MetadataRewrite::NoRoom);
    // As with the other outcomes that rewrite nothing, no partly written packet is returned.
    EXPECT_TRUE(RewriteXmpDates(filled(65496), All(At(12, 0, 0))).packet.empty());
    // A shorter value fits wherever the longer one did.
    EXPECT_EQ(RewriteXmpDates(filled(65504), All(Day())).outcome, MetadataRewrite::Rewritten);
}

// The original's value decides if it names a real day; otherwise photoshop:DateCreated is asked.
// An incomplete or impossible date counts as no day, so "2004" or February 30 lets the second
// value take over, and 2100-02-29 fails because 2100 is no leap year.
TEST(AnXmpDateTaken, isTheOriginalsDayElseTheCreationDay) {
    // The second value goes into photoshop:DateCreated, not into xmp:CreateDate, although the
    // names are close.
    const auto both = [](const std::string& original, const std::string& created) {
        return Packet(AsAttributes(Six{std::nullopt, std::nullopt, original, created, std::nullopt, std::nullopt}));
    };
    // ModifyDate and CreateDate hold valid days of their own. A reader that fell back on either
    // would return 2001 or 2002 where DateCreated is expected, or a day where there should be
    // none.
    const auto createdOnly = [](const std::string& created) {
        return Packet(AsElements(Six{{"2001-01-01"}, std::nullopt, std::nullopt, created, {"2002-02-02"},
                                     std::nullopt}));
    };
    const struct {
        const char* name;
        std::string packet;
        std::optional<MetadataDay> day;
    } cases[] = {
        {"the original first", both("2004-01-02T03:04:05+01:00", "2005-06-07"), MetadataDay{2004, 1, 2}},
        {"the original as an element in the Exif style", Packet(Original("2004:01:02 03:04:05")),
         MetadataDay{2004, 1, 2}},
        {"the original under another prefix",
         Packet("  <rdf:Description rdf:about=\"\" xmlns:e=\"http://ns.adobe.com/exif/1.0/\" "
                "e:DateTimeOriginal=\"2004-01-02\"/>"), MetadataDay{2004, 1, 2}},
        {"the creation day without the original", createdOnly("2005-06-07T08:09:10"), MetadataDay{2005, 6, 7}},
        {"the creation day where the original names no day", both("2004", "2005-06-07"), MetadataDay{2005, 6, 7}},
        {"a leap day", both("2004-02-29", "2005-06-07"), MetadataDay{2004, 2, 29}},
        {"no day in either", both("2004-02-30", "2100-02-29"), std::nullopt},
        {"a month alone", createdOnly("2005-06"), std::nullopt},
        {"neither, only other dates", createdOnly("junk"), std::nullopt},
        {"an original deeper than the description",
         Packet("  <rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">"
                "<exif:Scan rdf:parseType=\"Resource\"><exif:DateTimeOriginal>2003-01-02</exif:DateTimeOriginal>"
                "</exif:Scan></rdf:Description>"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(XmpDateTaken(c.packet), c.day) << c.name;
}

// Day and time must come from the same value. If the original names a day but no time, the answer
// is no time, even though the creation date has one; mixing the two would describe a moment that
// neither value states.
TEST(AnXmpTimeTaken, isTheTimeOfTheValueTheDayTakenComesFromAndNoOther) {
    const auto both = [](const std::string& original, const std::string& created) {
        return Packet(AsAttributes(Six{std::nullopt, std::nullopt, original, created, std::nullopt, std::nullopt}));
    };
    // The two dates that must be ignored carry times as well, so taking the clock from the wrong
    // property would be seen.
    const auto createdOnly = [](const std::string& created) {
        return Packet(AsElements(Six{{"2001-01-01T01:01:01"}, std::nullopt, std::nullopt, created,
                                     {"2002-02-02T02:02:02"}, std::nullopt}));
    };
    // The clock is given as written. A zone is dropped without converting: 10:00:00+01:00 stays
    // 10:00:00. Seconds that are not there count as 0, a fraction is cut off, and second 60
    // becomes 59.
    const struct {
        const char* name;
        std::string packet;
        std::optional<MetadataClock> clock;
    } cases[] = {
        {"the original's, its zone aside", both("2004-01-02T10:00:00+01:00", "2005-06-07T11:51:40"),
         MetadataClock{10, 0, 0}},
        {"the original's in the Exif style", Packet(Original("2004:01:02 03:04:05")), MetadataClock{3, 4, 5}},
        {"hours and minutes alone", both("2004-01-02T10:15Z", "2005-06-07T11:51:40"), MetadataClock{10, 15, 0}},
        {"with a fraction", both("2004-01-02T10:15:30.25", "2005-06-07"), MetadataClock{10, 15, 30}},
        {"a leap second", both("2004-01-02T23:59:60Z", "2005-06-07"), MetadataClock{23, 59, 59}},
        {"an original without a time has none, whatever the creation date says",
         both("2004-01-02", "2005-06-07T11:51:40"), std::nullopt},
        {"the creation date's where the original names no day", both("2004", "2005-06-07T08:09:10"),
         MetadataClock{8, 9, 10}},
        {"the creation date's without the original", createdOnly("2005-06-07T08:09:10"), MetadataClock{8, 9, 10}},
        {"none where no value gives a day", both("2004-02-30T10:00:00", "junk"), std::nullopt},
    };
    // An impossible day also voids its time: 2004-02-30T10:00:00 yields nothing, though its clock
    // part is valid.
    for (const auto& c : cases) EXPECT_EQ(XmpTimeTaken(c.packet), c.clock) << c.name;
}

// Tests the rewrite against its own reader. Outcomes are counted rather than predicted for random
// damage, while the cuts have an exact expected count.
TEST(AnXmpPacket, cutShortOrDamagedAnywhereIsUnreadableOrRewrittenWellFormed) {
    // Whatever comes back as rewritten must read again, with nothing left to change.
    const MetadataDates dates = MetadataDates{Day(), KeepOwn(std::array{12, 0, 0}), At(17, 5, 9)};
    // Returns the outcome for counting and, on the way, checks a rewritten packet by a second run.
    // Unreadable there would mean that the rewrite broke the XML, and Rewritten that it missed a
    // copy or wrote a value it does not recognise as its own.
    const auto check = [&](const std::string& packet) {
        const XmpRewrite r = RewriteXmpDates(packet, dates);
        // Other outcomes return no packet, so there is nothing to run again.
        if (r.outcome != MetadataRewrite::Rewritten) return r.outcome;
        const XmpRewrite again = RewriteXmpDates(r.packet, dates);
        EXPECT_EQ(again.outcome, MetadataRewrite::Unchanged) << ::testing::PrintToString(packet);
        return r.outcome;
    };
    const std::string whole = RealWritersPacket("2004-01-02T03:04:05", "2003-01-02T03:04:05");
    std::map<MetadataRewrite, int> outcomes;
    // Both ends are included, from the empty packet to the whole one, which makes one more cut
    // than there are bytes.
    for (std::size_t n = 0; n <= whole.size(); ++n) ++outcomes[check(whole.substr(0, n))];
    // Cut anywhere from the end of the root element on, the packet still rewrites;
    // cut anywhere else, it does not. (A cut inside the trailer made it unreadable
    // once; readers take what comes before, and so does the rewrite now.)
    const std::size_t rootEnd = whole.find("</x:xmpmeta>") + 12;
    // The cuts that succeed have lengths from the end of the root element to the full size, both
    // included, hence the added one.
    EXPECT_EQ(outcomes[MetadataRewrite::Rewritten], static_cast<int>(whole.size() - rootEnd + 1));
    // All remaining cuts must be unreadable. Together with the count above this leaves no room for
    // Unchanged or NoRoom.
    EXPECT_EQ(outcomes[MetadataRewrite::Unreadable],
              static_cast<int>(whole.size()) + 1 - outcomes[MetadataRewrite::Rewritten]);

    std::map<MetadataRewrite, int> damagedOutcomes;
    // A fixed seed makes a run repeatable. The generator's sequence is laid down by the C++
    // standard but the distributions are not, so another standard library may damage other bytes;
    // the bounds at the end are loose enough not to depend on exact counts.
    std::mt19937 random(20070315);
    // Characters that matter to markup, and two bytes that break UTF-8 when they stand alone.
    // Random bytes would seldom hit these.
    const char kSpecial[] = "<>/=\"'&;:!?- \x80\xC3";
    for (int i = 0; i < 3000; ++i) {
        std::string damaged = whole;
        // One to three bytes are replaced, possibly the same one twice. The length stays as it
        // was, so the positions drawn are valid throughout.
        for (int k = std::uniform_int_distribution<int>(1, 3)(random); k > 0; --k) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(random);
            const bool special = std::uniform_int_distribution<int>(0, 1)(random) == 1;
            // The array's size includes the NUL at its end and the distribution includes its upper
            // bound, so the last index to draw is two below the size.
            damaged[at] = special ? kSpecial[std::uniform_int_distribution<std::size_t>(0, sizeof kSpecial - 2)(random)]
                                  : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        ++damagedOutcomes[check(damaged)];
    }
    // Damage to the text of a value or to whitespace leaves the packet readable.
    EXPECT_GT(damagedOutcomes[MetadataRewrite::Rewritten], 100);
    // Requires that both outcomes are reached often, so the second run in the check above really
    // happens and the refusals are exercised too.
    EXPECT_GT(damagedOutcomes[MetadataRewrite::Unreadable], 100);
}

// What exiftool shows for a value in XMP's own form: its date and time in the Exif style.
std::string AsExifToolShows(std::string iso) {
    // Changes dashes in the first ten characters only. A later one is the sign of the zone:
    // 2007-03-15T17:05:09-05:30 becomes 2007:03:15 17:05:09-05:30.
    for (std::size_t i = 0; i < std::min<std::size_t>(iso.size(), 10); ++i) {
        if (iso[i] == '-') iso[i] = ':';
    }
    // The length is checked first, because a bare date has no character at index 10.
    if (iso.size() > 10 && iso[10] == 'T') iso[10] = ' ';
    return iso;
}

// The packet as far as the end of its XML, its padding and trailer left off.
std::string UpToThePadding(const std::string& packet) {
    // Used where the values change length and the padding with them, so that a comparison can stop
    // at the closing tag.
    return packet.substr(0, packet.rfind("</x:xmpmeta>") + 12);
}

// The three copies of DateTimeOriginal: exif:DateTimeOriginal, photoshop:DateCreated
// and dc:date as an ordered array.
std::string Originals(const std::string& original, const std::string& created, const std::string& dcDate) {
    return WithDc("", "   <exif:DateTimeOriginal>" + original + "</exif:DateTimeOriginal>\n"
                      "   <photoshop:DateCreated>" + created + "</photoshop:DateCreated>\n"
                      "   <dc:date><rdf:Seq><rdf:li>" + dcDate + "</rdf:li></rdf:Seq></dc:date>");
}

// The same old value is put into three copies, and the request alone decides the new text. A
// requested zone is used with an exact time, with the fallback and with an own time that lacks a
// zone. A zone the value already has wins under KeepOwn, and a bare date takes none. Offsets
// outside the range in use are brought to its edge: 15:30 hours east is written as +14:00, and 20
// hours west as -14:00.
TEST(AnXmpValue, isWrittenInXmpsOwnFormAsTheRequestAsks) {
    const struct {
        const char* name;
        std::string old;
        MetadataDate date;
        std::string value;                       // exif:DateTimeOriginal and dc:date
        std::optional<std::string> dateCreated = std::nullopt;  // photoshop:DateCreated; nothing: as `value`
    } cases[] = {
        {"an exact time east of UTC", "2004-01-02T03:04:05", InZone(At(12, 0, 0), 60), "2007-03-15T12:00:00+01:00"},
        {"an exact time west of UTC by a half hour", "2004-01-02", InZone(At(17, 5, 9), -330),
         "2007-03-15T17:05:09-05:30"},
        {"an exact time at UTC", "2004-01-02", InZone(At(12, 0, 0), 0), "2007-03-15T12:00:00+00:00"},
        {"an exact time without a zone over one with", "2004-01-02T03:04:05+02:00", At(12, 0, 0),
         "2007-03-15T12:00:00"},
        {"a zone east of any in use", "2004-01-02", InZone(At(12, 0, 0), 15 * 60 + 30), "2007-03-15T12:00:00+14:00"},
        {"a zone west of any in use", "2004-01-02", InZone(At(12, 0, 0), -20 * 60), "2007-03-15T12:00:00-14:00"},
        {"an exact time over the Exif style", "2004:01:02 03:04:05", At(17, 5, 9), "2007-03-15T17:05:09"},
        {"the date alone, whatever the zone", "2004-01-02T03:04:05+02:00", InZone(Day(), 60), "2007-03-15"},
        {"the date alone over the Exif style", "2004:01:02 03:04:05", Day(), "2007-03-15"},
        {"its own time, fraction and zone kept", "2004-01-02T03:04:05.25-05:30",
         InZone(KeepOwn(std::array{12, 0, 0}), 60), "2007-03-15T03:04:05.25-05:30"},
        {"its own time kept, in the zone asked", "2004-01-02T03:04:05", InZone(KeepOwn(), 60),
         "2007-03-15T03:04:05+01:00"},
        {"its own time in the Exif style kept", "2004:01:02 03:04:05", KeepOwn(), "2007-03-15T03:04:05"},
        {"its own minutes and Z kept", "2004-01-02T03:04Z", InZone(KeepOwn(), 60), "2007-03-15T03:04Z"},
        {"no time of its own: the fallback in the zone", "2004-01-02", InZone(KeepOwn(std::array{12, 0, 0}), 120),
         "2007-03-15T12:00:00+02:00"},
        {"no time of its own in the Exif style", "2004:01:02", KeepOwn(std::array{12, 0, 0}), "2007-03-15T12:00:00"},
        {"no time of its own and no fallback", "2004-01-02", InZone(KeepOwn(), 60), "2007-03-15"},
        {"a stand-in exact time", "2004-01-02T03:04:05", StandIn(InZone(At(12, 0, 0), 60)),
         "2007-03-15T12:00:00+01:00", "2007-03-15"},
        {"a stand-in fallback", "2004-01-02", StandIn(KeepOwn(std::array{12, 0, 0})), "2007-03-15T12:00:00",
         "2007-03-15"},
        // The fallback stands in for a time the Exif field lacks; a copy's own time is
        // no stand-in, and stays in photoshop:DateCreated as well.
        {"a stand-in fallback beside a time of its own", "2004-01-02T03:04:05", StandIn(KeepOwn(std::array{12, 0, 0})),
         "2007-03-15T03:04:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Packet(Originals(c.old, c.old, c.old));
        const XmpRewrite r = RewriteXmpDates(before, All(c.date));
        ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
        const std::string created = c.dateCreated.value_or(c.value);
        EXPECT_EQ(UpToThePadding(r.packet), kHeader + Xml(Originals(c.value, created, c.value)));
        // The three copies change length together, and the default padding has to absorb the sum.
        EXPECT_EQ(r.packet.size(), before.size());
        EXPECT_EQ(RewriteXmpDates(r.packet, All(c.date)).outcome, MetadataRewrite::Unchanged);
        testing::TempDir dir;
        testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet),
                                   {{"XMP-exif:DateTimeOriginal", AsExifToolShows(c.value)},
                                    {"XMP-photoshop:DateCreated", AsExifToolShows(created)},
                                    {"XMP-dc:Date", AsExifToolShows(c.value)}});
    }
}

// A plain value, an attribute and the items of any of the three array kinds count as copies. An
// item is judged by itself, so in one array the first can keep its 03:04:05 while "2005", which
// has no time, gets the fallback 12:00:00. exiftool joins the items with a comma when it shows
// them.
TEST(AnXmpDcDate, followsDateTimeOriginalInEachOfItsForms) {
    const auto seq = [](const std::string& items) { return "   <dc:date><rdf:Seq>" + items + "</rdf:Seq></dc:date>"; };
    const auto li = [](const std::string& value) { return "<rdf:li>" + value + "</rdf:li>"; };
    // Arrays and structures that hold dates beside it, none of them a copy.
    const auto others = [](const std::string& dcDate) {
        // Three neighbours that look alike must stay: a date in another array, a dc:date inside a
        // structure, and items of dc:date that are a resource or a structure instead of text. The
        // plain item after them must still be found.
        return "   <dc:subject><rdf:Bag><rdf:li>2004-01-02</rdf:li></rdf:Bag></dc:subject>\n"
               "   <exif:Scan rdf:parseType=\"Resource\"><dc:date>2003-01-02</dc:date></exif:Scan>\n"
               "   <dc:date><rdf:Seq><rdf:li rdf:resource=\"http://example.com/2003-01-02\"/>"
               "<rdf:li rdf:parseType=\"Resource\"><exif:DateTimeOriginal>2003-01-02</exif:DateTimeOriginal></rdf:li>"
               "<rdf:li>" + dcDate + "</rdf:li></rdf:Seq></dc:date>";
    };
    const auto rebound = [](const std::string& value) {
        // Binds dc's namespace to another prefix, so the property is recognised by its namespace
        // and not by the letters in front of the colon.
        return "  <rdf:Description rdf:about=\"\" xmlns:purl=\"http://purl.org/dc/elements/1.1/\">"
               "<purl:date><rdf:Seq><rdf:li>" + value + "</rdf:li></rdf:Seq></purl:date></rdf:Description>";
    };
    // Requests the original alone. A dc:date that changes under it must be tied to this field and
    // not to the other two.
    const MetadataDates original{std::nullopt, At(17, 5, 9), std::nullopt};
    const struct {
        const char* name;
        std::string before, after;  // the content of rdf:RDF
        MetadataDates dates;
        std::string shown;  // XMP-dc:Date afterwards
    } cases[] = {
        {"an ordered array", WithDc("", seq(li("2004-01-02T03:04:05"))), WithDc("", seq(li("2007-03-15T17:05:09"))),
         original, "2007:03:15 17:05:09"},
        {"an ordered array whose items each keep their own time",
         WithDc("", seq(li("2004-01-02T03:04:05") + li("2005"))),
         WithDc("", seq(li("2007-03-15T03:04:05") + li("2007-03-15T12:00:00"))), All(KeepOwn(std::array{12, 0, 0})),
         "2007:03:15 03:04:05, 2007:03:15 12:00:00"},
        {"an unordered array", WithDc("", "   <dc:date><rdf:Bag><rdf:li>2004-01-02T03:04:05+01:00</rdf:li></rdf:Bag>"
                                          "</dc:date>"),
         WithDc("", "   <dc:date><rdf:Bag><rdf:li>2007-03-15T17:05:09</rdf:li></rdf:Bag></dc:date>"), original,
         "2007:03:15 17:05:09"},
        {"alternatives", WithDc("", "   <dc:date><rdf:Alt><rdf:li xml:lang=\"x-default\">2004-01-02</rdf:li>"
                                    "<rdf:li xml:lang=\"de\">2004-01-02</rdf:li></rdf:Alt></dc:date>"),
         WithDc("", "   <dc:date><rdf:Alt><rdf:li xml:lang=\"x-default\">2007-03-15</rdf:li>"
                    "<rdf:li xml:lang=\"de\">2007-03-15</rdf:li></rdf:Alt></dc:date>"),
         All(Day()), "2007:03:15, 2007:03:15"},
        {"a plain element", WithDc("", "   <dc:date>2004-01-02</dc:date>"),
         WithDc("", "   <dc:date>2007-03-15</dc:date>"), All(Day()), "2007:03:15"},
        {"an attribute", WithDc(" dc:date=\"2004-01-02\"", ""), WithDc(" dc:date=\"2007-03-15\"", ""), All(Day()),
         "2007:03:15"},
        {"items written with whitespace, a reference or CDATA",
         WithDc("", seq(li("\n    2004-01-02 ") + li("&#50;004-01-02") + li("<![CDATA[2004-01-02]]>"))),
         WithDc("", seq(li("2007-03-15") + li("2007-03-15") + li("2007-03-15"))), All(Day()),
         "2007:03:15, 2007:03:15, 2007:03:15"},
        {"beside arrays and structures that are no copies", WithDc("", others("2004-01-02")),
         WithDc("", others("2007-03-15")), All(Day()), "http://example.com/2003-01-02, 2007:03:15"},
        {"under another prefix", rebound("2004-01-02"), rebound("2007-03-15"), All(Day()), "2007:03:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Packet(c.before);
        const XmpRewrite r = RewriteXmpDates(before, c.dates);
        ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
        // Compares up to the closing tag only, as several cases change the length of the values
        // and so use or extend the padding.
        EXPECT_EQ(UpToThePadding(r.packet), kHeader + Xml(c.after));
        testing::TempDir dir;
        testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet), {{"XMP-dc:Date", c.shown}});
    }
}

// A packet's XML whose copies hold `value`, behind a title of characters that take
// two to four bytes in UTF-8 and one or two units in UTF-16.
std::string XmlOfThreeCopies(const std::string& value) {
    // Places the value as an attribute, an element and an array item, so one form of packet tests
    // all three ways of finding it. The title in between takes 2, 3 and 4 bytes for its special
    // characters in UTF-8 but 1, 1 and 2 units in UTF-16, so positions in one encoding cannot be
    // had by doubling those in the other.
    return Xml(WithDc(" xmp:ModifyDate=\"" + value + "\"",
                      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
                      "\xC3\x9C" "ber \xE2\x98\x80 \xF0\x9F\x98\x80"
                      "</rdf:li></rdf:Alt></dc:title>\n"
                      "   <exif:DateTimeOriginal>" + value + "</exif:DateTimeOriginal>\n"
                      "   <dc:date><rdf:Seq><rdf:li>" + value + "</rdf:li></rdf:Seq></dc:date>"));
}

const std::string kPadding = "\n" + std::string(50, ' ') + "\n";
constexpr const char* kHeaderWithoutMark = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";

// Takes finished XML, unlike Packet, which takes the content of rdf:RDF. The forms can therefore
// wrap the same XML in different ways.
std::string Wrapped(const std::string& xml) { return kHeader + xml + kPadding + kTrailer; }
std::string WrappedWithoutMark(const std::string& xml) { return kHeaderWithoutMark + xml + kPadding + kTrailer; }

// How a packet holds its XML, as writers leave them.
struct PacketForm {
    const char* name;
    // A plain function pointer, so the lambdas in kForms must not capture anything. It is applied
    // to the XML with the old value and to that with the new one, which yields both the input and
    // the expected packet.
    std::string (*packet)(const std::string& xml);
    // False means that exiftool sees no XMP in this form. The rewrite must succeed all the same,
    // but exiftool can then confirm only that nothing else changed.
    bool readByExifTool;
};

// Names the form in a failure message in place of the bytes of its pointers.
void PrintTo(const PacketForm& f, std::ostream* os) { *os << f.name; }

class ALenientPacket : public ::testing::TestWithParam<PacketForm> {
protected:
    testing::TempDir dir;
};

// Reading and rewriting must accept the same packets: for a form the rewrite changes, the day
// taken and the list of copies have to be available too. Anything around the XML, such as junk
// behind the trailer or a mark in front, must come back byte for byte.
TEST_P(ALenientPacket, hasItsCopiesRewrittenAndReadAsReadersTakeThem) {
    const PacketForm& form = GetParam();
    const std::string before = form.packet(XmlOfThreeCopies("2004-01-02T03:04:05"));
    // The new values are as long as the old ones, so every other byte stays where it is.
    const XmpRewrite r = RewriteXmpDates(before, MetadataDates{At(17, 5, 9), At(17, 5, 9), std::nullopt});
    ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
    EXPECT_EQ(r.packet, form.packet(XmlOfThreeCopies("2007-03-15T17:05:09")));
    EXPECT_EQ(XmpDateTaken(before), (MetadataDay{2004, 1, 2}));
    const MetadataDay old{2004, 1, 2};
    // The order is that of the packet: the attribute in the start tag first, then the element,
    // then the array item.
    EXPECT_EQ(Listed(XmpDateFields(before)),
              (Listing{{"xmp:ModifyDate", old}, {"exif:DateTimeOriginal", old}, {"dc:date", old}}));
    // Stays empty for a form exiftool cannot read, which turns the comparison below into a check
    // that no tag differs.
    std::map<std::string, std::string> changed;
    if (form.readByExifTool) {
        changed = {{"XMP-xmp:ModifyDate", "2007:03:15 17:05:09"},
                   {"XMP-exif:DateTimeOriginal", "2007:03:15 17:05:09"},
                   {"XMP-dc:Date", "2007:03:15 17:05:09"}};
    }
    // Where exiftool reads nothing of the packet, nothing it reads may change either.
    testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet), changed);
}

// exiftool finds UTF-16 by the mark in its header or in front of it, and reads
// nothing of a packet without one; other readers take it all the same.
const PacketForm kForms[] = {
    {"WithoutWrapper", [](const std::string& xml) { return xml; }, true},
    {"WithoutHeader", [](const std::string& xml) { return xml + kPadding + kTrailer; }, true},
    {"WithoutTrailer", [](const std::string& xml) { return kHeader + xml; }, true},
    {"WithAnXmlDeclarationForAWrapper",
     [](const std::string& xml) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml; }, true},
    {"WithAUtf8MarkInFront", [](const std::string& xml) { return "\xEF\xBB\xBF" + Wrapped(xml); }, true},
    {"WithANulBehindTheTrailer", [](const std::string& xml) { return Wrapped(xml) + '\0'; }, true},
    {"WithJunkBehindTheTrailer",
     [](const std::string& xml) { return Wrapped(xml) + std::string("\0\0garbage<x>", 12); }, true},
    {"WithTextBehindTheTrailer", [](const std::string& xml) { return Wrapped(xml) + "more"; }, true},
    {"WithBytesThatAreNoUtf8BehindTheTrailer", [](const std::string& xml) { return Wrapped(xml) + "\xC3\x28\xFF"; },
     true},
    {"WithATrailerCutShort", [](const std::string& xml) { return kHeader + xml + kPadding + "<?xpacket end=\"w"; },
     true},
    {"WithANulBehindTheRootAndNoTrailer", [](const std::string& xml) { return xml + '\0'; }, true},
    {"WithJunkBehindTheRootAndNoTrailer", [](const std::string& xml) { return kHeader + xml + "\njunk & <"; }, true},
    {"InUtf16BigEndianMarkedInItsHeader", [](const std::string& xml) { return Utf16(Wrapped(xml), true); }, true},
    {"InUtf16LittleEndianMarkedInItsHeader", [](const std::string& xml) { return Utf16(Wrapped(xml), false); },
     true},
    {"InUtf16BigEndianMarkedInFrontAsWell",
     [](const std::string& xml) { return "\xFE\xFF" + Utf16(Wrapped(xml), true); }, true},
    // exiftool takes this one for text encoded twice over, and reads nothing of it
    // once the text holds a character beyond Latin-1, as the title here does.
    {"InUtf16LittleEndianMarkedInFrontAlone",
     [](const std::string& xml) { return "\xFF\xFE" + Utf16(WrappedWithoutMark(xml), false); }, false},
    {"InUtf16BigEndianWithoutAMark", [](const std::string& xml) { return Utf16(WrappedWithoutMark(xml), true); },
     false},
    {"InUtf16LittleEndianWithoutAMark",
     [](const std::string& xml) { return Utf16(WrappedWithoutMark(xml), false); }, false},
    {"InUtf16BigEndianWithoutWrapper", [](const std::string& xml) { return Utf16(xml, true); }, false},
    {"InUtf16LittleEndianWithoutWrapper", [](const std::string& xml) { return Utf16(xml, false); }, false},
    {"InUtf16WithNulsBehindTheTrailer",
     [](const std::string& xml) { return Utf16(Wrapped(xml), false) + std::string(4, '\0'); }, true},
    {"InUtf16WithAnOddByteBehindTheTrailer", [](const std::string& xml) { return Utf16(Wrapped(xml), true) + "A"; },
     true},
    {"InUtf16WithALoneSurrogateBehindTheTrailer",
     [](const std::string& xml) { return Utf16(Wrapped(xml) + "\xED\xA0\x80junk", false); }, true},
    {"InUtf16WithJunkBehindTheRootAndNoTrailer",
     [](const std::string& xml) { return Utf16(kHeader + xml + "\njunk", true); }, true},
};

// The names in kForms become test names, so they follow the same limits as those of XmpCase.
INSTANTIATE_TEST_SUITE_P(Forms, ALenientPacket, ::testing::ValuesIn(kForms),
                         [](const auto& test) { return std::string(test.param.name); });

// A second root element is not well-formed XML, yet it is accepted when it is complete; one left
// open is among the unreadable cases.
TEST(ALenientPacket, withASecondRootElementHasTheCopiesOfBothRewritten) {
    // Readers take the properties of both, so both must move to the new day.
    const auto packet = [](const std::string& first, const std::string& second) {
        return kHeader + Xml(Original(first)) + "\n" + Xml(Original(second)) + kPadding + kTrailer;
    };
    // The two elements start from different days, so the list further down shows which entry came
    // from which root.
    const std::string before = packet("2004-01-02", "2005-06-07");
    const XmpRewrite r = RewriteXmpDates(before, All(Day()));
    ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
    EXPECT_EQ(r.packet, packet("2007-03-15", "2007-03-15"));
    const MetadataDay first{2004, 1, 2}, second{2005, 6, 7};
    EXPECT_EQ(Listed(XmpDateFields(before)),
              (Listing{{"exif:DateTimeOriginal", first}, {"exif:DateTimeOriginal", second}}));
    testing::TempDir dir;
    // The two properties have the same name; the key ending in #2 stands for the second.
    testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet),
                               {{"XMP-exif:DateTimeOriginal", "2007:03:15"},
                                {"XMP-exif:DateTimeOriginal#2", "2007:03:15"}});
}

// Padding is counted in characters, not bytes. Growing by nine takes 18 bytes out of the 204 that
// the padding occupies here, and the result keeps its length.
TEST(AUtf16Packet, keepsItsByteOrderAndLengthWhereThePaddingTakesTheChange) {
    const std::string lines = "\n" + std::string(100, ' ') + "\n";
    const struct {
        const char* name;
        std::string old;
        MetadataDate date;
        std::string value, paddingAfter;
    } cases[] = {
        {"growing by nine characters", "2004-01-02", At(12, 0, 0), "2007-03-15T12:00:00", "\n" + std::string(92, ' ')},
        {"shrinking by nine characters", "2004-01-02T03:04:05", Day(), "2007-03-15", lines + std::string(9, ' ')},
    };
    for (const bool bigEndian : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const std::string before = Utf16(Packet(Original(c.old)), bigEndian);
            const XmpRewrite r = RewriteXmpDates(before, All(c.date));
            ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten);
            // The spaces that are added must be two-byte units in the packet's own order as well.
            // A one-byte space would shift everything behind it.
            EXPECT_EQ(r.packet, Utf16(Packet(Original(c.value), c.paddingAfter), bigEndian));
            testing::TempDir dir;
            testing::ExpectOnlyChanges(dir, Photo(before), Photo(r.packet),
                                       {{"XMP-exif:DateTimeOriginal", AsExifToolShows(c.value)}});
        }
    }
}

// The UTF-8 result serves as the expected value, so this test relies on the UTF-8 cuts being
// right, which cutShortOrDamagedAnywhereIsUnreadableOrRewrittenWellFormed checks.
TEST(AUtf16Packet, cutShortAnywhereIsUnreadableOrRewrittenAsItsUtf8TwinIs) {
    // Cut behind the root element, on a character or inside one, a UTF-16 packet
    // gets the bytes its UTF-8 twin gets, the odd byte left behind; cut anywhere
    // else, it is unreadable.
    const MetadataDates dates = MetadataDates{Day(), KeepOwn(std::array{12, 0, 0}), At(17, 5, 9)};
    const std::string whole = RealWritersPacket("2004-01-02T03:04:05", "2003-01-02T03:04:05");
    const std::size_t rootEnd = whole.find("</x:xmpmeta>") + 12;
    for (const bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string whole16 = Utf16(whole, bigEndian);
        // Found by encoding the text up to that point. Doubling the UTF-8 offset would be too
        // large, since the title contains characters of two and three bytes that take one unit
        // each.
        const std::size_t rootEnd16 = Utf16(whole.substr(0, rootEnd), bigEndian).size();
        // Steps by single bytes, so half of the cuts fall inside a unit.
        for (std::size_t n = 0; n <= whole16.size(); ++n) {
            const XmpRewrite r = RewriteXmpDates(whole16.substr(0, n), dates);
            if (n < rootEnd16) {
                EXPECT_EQ(r.outcome, MetadataRewrite::Unreadable) << n;
                continue;
            }
            // Behind the root element every character is ASCII, one byte in UTF-8.
            const std::string twin = whole.substr(0, rootEnd + (n - rootEnd16) / 2);
            // A unit is two bytes, so an odd length ends in half of one. That byte belongs to no
            // character: five bytes behind the root element make two characters for the twin and
            // one byte that must reappear at the very end.
            const std::string oddByte = n % 2 == 1 ? whole16.substr(n - 1, 1) : "";
            ASSERT_EQ(r.outcome, MetadataRewrite::Rewritten) << n;
            EXPECT_EQ(r.packet, Utf16(RewriteXmpDates(twin, dates).packet, bigEndian) + oddByte) << n;
        }
    }
}

// Names are given with the usual prefix whatever the packet calls them, so xap:CreateDate is
// listed as xmp:CreateDate. A copy whose value names no real day is still listed, without a day,
// since it exists and a rewrite would change it.
TEST(AnXmpDateListing, namesEachCopyInPacketOrderWithTheDayItNames) {
    const std::optional<MetadataDay> none;
    const auto day = [](int year, int month, int d) { return std::optional<MetadataDay>(MetadataDay{year, month, d}); };
    // Covers both reasons for an entry without a day: text that is no full date, such as "junk" or
    // "2005", and a date that does not exist, such as February 29 in 2003. In 2004 the same day is
    // valid, and there the Exif style is read too.
    const struct {
        const char* name;
        std::string packet;
        Listing listed;
    } cases[] = {
        {"the six as attributes", Packet(AsAttributes(kOldSix)),
         {{"xmp:ModifyDate", day(2005, 6, 7)},
          {"tiff:DateTime", day(2005, 6, 7)},
          {"exif:DateTimeOriginal", day(2004, 1, 2)},
          {"photoshop:DateCreated", day(2004, 1, 2)},
          {"xmp:CreateDate", day(2003, 1, 2)},
          {"exif:DateTimeDigitized", day(2003, 1, 2)}}},
        {"attributes and elements under other prefixes, each item of dc:date, as they come",
         Packet("  <rdf:Description rdf:about=\"\" xmlns:e=\"http://ns.adobe.com/exif/1.0/\" "
                "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xmlns:ps=\"http://ns.adobe.com/photoshop/1.0/\" "
                "xmlns:purl=\"http://purl.org/dc/elements/1.1/\" e:DateTimeDigitized=\"2003-01-02\">\n"
                "   <xap:ModifyDate>junk</xap:ModifyDate>\n"
                "   <purl:date><rdf:Bag><rdf:li>2004-01-02</rdf:li><rdf:li>2005</rdf:li></rdf:Bag></purl:date>\n"
                "   <ps:DateCreated>2004:02:29 03:04:05</ps:DateCreated>\n"
                "   <xap:CreateDate>2003-02-29</xap:CreateDate>\n"
                "  </rdf:Description>"),
         {{"exif:DateTimeDigitized", day(2003, 1, 2)},
          {"xmp:ModifyDate", none},
          {"dc:date", day(2004, 1, 2)},
          {"dc:date", none},
          {"photoshop:DateCreated", day(2004, 2, 29)},
          {"xmp:CreateDate", none}}},
        {"dates deeper than the description", Packet(Deeper("2004-01-02")),
         {{"exif:DateTimeOriginal", day(2004, 1, 2)}}},
        {"names in other namespaces", Packet(Rebound("2004-01-02", "2003-01-02", "2005-01-02")),
         {{"exif:DateTimeOriginal", day(2004, 1, 2)},
          {"exif:DateTimeDigitized", day(2003, 1, 2)},
          {"photoshop:DateCreated", day(2005, 1, 2)}}},
        {"no copies", Packet("  <rdf:Description rdf:about=\"\" " + std::string(kDcNamespace) +
                             " dc:format=\"image/jpeg\"/>"),
         {}},
    };
    // Comparing whole lists also catches an entry too many, such as a date from a structure or
    // from a foreign namespace.
    for (const auto& c : cases) EXPECT_EQ(Listed(XmpDateFields(c.packet)), c.listed) << c.name;
}

}  // namespace
}  // namespace veltrin
