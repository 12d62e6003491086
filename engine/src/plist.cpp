/*
 * Reads sprite-sheet frame lists from property-list XML in formats 0 to 3 and writes them out as
 * format 2. A read goes down in layers: pugixml builds the document, readDict turns a dict into a
 * list of entries, readFrame picks the keys its format uses, and Scanner parses the numbers,
 * points and rectangles held as text. Metadata is read before the frames, because its format
 * decides how they are read. Failures travel up as false with a reason in error, and outer layers
 * put their context in front. The two whole-sheet functions at the end also turn standard
 * exceptions into failure results.
 */
#include "engine/plist.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <unordered_set>
#include <utility>

#include <pugixml.hpp>

#include "engine/number_text.h"

namespace eng {
namespace {

// Reads tokens left to right, skipping white space before each, so "{ 1 , 2 }" and "{1,2}" read
// alike. A failed read can leave the position partway through, so callers give up instead of
// trying another form from there. The text is only viewed and must outlive the scanner.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool literal(char c) {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
        ++m_pos;
        return true;
    }

    bool number(float& out) {
        skipSpace();
        // In "+-5" the plus is left in place so that the read fails; skipping it would let the
        // text through as -5.
        const char* begin = m_text.data() + m_pos;
        const char* end = m_text.data() + m_text.size();
        // from_chars refuses a leading '+', which hand-edited files sometimes carry.
        if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
        float v = 0;
        auto [ptr, ec] = floatFromChars(begin, end, v);
        // The number reader accepts "inf" and "nan" as numbers, so they have to be refused here.
        if (ec != std::errc() || !std::isfinite(v)) return false;
        // Measured from the start of the whole text, so a skipped plus sign is counted too.
        m_pos = static_cast<std::size_t>(ptr - m_text.data());
        out = v;
        return true;
    }

    // Both numbers go into locals first, so out keeps its old value unless the closing brace is
    // reached.
    bool vec2(Vec2& out) {
        float x = 0;
        float y = 0;
        if (!literal('{') || !number(x) || !literal(',') || !number(y) || !literal('}')) return false;
        out = {x, y};
        return true;
    }

    bool atEnd() {
        skipSpace();
        return m_pos == m_text.size();
    }

private:
    void skipSpace() {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Trailing text makes this fail, but out is already written by then: "12px" sets 12 and returns
// false. Callers must check the result before using the number.
bool parseNumber(std::string_view text, float& out) {
    Scanner s(text);
    return s.number(out) && s.atEnd();
}

bool parseSize(std::string_view text, Size& out) {
    Vec2 v;
    if (!parsePlistVec2(text, v) || v.x < 0 || v.y < 0) return false;
    out = {v.x, v.y};
    return true;
}

// Keeps a reason on one short line however odd the offending text is.
std::string quote(std::string_view text) {
    constexpr std::size_t limit = 60;
    std::string q = "'";
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        // As a signed char, a byte of 0x80 or above would compare as negative and be blanked along
        // with the control characters.
        unsigned char c = static_cast<unsigned char>(text[i]);
        q += c < 0x20 ? ' ' : static_cast<char>(c);
    }
    if (text.size() > limit) q += "...";
    q += "'";
    return q;
}

bool isTextual(pugi::xml_node node) {
    std::string_view n = node.name();
    return n == "string" || n == "integer" || n == "real";
}

// The offending value as the reason shows it: its text, or its element when it has none.
std::string describe(pugi::xml_node node) {
    if (isTextual(node)) return quote(node.child_value());
    return std::string("<") + node.name() + ">";
}

// The key points into the text held by the pugixml document, so entries are valid only while the
// document in parseSheet lives.
struct Entry {
    std::string_view key;
    pugi::xml_node value;
};

// A plist dict is <key> and value elements in alternation.
bool readDict(pugi::xml_node dict, std::vector<Entry>& out, std::string& error) {
    // Cleared first, so parseSheet can reuse one vector for the values of successive frames.
    out.clear();
    for (pugi::xml_node n = dict.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (std::string_view(n.name()) != "key") {
            error = std::string("value <") + n.name() + "> without a key";
            return false;
        }
        pugi::xml_node v = n.next_sibling();
        while (v && v.type() != pugi::node_element)
            v = v.next_sibling();
        // Two keys in a row mean that the first has no value, just as a key at the end of the dict
        // does.
        if (!v || std::string_view(v.name()) == "key") {
            error = "key " + quote(n.child_value()) + " has no value";
            return false;
        }
        out.push_back({n.child_value(), v});
        // Continue from the value, so the loop's own step moves past it; otherwise it would be
        // reported as a value without a key.
        n = v;
    }
    return true;
}

// The first entry wins when a key is repeated. An absent key gives a null node, which tests as
// false.
pugi::xml_node lookup(const std::vector<Entry>& entries, std::string_view key) {
    for (const Entry& e : entries)
        if (e.key == key) return e.value;
    return {};
}

bool isDict(pugi::xml_node node) {
    return node && std::string_view(node.name()) == "dict";
}

// Reads one frame's values; each reader fails with a reason that the caller prefixes with the frame.
class FrameReader {
public:
    FrameReader(const std::vector<Entry>& entries, std::string& error) : m_entries(entries), m_error(error) {}

    bool rect(const char* key, Rect& out) {
        pugi::xml_node v = lookup(m_entries, key);
        if (!v) return missing(key);
        Rect r;
        if (std::string_view(v.name()) != "string" || !parsePlistRect(v.child_value(), r) ||
            r.size.width < 0 || r.size.height < 0)
            return bad("rect", v);
        out = r;
        return true;
    }

    // An absent key counts as success and leaves out alone, so the caller puts the default there
    // beforehand. The size, flag and optional number readers follow the same rule.
    bool vec2(const char* key, const char* label, Vec2& out) {
        pugi::xml_node v = lookup(m_entries, key);
        if (!v) return true;
        if (std::string_view(v.name()) != "string" || !parsePlistVec2(v.child_value(), out))
            return bad(label, v);
        return true;
    }

    bool size(const char* key, Size& out) {
        pugi::xml_node v = lookup(m_entries, key);
        if (!v) return true;
        if (std::string_view(v.name()) != "string" || !parseSize(v.child_value(), out))
            return bad("sourceSize", v);
        return true;
    }

    bool flag(const char* key, bool& out) {
        pugi::xml_node v = lookup(m_entries, key);
        if (!v) return true;
        std::string_view n = v.name();
        // The value is the element's name, not its text, so a string element containing "true" is
        // refused.
        if (n != "true" && n != "false") return bad("rotated", v);
        out = n == "true";
        return true;
    }

    bool number(const char* key, bool required, float& out) {
        pugi::xml_node v = lookup(m_entries, key);
        if (!v) return !required || missing(key);
        if (!isTextual(v) || !parseNumber(v.child_value(), out)) return bad(key, v);
        return true;
    }

private:
    // Returns false, as bad does, so a reader can record the reason and fail in one statement.
    bool missing(const char* key) {
        m_error = std::string("missing '") + key + "'";
        return false;
    }
    bool bad(const char* label, pugi::xml_node v) {
        m_error = std::string("bad ") + label + " " + describe(v);
        return false;
    }

    const std::vector<Entry>& m_entries;
    std::string& m_error;
};

bool readFrame(const std::vector<Entry>& entries, int format, PlistFrame& f, std::string& error) {
    FrameReader r(entries, error);
    switch (format) {
    case 0: {
        // Format 0 keeps each value under its own key instead of in brace text. No rotation is
        // read for it, so f.rotated keeps its default.
        float x = 0, y = 0, w = 0, h = 0;
        if (!r.number("x", true, x) || !r.number("y", true, y) || !r.number("width", true, w) ||
            !r.number("height", true, h) || !r.number("offsetX", false, f.offset.x) ||
            !r.number("offsetY", false, f.offset.y))
            return false;
        if (w < 0 || h < 0) {
            error = "bad rect: negative size";
            return false;
        }
        f.rect = {x, y, w, h};
        // Without an original size the frame counts as untrimmed, so the source size is the
        // frame's own.
        float ow = w, oh = h;
        if (!r.number("originalWidth", false, ow) || !r.number("originalHeight", false, oh)) return false;
        // Some old packers write the original size negated.
        f.sourceSize = {std::fabs(ow), std::fabs(oh)};
        return true;
    }
    case 1:
    case 2:
        if (!r.rect("frame", f.rect)) return false;
        // The fallback for a frame without sourceSize. It has to come after the rect is read and
        // before the size reader, which overwrites it when the key is present.
        f.sourceSize = f.rect.size;
        return r.vec2("offset", "offset", f.offset) && r.flag("rotated", f.rotated) &&
               r.size("sourceSize", f.sourceSize);
    // readMetadata lets only 0 to 3 through, so a format taken from the metadata can reach this
    // branch only as 3.
    default:
        if (!r.rect("textureRect", f.rect)) return false;
        f.sourceSize = f.rect.size;
        return r.vec2("spriteOffset", "offset", f.offset) && r.flag("textureRotated", f.rotated) &&
               r.size("spriteSourceSize", f.sourceSize);
    }
}

bool readMetadata(pugi::xml_node meta, PlistSheet& sheet, std::string& error) {
    std::vector<Entry> entries;
    if (!readDict(meta, entries, error)) {
        error = "metadata: " + error;
        return false;
    }
    if (pugi::xml_node v = lookup(entries, "format")) {
        float f = -1;
        // A format must be a whole number: "2.0" passes, "2.5" does not.
        if (!isTextual(v) || !parseNumber(v.child_value(), f) || f != std::floor(f)) {
            error = "metadata: bad format " + describe(v);
            return false;
        }
        // Checked before the cast, because converting a float beyond the range of int is
        // undefined; 1e20 is whole and gets this far.
        if (f < 0 || f > 3) {
            error = "unsupported format " + quote(v.child_value());
            return false;
        }
        sheet.format = static_cast<int>(f);
    }
    if (pugi::xml_node v = lookup(entries, "size")) {
        if (std::string_view(v.name()) != "string" || !parseSize(v.child_value(), sheet.textureSize)) {
            error = "metadata: bad size " + describe(v);
            return false;
        }
    }
    // textureFileName comes first, and realTextureFileName fills in only when that one is absent
    // or empty. Both must be strings, even when the second is not used.
    for (const char* key : {"textureFileName", "realTextureFileName"}) {
        pugi::xml_node v = lookup(entries, key);
        if (!v) continue;
        if (std::string_view(v.name()) != "string") {
            error = std::string("metadata: bad ") + key + " " + describe(v);
            return false;
        }
        if (sheet.textureFile.empty()) sheet.textureFile = v.child_value();
    }
    return true;
}

bool parseSheet(std::string_view xml, PlistSheet& out, std::string& error) {
    pugi::xml_document doc;
    // load_buffer parses a private copy of the text, so the views in the entries depend on doc and
    // not on the caller's buffer.
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error =
            std::string("not XML: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
        return false;
    }
    pugi::xml_node root = doc.document_element();
    pugi::xml_node top = root.first_child();
    // Only the first element under the root is looked at; stray text before it is passed over.
    while (top && top.type() != pugi::node_element)
        top = top.next_sibling();
    if (std::string_view(root.name()) != "plist" || !isDict(top)) {
        error = "not a plist";
        return false;
    }
    std::vector<Entry> topEntries;
    if (!readDict(top, topEntries, error)) return false;

    PlistSheet sheet;
    // Metadata is optional; without it, the format, texture name and size stay at the defaults of
    // PlistSheet.
    if (pugi::xml_node meta = lookup(topEntries, "metadata")) {
        if (!isDict(meta)) {
            error = "metadata is not a dict";
            return false;
        }
        if (!readMetadata(meta, sheet, error)) return false;
    }

    pugi::xml_node frames = lookup(topEntries, "frames");
    if (!isDict(frames)) {
        error = "no frames dict";
        return false;
    }
    std::vector<Entry> frameEntries;
    if (!readDict(frames, frameEntries, error)) {
        error = "frames: " + error;
        return false;
    }
    std::vector<Entry> values;
    std::unordered_set<std::string_view> names;
    for (const Entry& e : frameEntries) {
        if (e.key.empty()) {
            error = "frames: empty frame name";
            return false;
        }
        // Repeated keys elsewhere quietly resolve to the first, but two frames with one name are
        // an error. The set holds views into doc, which outlives it.
        if (!names.insert(e.key).second) {
            error = "duplicate frame " + quote(e.key);
            return false;
        }
        std::string where = "frame " + quote(e.key) + ": ";
        if (!isDict(e.value)) {
            error = where + "not a dict";
            return false;
        }
        PlistFrame frame;
        frame.name = e.key;
        if (!readDict(e.value, values, error) || !readFrame(values, sheet.format, frame, error)) {
            error = where + error;
            return false;
        }
        sheet.frames.push_back(std::move(frame));
    }
    // The sheet is built in a local and handed over only here, so a read that fails earlier leaves
    // the caller's sheet as it was.
    out = std::move(sheet);
    return true;
}

// Non-finite values would write text that no reader accepts.
std::string formatNumber(float v) {
    if (!std::isfinite(v)) v = 0;
    // Fixed notation can be long: 1e-45 takes 47 characters and the largest float has 39 digits,
    // so both fit.
    char buf[64];
    auto [ptr, ec] = floatToCharsFixed(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, ptr);
}

// Built by appending: GCC 12's -O2 -Wrestrict misreads `"{" + std::string` inside the library.
std::string formatVec2(float x, float y) {
    std::string s = "{";
    s += formatNumber(x);
    s += ',';
    s += formatNumber(y);
    s += '}';
    return s;
}

// Gives the nested form that parsePlistRect reads: 2, 3, 10, 20 becomes "{{2,3},{10,20}}".
std::string formatRect(float x, float y, float w, float h) {
    std::string s = "{";
    s += formatVec2(x, y);
    s += ',';
    s += formatVec2(w, h);
    s += '}';
    return s;
}

// Reading turns a raw carriage return into a line feed and drops text that is nothing but
// white space; such characters go as references, which reading keeps as they are.
std::string escapeXml(std::string_view text) {
    const bool allSpace = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    std::string s;
    for (char c : text) {
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '\r':
            s += "&#13;";
            break;
        case ' ':
        case '\t':
        case '\n':
            // White space is written as numbered references only when the text has nothing else: a
            // lone space becomes reference 32, while the space in "a b" stays plain.
            s += allSpace ? "&#" + std::to_string(static_cast<int>(c)) + ";" : std::string(1, c);
            break;
        default:
            s += c;
        }
    }
    return s;
}

void writeKeyString(std::string& s, const char* indent, std::string_view key, std::string_view value) {
    s += indent;
    s += "<key>" + escapeXml(key) + "</key>\n";
    s += indent;
    s += "<string>" + escapeXml(value) + "</string>\n";
}

// The output is format 2 whatever sheet.format says, with the same keys that readFrame reads for
// that format. A sheet read as format 0 or 3 is therefore converted when it is written.
std::string writeSheet(const PlistSheet& sheet) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n"
                    "\t<dict>\n"
                    "\t\t<key>frames</key>\n"
                    "\t\t<dict>\n";
    for (const PlistFrame& f : sheet.frames) {
        const Rect& r = f.rect;
        // Where the trimmed pixels sit inside the source, y down; readers that ignore
        // offset use this instead.
        float colorX = (f.sourceSize.width - r.size.width) / 2 + f.offset.x;
        // The offset runs from the source's centre with y up, hence the minus sign. A 60 by 40
        // frame in a 100 by 80 source with offset (5, -3) gives colorX = 20 + 5 = 25 and colorY =
        // 20 + 3 = 23.
        float colorY = (f.sourceSize.height - r.size.height) / 2 - f.offset.y;
        s += "\t\t\t<key>" + escapeXml(f.name) + "</key>\n\t\t\t<dict>\n";
        writeKeyString(s, "\t\t\t\t", "frame",
                       formatRect(r.origin.x, r.origin.y, r.size.width, r.size.height));
        writeKeyString(s, "\t\t\t\t", "offset", formatVec2(f.offset.x, f.offset.y));
        s += "\t\t\t\t<key>rotated</key>\n";
        s += f.rotated ? "\t\t\t\t<true/>\n" : "\t\t\t\t<false/>\n";
        writeKeyString(s, "\t\t\t\t", "sourceColorRect",
                       formatRect(colorX, colorY, r.size.width, r.size.height));
        writeKeyString(s, "\t\t\t\t", "sourceSize", formatVec2(f.sourceSize.width, f.sourceSize.height));
        s += "\t\t\t</dict>\n";
    }
    s += "\t\t</dict>\n"
         "\t\t<key>metadata</key>\n"
         "\t\t<dict>\n"
         "\t\t\t<key>format</key>\n"
         "\t\t\t<integer>2</integer>\n";
    // The same name goes under both keys, so a reader that knows only one of them still finds it.
    writeKeyString(s, "\t\t\t", "realTextureFileName", sheet.textureFile);
    writeKeyString(s, "\t\t\t", "size", formatVec2(sheet.textureSize.width, sheet.textureSize.height));
    writeKeyString(s, "\t\t\t", "textureFileName", sheet.textureFile);
    s += "\t\t</dict>\n"
         "\t</dict>\n"
         "</plist>\n";
    return s;
}

} // namespace

bool parsePlistVec2(std::string_view text, Vec2& out) {
    Scanner s(text);
    Vec2 v;
    // The whole text must be used up: "{1,2}x" fails and leaves out unchanged.
    if (!s.vec2(v) || !s.atEnd()) return false;
    out = v;
    return true;
}

// Negative sizes are accepted here; FrameReader::rect refuses them for frames.
bool parsePlistRect(std::string_view text, Rect& out) {
    Scanner s(text);
    Vec2 origin;
    Vec2 size;
    if (!s.literal('{') || !s.vec2(origin) || !s.literal(',') || !s.vec2(size) || !s.literal('}') ||
        !s.atEnd())
        return false;
    out = {origin.x, origin.y, size.x, size.y};
    return true;
}

bool parseFramePlist(std::string_view xml, PlistSheet& out, std::string& error) {
    // bad_alloc derives from std::exception, so its handler has to come first to give its own
    // reason. On success, error is not touched, so an old reason in it stays.
    try {
        return parseSheet(xml, out, error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

// A successful write contains at least the XML header, so an empty result can only mean failure.
std::string writeFramePlist(const PlistSheet& sheet) {
    try {
        return writeSheet(sheet);
    } catch (const std::exception&) {
        return {}; // only allocation can fail here
    }
}

} // namespace eng
