/*
 * Loads skeletal animations from a JSON export and a text atlas, poses them at a given time and
 * draws them. loadSpine parses both files, ties attachments to atlas regions and caches the shared
 * result. Each SkeletonAnimation keeps its own mutable Pose beside that shared data. update moves
 * the time and marks the pose stale; draw then calls applyPose, which starts from the set-up pose,
 * samples the timelines and finally computes constraints and world transforms. Names become
 * indices while reading, so bones are read before slots, slots before constraints and skins, and
 * all of them before animations.
 */
#include "engine/spine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/number_text.h"
#include "engine/renderer.h"
#include "engine/texture.h"

#include "spine_constraint_io.h"
#include "spine_geometry.h"
#include "spine_model.h"

namespace eng {

using nlohmann::json;

// --- parsed skeleton

namespace {

// Slack for comparing a summed time with a duration. Ten steps of 0.1 add up to slightly less than
// 1 in binary, and this margin lets the sum count as the end.
constexpr double kTimeEpsilon = 1e-6;
constexpr float kPi = 3.14159265358979f;

// Works on views only, so the result points into the caller's text and is valid just as long.
// Removing '\r' lets files with Windows line endings parse like the others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one. A missing number
// therefore reaches parseFloat, which refuses it, instead of being skipped and shifting the rest.
std::vector<std::string_view> splitCommas(std::string_view s) {
    std::vector<std::string_view> out;
    while (true) {
        std::size_t comma = s.find(',');
        out.push_back(trim(s.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return out;
}

// The whole text must be one finite number. A single leading plus is dropped before the
// conversion, and the test p == end refuses leftovers, as in "12px".
bool parseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    if (s.front() == '+') s.remove_prefix(1);
    const char* end = s.data() + s.size();
    auto [p, ec] = floatFromChars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Exactly count comma-separated numbers.
bool parseNumbers(std::string_view s, float* out, std::size_t count) {
    // When a later part fails, the earlier elements of `out` are already overwritten. The atlas
    // parser passes a scratch array for this reason and copies from it only after success.
    auto parts = splitCommas(s);
    if (parts.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!parseFloat(parts[i], out[i])) return false;
    return true;
}

bool oneOf(std::string_view v, std::initializer_list<std::string_view> allowed) {
    return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
}

// A region being read, checked once its block ends.
struct PendingRegion {
    // The flags record which properties were given. Zero is a legal position and size, so the
    // values themselves cannot show that a line was absent.
    SpineAtlasRegion region;
    int line = 0;
    bool hasPosition = false;
    bool hasSize = false;
    bool hasOriginal = false;
};

} // namespace

const SpineAtlasRegion* SpineAtlas::find(const std::string& name) const {
    for (const auto& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}

// A line without a colon is a name: the first one after the start or a blank line names a page,
// later ones name regions on that page. A line with a colon sets a property of the pending region
// or, before the first region, of the page. Properties may come in any order, so a region is
// checked and stored only by finish(), which runs at the next name, at a blank line and at the end
// of the text.
bool parseSpineAtlas(std::string_view text, SpineAtlas& out, std::string& error) {
    out = {};
    error.clear();
    auto fail = [&](int line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        // Pages and regions gathered so far are thrown away, so a caller never gets half an atlas
        // along with an error.
        out = {};
        return false;
    };
    bool inPage = false;
    Size pageSize;
    std::optional<PendingRegion> pending;
    auto finish = [&]() -> bool {
        if (!pending) return true;
        // Taken out and reset before the checks, so a region cannot be finished twice, whichever
        // way this function returns.
        PendingRegion p = std::move(*pending);
        pending.reset();
        SpineAtlasRegion& r = p.region;
        // Position and size may come from two lines or from one "bounds" line, and both are
        // needed. The message gives the line of the region's name, not the line at which the block
        // ended.
        if (!p.hasPosition || !p.hasSize) return fail(p.line, "region \"" + r.name + "\" has no bounds");
        // A region that was not trimmed has no original size of its own in the file; its packed
        // size then serves for both.
        if (!p.hasOriginal) r.original = r.bounds.size;
        // A rotated region covers height x width of the page.
        float w = r.rotated ? r.bounds.size.height : r.bounds.size.width;
        float h = r.rotated ? r.bounds.size.width : r.bounds.size.height;
        // A page size of 0 means that none was stated, so only the lower limits can be tested.
        // With a page 256 wide, a region at x 200 that covers 60 pixels reaches 260 and is
        // refused.
        if (r.bounds.origin.x < 0 || r.bounds.origin.y < 0 ||
            (pageSize.width > 0 && r.bounds.origin.x + w > pageSize.width) ||
            (pageSize.height > 0 && r.bounds.origin.y + h > pageSize.height))
            return fail(p.line, "region \"" + r.name + "\" lies outside its page");
        out.regions.push_back(std::move(r));
        return true;
    };

    int lineNo = 0;
    std::size_t pos = 0;
    // Less-or-equal, so that a last line without a newline is still read. If the text does end in
    // a newline, one more empty line is seen at the end, which finishes the pending region just as
    // a blank line would.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        ++lineNo;
        if (line.empty()) {
            // A blank line ends the page: the next name is the next page's picture.
            if (!finish()) return false;
            inPage = false;
            continue;
        }
        std::size_t colon = line.find(':');
        // No colon means a name. It ends the region before it, so that one is checked before its
        // successor takes its place in `pending`.
        if (colon == std::string_view::npos) {
            if (!finish()) return false;
            if (!inPage) {
                out.pages.emplace_back(line);
                out.pageSizes.emplace_back();
                pageSize = {};
                inPage = true;
            } else {
                pending = PendingRegion{};
                pending->region.name = std::string(line);
                pending->region.page = out.pages.back();
                pending->line = lineNo;
            }
            continue;
        }
        if (!inPage) return fail(lineNo, "a property before any page");
        std::string_view key = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        auto bad = [&]() {
            return fail(lineNo, "bad " + std::string(key) + " \"" + std::string(value) + "\"");
        };
        float n[4] = {};
        // Of the page's properties only the size is stored. The other known ones are checked for
        // their form, so a malformed one is reported with its line number, and are then dropped.
        if (!pending) {
            if (key == "size") {
                if (!parseNumbers(value, n, 2) || n[0] < 0 || n[1] < 0) return bad();
                pageSize = {n[0], n[1]};
                out.pageSizes.back() = pageSize;
            } else if (key == "format") {
                if (!oneOf(value, {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888",
                                   "RGBA8888"}))
                    return bad();
            } else if (key == "filter") {
                auto parts = splitCommas(value);
                if (parts.size() != 2) return bad();
                for (auto f : parts)
                    if (!oneOf(f, {"Nearest", "Linear", "MipMap", "MipMapNearestNearest",
                                   "MipMapLinearNearest", "MipMapNearestLinear", "MipMapLinearLinear"}))
                        return bad();
            } else if (key == "repeat") {
                if (!oneOf(value, {"none", "x", "y", "xy"})) return bad();
            } else if (key == "pma") {
                if (!oneOf(value, {"true", "false"})) return bad();
            } else if (key == "scale") {
                if (!parseFloat(value, n[0])) return bad();
            }
            // Other page lines do not change how regions are drawn.
            continue;
        }
        SpineAtlasRegion& r = pending->region;
        if (key == "rotate") {
            // Only no turn or a quarter turn is accepted. The region stores a single flag and the
            // drawing code has one rotated case, so any other angle is refused.
            if (value == "true" || value == "90")
                r.rotated = true;
            else if (value == "false" || value == "0")
                r.rotated = false;
            else
                return bad();
        } else if (key == "xy") {
            if (!parseNumbers(value, n, 2)) return bad();
            r.bounds.origin = {n[0], n[1]};
            pending->hasPosition = true;
        } else if (key == "size") {
            if (!parseNumbers(value, n, 2) || n[0] < 0 || n[1] < 0) return bad();
            r.bounds.size = {n[0], n[1]};
            pending->hasSize = true;
        } else if (key == "bounds") {
            // "bounds" joins "xy" and "size" in one line, just as "offsets" further down joins
            // "offset" and "orig". Each form sets the same fields and flags, so files of either
            // style end up alike.
            if (!parseNumbers(value, n, 4) || n[2] < 0 || n[3] < 0) return bad();
            r.bounds = {n[0], n[1], n[2], n[3]};
            pending->hasPosition = pending->hasSize = true;
        } else if (key == "orig") {
            if (!parseNumbers(value, n, 2) || n[0] < 0 || n[1] < 0) return bad();
            r.original = {n[0], n[1]};
            pending->hasOriginal = true;
        } else if (key == "offset") {
            if (!parseNumbers(value, n, 2)) return bad();
            r.offset = {n[0], n[1]};
        } else if (key == "offsets") {
            if (!parseNumbers(value, n, 4) || n[2] < 0 || n[3] < 0) return bad();
            r.offset = {n[0], n[1]};
            r.original = {n[2], n[3]};
            pending->hasOriginal = true;
        } else if (key == "index") {
            // Checked to be one whole number but not stored; nothing here chooses a region by its
            // index.
            if (!parseNumbers(value, n, 1) || n[0] != std::floor(n[0])) return bad();
        }
        // split, pad and unknown lines only matter to nine-patches and newer runtimes.
    }
    if (!finish()) return false;
    if (out.pages.empty()) {
        error = "no pages";
        return false;
    }
    return true;
}

// --- skeleton JSON

namespace {

// Turns one JSON document into SpineSkeletonData, replacing names with indices as it goes. An
// instance serves a single read(), because m_linked and m_setupAttachments collect entries across
// the steps. Positions, lengths and vertex offsets are multiplied by the scale while they are
// read, so timelines and attachments reach the player in the same units.
class SkeletonReader {
public:
    SkeletonReader(float scale, std::string& error) : m_scale(scale), m_error(error) {}

    std::shared_ptr<SpineSkeletonData> read(std::string_view text) {
        json doc = json::parse(text.begin(), text.end(), nullptr, false);
        if (doc.is_discarded()) return fail("not JSON");
        if (!doc.is_object()) return fail("not a JSON object");
        auto data = std::make_shared<SpineSkeletonData>();
        data->scale = m_scale;
        m_data = data.get();
        readVersion(doc);
        // The short-circuit keeps the order and stops at the first failure. Each reader looks
        // names up in lists that the earlier ones filled; constraints, for example, search bones
        // and slots, and skins search the constraints.
        if (!readBones(doc) || !readSlots(doc) || !readConstraints(doc) || !readSkins(doc) ||
            !readEvents(doc) || !readAnimations(doc))
            return nullptr;
        addSpinePathReads(*data);
        return data;
    }

private:
    // Keeps the first message, so the exact reason found deep in a reader is not replaced by a
    // vaguer one on the way out. The null it returns converts to the empty result of read();
    // failed() is the same for readers that return bool.
    std::nullptr_t fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
        return nullptr;
    }
    bool failed(const std::string& why) {
        fail(why);
        return false;
    }

    // A missing or null field succeeds with the fallback. A wrong type or a non-finite number
    // returns false and leaves `out` untouched. Callers whose field already holds its default pass
    // that value as the fallback.
    static bool number(const json& obj, const char* key, float fallback, float& out) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) {
            out = fallback;
            return true;
        }
        if (!it->is_number()) return false;
        double v = it->get<double>();
        if (!std::isfinite(v)) return false;
        out = static_cast<float>(v);
        return true;
    }

    // Two hex digits per channel: "ff8000" gives 1, 128/255 and 0, with alpha left at 1. The
    // comparison of p with the end of the pair catches a text like "f-", where the conversion
    // succeeds but stops after one digit.
    static bool hexColor(const json& v, SpineColor& out, bool withAlpha) {
        if (!v.is_string()) return false;
        const std::string& s = v.get_ref<const std::string&>();
        if (s.size() != (withAlpha ? 8u : 6u)) return false;
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < s.size() / 2; ++i) {
            unsigned byte = 0;
            auto [p, ec] = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, byte, 16);
            if (ec != std::errc() || p != s.data() + 2 * i + 2) return false;
            c[i] = static_cast<float>(byte) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }

    static bool optionalColor(const json& obj, SpineColor& out) {
        auto it = obj.find("color");
        if (it == obj.end() || it->is_null()) return true;
        return hexColor(*it, out, true);
    }

    static std::string quoted(const std::string& s) { return "\"" + s + "\""; }

    void readVersion(const json& doc) {
        auto sk = doc.find("skeleton");
        if (sk != doc.end() && sk->is_object()) {
            auto v = sk->find("spine");
            if (v != sk->end() && v->is_string()) {
                const std::string& s = v->get_ref<const std::string&>();
                int major = 0;
                // The conversion stops at the first dot, so "4.1.23" gives 4. A text that does not
                // start with a digit leaves 0, and the file is read by the rules for older
                // exports.
                std::from_chars(s.data(), s.data() + s.size(), major);
                m_v4 = major >= 4;
                m_data->majorVersion = major;
                return;
            }
        }
        // Unversioned: skins as a list only appeared in 4.0.
        auto skins = doc.find("skins");
        m_v4 = skins != doc.end() && skins->is_array();
    }

    bool readBones(const json& doc) {
        auto it = doc.find("bones");
        if (it == doc.end() || !it->is_array() || it->empty()) return failed("no bones");
        for (const json& b : *it) {
            if (!b.is_object()) return failed("a bone is not an object");
            SpineBoneData bone;
            auto name = b.find("name");
            if (name == b.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
                return failed("a bone has no name");
            bone.name = name->get<std::string>();
            std::string where = "bone " + quoted(bone.name);
            if (m_data->findBone(bone.name) >= 0) return failed(where + " is defined twice");
            auto parent = b.find("parent");
            if (parent != b.end() && !parent->is_null()) {
                if (!parent->is_string()) return failed(where + ": bad parent");
                // Parents come first in an export, so an unknown name is never a forward reference.
                bone.parent = m_data->findBone(parent->get<std::string>());
                if (bone.parent < 0)
                    return failed(where + ": unknown parent " + quoted(parent->get<std::string>()));
            }
            const std::pair<const char*, float*> fields[] = {
                {"length", &bone.length},     {"x", &bone.x},           {"y", &bone.y},
                {"rotation", &bone.rotation}, {"scaleX", &bone.scaleX}, {"scaleY", &bone.scaleY},
                {"shearX", &bone.shearX},     {"shearY", &bone.shearY}};
            for (const auto& [key, field] : fields) {
                // The field's own initial value is the fallback, so a key the bone leaves out
                // keeps the default of SpineBoneData.
                float fallback = *field;
                if (!number(b, key, fallback, *field)) return failed(where + ": bad " + key);
            }
            if (!readInherit(b, bone.inherit)) return failed(where + ": bad inherit mode");
            auto skin = b.find("skin");
            if (skin != b.end() && !skin->is_null()) {
                if (!skin->is_boolean()) return failed(where + ": bad skin");
                bone.skinRequired = skin->get<bool>();
            }
            if (b.contains("flipX") || b.contains("flipY")) unsupported("bone flip");
            // Only lengths and positions carry units. Angles, shears and scale factors are the
            // same at any skeleton size and stay as read.
            bone.length *= m_scale;
            bone.x *= m_scale;
            bone.y *= m_scale;
            // Added after its parent was looked up, so a bone that names itself as parent is
            // refused. Each parent index is thereby lower than the child's, and a single forward
            // pass meets parents first.
            m_data->bones.push_back(std::move(bone));
        }
        return true;
    }

    // 4.2 names the mode "inherit", 3.5 to 4.1 "transform"; older exports had two switches.
    static bool readInherit(const json& b, SpineInherit& out) {
        static const std::pair<const char*, SpineInherit> kModes[] = {
            {"normal", SpineInherit::Normal},
            {"onlyTranslation", SpineInherit::OnlyTranslation},
            {"noRotationOrReflection", SpineInherit::NoRotationOrReflection},
            {"noScale", SpineInherit::NoScale},
            {"noScaleOrReflection", SpineInherit::NoScaleOrReflection}};
        // The first of the two keys that is present decides. A name not in the table is an error
        // at once; it does not fall through to the older switches.
        for (const char* key : {"inherit", "transform"}) {
            auto it = b.find(key);
            if (it == b.end() || it->is_null()) continue;
            if (!it->is_string()) return false;
            for (const auto& [name, mode] : kModes)
                if (*it == name) {
                    out = mode;
                    return true;
                }
            return false;
        }
        bool rotation = true, scale = true;
        for (auto [key, flag] :
             {std::pair{"inheritRotation", &rotation}, std::pair{"inheritScale", &scale}}) {
            auto it = b.find(key);
            if (it == b.end() || it->is_null()) continue;
            if (!it->is_boolean()) return false;
            *flag = it->get<bool>();
        }
        // The two switches give four cases: with both off only the position follows the parent,
        // with one off just that part is left out. Both start as true, so a bone without any of
        // these keys becomes Normal.
        out = !rotation && !scale ? SpineInherit::OnlyTranslation
              : !rotation         ? SpineInherit::NoRotationOrReflection
              : !scale            ? SpineInherit::NoScale
                                  : SpineInherit::Normal;
        return true;
    }

    // Lists each feature once, however often it occurs, and lets reading go on. loadSpine reports
    // the finished list after the parse.
    void unsupported(const std::string& feature) {
        auto& list = m_data->unsupported;
        if (std::find(list.begin(), list.end(), feature) == list.end()) list.push_back(feature);
    }

    // Where each constraint sits in the update order; solving it is the constraints' own.
    bool readConstraints(const json& doc) {
        static const std::tuple<const char*, SpineUpdateKind, const char*> kKinds[] = {
            {"ik", SpineUpdateKind::Ik, "ik constraint"},
            {"transform", SpineUpdateKind::Transform, "transform constraint"},
            {"path", SpineUpdateKind::Path, "path constraint"}};
        for (const auto& [key, kind, feature] : kKinds) {
            auto it = doc.find(key);
            if (it == doc.end() || it->is_null()) continue;
            if (!it->is_array()) return failed(std::string(key) + " is not a list");
            // Counted separately for each kind, although all constraints share one list. A
            // timeline refers to its constraint by this number together with its property, so the
            // position in the shared list would be the wrong value.
            int index = 0;
            for (const json& c : *it) {
                if (!c.is_object()) return failed(std::string("a ") + feature + " is not an object");
                SpineConstraintData con;
                con.kind = kind;
                con.index = index++;
                auto name = c.find("name");
                if (name == c.end() || !name->is_string())
                    return failed(std::string("a ") + feature + " has no name");
                con.name = name->get<std::string>();
                std::string where = std::string(feature) + " " + quoted(con.name);
                float order = 0;
                if (!number(c, "order", 0, order)) return failed(where + ": bad order");
                con.order = static_cast<int>(order);
                auto skin = c.find("skin");
                con.skinRequired = skin != c.end() && skin->is_boolean() && skin->get<bool>();
                auto bones = c.find("bones");
                if (bones != c.end() && !bones->is_null()) {
                    if (!bones->is_array()) return failed(where + ": bad bones");
                    for (const json& b : *bones) {
                        int bone = b.is_string() ? m_data->findBone(b.get<std::string>()) : -1;
                        if (bone < 0)
                            return failed(where + ": unknown bone " +
                                          (b.is_string() ? quoted(b.get<std::string>()) : "?"));
                        // The listed bones are the ones the constraint changes; the target's bone,
                        // added to `reads` below, is one it depends on. An unknown name in either
                        // place fails the load.
                        con.writes.push_back(bone);
                    }
                }
                auto target = c.find("target");
                if (target != c.end() && target->is_string()) {
                    const std::string& t = target->get_ref<const std::string&>();
                    int bone = -1;
                    // A path constraint names a slot as its target, because the path is an
                    // attachment. What it depends on is the bone that carries the slot.
                    if (kind == SpineUpdateKind::Path) {
                        int slot = m_data->findSlot(t);
                        bone = slot < 0 ? -1 : m_data->slots[static_cast<std::size_t>(slot)].bone;
                    } else {
                        bone = m_data->findBone(t);
                    }
                    if (bone < 0) return failed(where + ": unknown target " + quoted(t));
                    con.reads.push_back(bone);
                }
                std::string why;
                if (!readSpineConstraintSetup(c, con, m_scale, *m_data, why))
                    return failed(where + ": " + why);
                m_data->constraints.push_back(std::move(con));
            }
        }
        return true;
    }

    bool readSlots(const json& doc) {
        auto it = doc.find("slots");
        if (it == doc.end() || it->is_null()) return true;
        if (!it->is_array()) return failed("slots is not a list");
        for (const json& s : *it) {
            if (!s.is_object()) return failed("a slot is not an object");
            auto name = s.find("name");
            if (name == s.end() || !name->is_string()) return failed("a slot has no name");
            SpineSlotData slot;
            slot.name = name->get<std::string>();
            std::string where = "slot " + quoted(slot.name);
            if (m_data->findSlot(slot.name) >= 0) return failed(where + " is defined twice");
            auto bone = s.find("bone");
            if (bone == s.end() || !bone->is_string()) return failed(where + " has no bone");
            slot.bone = m_data->findBone(bone->get<std::string>());
            if (slot.bone < 0) return failed(where + ": unknown bone " + quoted(bone->get<std::string>()));
            if (!optionalColor(s, slot.color)) return failed(where + ": bad color");
            auto dark = s.find("dark");
            if (dark != s.end() && !dark->is_null()) {
                if (!hexColor(*dark, slot.dark, false)) return failed(where + ": bad dark color");
                slot.hasDark = true;
            }
            auto blend = s.find("blend");
            // A blend name outside these three, "normal" included, keeps the default of
            // SpineSlotData.
            if (blend != s.end() && blend->is_string()) {
                if (*blend == "additive")
                    slot.blend = SpineBlend::Additive;
                else if (*blend == "multiply")
                    slot.blend = SpineBlend::Multiply;
                else if (*blend == "screen")
                    slot.blend = SpineBlend::Screen;
            }
            auto att = s.find("attachment");
            if (att != s.end() && !att->is_null()) {
                if (!att->is_string()) return failed(where + ": bad attachment");
                // Kept as a name for now, since attachments are read later, with the skins. A slot
                // without one stores an empty text in the other branch, so this list and the slots
                // stay in step index by index.
                m_setupAttachments.push_back(att->get<std::string>());
            } else {
                m_setupAttachments.emplace_back();
            }
            m_data->slots.push_back(std::move(slot));
        }
        return true;
    }

    // 3.x writes skins as an object by name, 4.x as a list of named skins that may also add
    // bones and constraints. The default skin is always skins[0], empty if the file has none.
    bool readSkins(const json& doc) {
        // Created before anything is read, so the default skin has index 0 whatever the order in
        // the file. Each skin holds one map per slot, which is why the slots must be complete by
        // now.
        m_data->skins.push_back(
            {"default", std::vector<std::map<std::string, int>>(m_data->slots.size()), {}, {}});
        auto it = doc.find("skins");
        if (it != doc.end() && !it->is_null()) {
            if (it->is_object()) {
                for (const auto& [name, body] : it->items())
                    if (!readSkin(name, body, nullptr)) return false;
            } else if (it->is_array()) {
                for (const json& skin : *it) {
                    if (!skin.is_object()) return failed("a skin is not an object");
                    auto name = skin.find("name");
                    if (name == skin.end() || !name->is_string()) return failed("a skin has no name");
                    auto body = skin.find("attachments");
                    // A null body tells readSkin that there are no attachments, so it goes
                    // straight on to the skin's bones and constraints. It is static because
                    // readSkin takes it by reference.
                    static const json kNone;
                    if (!readSkin(name->get<std::string>(), body == skin.end() ? kNone : *body, &skin))
                        return false;
                }
            } else {
                return failed("skins is neither an object nor a list");
            }
        }
        if (!resolveLinkedMeshes()) return false;
        // Each slot gets a copy of the default skin's map, and its set-up name is resolved against
        // that map. The copy must come first because attachmentIndex searches it. A name that only
        // another skin has gives -1 here; Pose::chooseSkin resolves it again once a skin is
        // chosen.
        const auto& defaults = m_data->skins.front().attachments;
        for (std::size_t i = 0; i < m_data->slots.size(); ++i) {
            SpineSlotData& slot = m_data->slots[i];
            slot.attachments = defaults[i];
            slot.attachmentName = m_setupAttachments[i];
            slot.attachment = attachmentIndex(static_cast<int>(i), m_setupAttachments[i]);
        }
        return true;
    }

    bool readSkin(const std::string& name, const json& body, const json* extras) {
        // "default" writes into the skin that readSkins made beforehand and any other name gets a
        // new entry at the end. Below, an index above 0 therefore means a named skin, for which an
        // unknown slot is skipped and not an error.
        std::size_t index = 0;
        if (name != "default") {
            if (m_data->findSkin(name) >= 0) return failed("skin " + quoted(name) + " is defined twice");
            index = m_data->skins.size();
            m_data->skins.push_back(
                {name, std::vector<std::map<std::string, int>>(m_data->slots.size()), {}, {}});
        }
        std::string where = name == "default" ? std::string("the default skin") : "skin " + quoted(name);
        if (!body.is_null()) {
            if (!body.is_object()) return failed(where + " is not an object");
            for (const auto& [slotName, entries] : body.items()) {
                int slot = m_data->findSlot(slotName);
                // A named skin's entry for a slot the skeleton lacks can never show: skipped.
                if (slot < 0 && index > 0) continue;
                if (slot < 0) return failed("skin: unknown slot " + quoted(slotName));
                if (!entries.is_object())
                    return failed("skin: slot " + quoted(slotName) + " is not an object");
                for (const auto& [key, a] : entries.items()) {
                    SpineAttachmentData att;
                    if (!readAttachment(key, a, att))
                        return failed("attachment " + quoted(slotName + "/" + key) + ": " + m_why);
                    // The index the attachment will have after the push_back further down. An
                    // attachment starts as its own deform source; resolveLinkedMeshes may point it
                    // at its parent's instead.
                    int at = static_cast<int>(m_data->attachments.size());
                    att.deformSource = at;
                    if (att.type == SpineAttachmentType::LinkedMesh) m_linked.push_back(at);
                    m_data->skins[index].attachments[static_cast<std::size_t>(slot)][key] = at;
                    m_data->attachments.push_back(std::move(att));
                }
            }
        }
        if (!extras) return true;
        SpineSkinData& skin = m_data->skins[index];
        auto bones = extras->find("bones");
        if (bones != extras->end() && bones->is_array())
            for (const json& b : *bones) {
                int bone = b.is_string() ? m_data->findBone(b.get<std::string>()) : -1;
                if (bone < 0) return failed(where + ": unknown bone");
                skin.bones.push_back(bone);
            }
        for (const char* kind : {"ik", "transform", "path"}) {
            auto list = extras->find(kind);
            if (list == extras->end() || !list->is_array()) continue;
            for (const json& c : *list) {
                int found = -1;
                for (std::size_t i = 0; i < m_data->constraints.size(); ++i)
                    if (c.is_string() && m_data->constraints[i].name == c.get<std::string>())
                        found = static_cast<int>(i);
                if (found < 0) return failed(where + ": unknown constraint");
                skin.constraints.push_back(found);
            }
        }
        return true;
    }

    // A linked mesh takes its parent's geometry; the parent may sit in any skin.
    bool resolveLinkedMeshes() {
        for (int at : m_linked) {
            SpineAttachmentData& linked = m_data->attachments[static_cast<std::size_t>(at)];
            // An empty parent skin means the default one at index 0. An unknown skin gives -1,
            // which skips the search and ends in the same message as an unknown mesh.
            int skin = linked.parentSkin.empty() ? 0 : m_data->findSkin(linked.parentSkin);
            int parent = -1;
            if (skin >= 0)
                for (const auto& slot : m_data->skins[static_cast<std::size_t>(skin)].attachments) {
                    auto found = slot.find(linked.parentMesh);
                    if (found != slot.end()) parent = found->second;
                }
            if (parent < 0)
                return failed("linked mesh " + quoted(linked.name) + ": unknown parent " +
                              quoted(linked.parentMesh));
            const SpineAttachmentData& mesh = m_data->attachments[static_cast<std::size_t>(parent)];
            // Only a finished mesh can lend its geometry. A linked mesh resolved earlier in this
            // loop has had its type changed to Mesh, so it can be a parent too.
            if (mesh.type != SpineAttachmentType::Mesh)
                return failed("linked mesh " + quoted(linked.name) + ": parent " + quoted(linked.parentMesh) +
                              " is not a mesh");
            linked.vertices = mesh.vertices;
            linked.weighted = mesh.weighted;
            linked.vertexCount = mesh.vertexCount;
            linked.uvs = mesh.uvs;
            linked.triangles = mesh.triangles;
            linked.type = SpineAttachmentType::Mesh;
            linked.drawable = true;
            // Takes the parent's source and not the parent's index. If B links to A and C links to
            // B, all inheriting, C ends with A as its source, and the deform keys of A apply to
            // each of them.
            if (linked.inheritDeform) linked.deformSource = mesh.deformSource;
        }
        return true;
    }

    bool readAttachment(const std::string& key, const json& a, SpineAttachmentData& att) {
        if (!a.is_object()) return why("not an object");
        auto field = [&](const char* k) -> std::optional<std::string> {
            auto it = a.find(k);
            if (it == a.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        // Two fallbacks in a row: the name defaults to the key in the skin, the atlas region to
        // the name. The key "arm" with the name "arm-2" and no path looks for the region "arm-2".
        att.name = field("name").value_or(key);
        att.region = field("path").value_or(att.name);
        std::string type = field("type").value_or("region");
        static const std::pair<const char*, SpineAttachmentType> kTypes[] = {
            {"region", SpineAttachmentType::Region},
            {"mesh", SpineAttachmentType::Mesh},
            {"skinnedmesh", SpineAttachmentType::Mesh}, // 2.x
            {"weightedmesh", SpineAttachmentType::Mesh},
            {"linkedmesh", SpineAttachmentType::LinkedMesh},
            {"weightedlinkedmesh", SpineAttachmentType::LinkedMesh},
            {"clipping", SpineAttachmentType::Clipping},
            {"boundingbox", SpineAttachmentType::BoundingBox},
            {"point", SpineAttachmentType::Point},
            {"path", SpineAttachmentType::Path}};
        att.type = SpineAttachmentType::Other;
        for (const auto& [name, t] : kTypes)
            if (type == name) att.type = t;
        // An unknown type is noted and accepted. The attachment keeps its place in the skin, so
        // keys that mention it still resolve and the rest of the skeleton loads.
        if (att.type == SpineAttachmentType::Other) {
            unsupported(type + " attachment");
            return true;
        }
        if (!optionalColor(a, att.color)) return why("bad color");
        // 4.1 sequences show numbered regions in turn; they are not played.
        if (a.contains("sequence")) unsupported("sequence attachment");
        switch (att.type) {
        case SpineAttachmentType::Region:
            att.drawable = true;
            return readRegion(a, att);
        case SpineAttachmentType::Mesh:
            att.drawable = true;
            return readMesh(a, att);
        case SpineAttachmentType::LinkedMesh: {
            att.parentMesh = field("parent").value_or("");
            att.parentSkin = field("skin").value_or("");
            // 3.x says "deform", 4.x "timelines".
            for (const char* k : {"deform", "timelines"}) {
                auto it = a.find(k);
                if (it != a.end() && it->is_boolean()) att.inheritDeform = it->get<bool>();
            }
            if (att.parentMesh.empty()) return why("no parent mesh");
            return number(a, "width", -1, att.width) && number(a, "height", -1, att.height) ? true
                                                                                            : why("bad size");
        }
        case SpineAttachmentType::Clipping: {
            auto end = field("end");
            // Without an end slot the index is -1, which matches no slot while drawing, so the
            // clip lasts until the last slot is drawn. An end slot that is named but missing is an
            // error.
            att.endSlot = end ? m_data->findSlot(*end) : -1;
            if (end && att.endSlot < 0) return why("unknown end slot " + quoted(*end));
            return readPolygon(a, att);
        }
        case SpineAttachmentType::Path: {
            bool closed = false, constantSpeed = true;
            for (auto [name, out] :
                 {std::pair{"closed", &closed}, std::pair{"constantSpeed", &constantSpeed}}) {
                auto it = a.find(name);
                if (it == a.end() || it->is_null()) continue;
                if (!it->is_boolean()) return why(std::string("bad ") + name);
                *out = it->get<bool>();
            }
            att.closed = closed;
            att.constantSpeed = constantSpeed;
            // Path lengths are distances, so they take the same scale as the vertices that
            // readPolygon reads below.
            if (a.contains("lengths")) {
                if (!numberList(a, "lengths", att.lengths)) return why("bad lengths");
                for (float& l : att.lengths)
                    l *= m_scale;
            }
            return readPolygon(a, att);
        }
        case SpineAttachmentType::BoundingBox:
            return readPolygon(a, att);
        default:
            return true; // points do not draw
        }
    }

    bool readRegion(const json& a, SpineAttachmentData& att) {
        const std::pair<const char*, float*> fields[] = {
            {"x", &att.x},           {"y", &att.y},           {"rotation", &att.rotation},
            {"scaleX", &att.scaleX}, {"scaleY", &att.scaleY}, {"width", &att.width},
            {"height", &att.height}};
        for (const auto& [k, f] : fields) {
            float fallback = *f;
            if (!number(a, k, fallback, *f)) return why(std::string("bad ") + k);
        }
        att.x *= m_scale;
        att.y *= m_scale;
        // A negative size means that the file gave none. It is left unscaled so that it stays
        // recognisable, and drawAttachment then takes the size of the atlas region times the
        // scale.
        if (att.width >= 0) att.width *= m_scale;
        if (att.height >= 0) att.height *= m_scale;
        return true;
    }

    // Unlike number(), this treats a missing key as a failure, so callers for which the list is
    // optional test contains() first. Elements before a bad one have already been added to `out`.
    static bool numberList(const json& a, const char* key, std::vector<float>& out) {
        auto it = a.find(key);
        if (it == a.end() || !it->is_array()) return false;
        out.reserve(it->size());
        for (const json& n : *it) {
            if (!n.is_number() || !std::isfinite(n.get<double>())) return false;
            out.push_back(n.get<float>());
        }
        return true;
    }

    // Vertices of vertexCount points: x, y pairs, or weighted (count, then bone, x, y, weight).
    bool readVertices(const std::vector<float>& raw, int vertexCount, SpineAttachmentData& att) {
        att.vertexCount = vertexCount;
        // The length alone tells the two layouts apart. Four plain points take 8 numbers, while a
        // weighted point needs at least 5, its count and one group of four, so four of those take
        // 20 or more.
        att.weighted = raw.size() != 2 * static_cast<std::size_t>(vertexCount);
        att.vertices = raw;
        if (!att.weighted) {
            for (float& v : att.vertices)
                v *= m_scale;
            return true;
        }
        std::size_t i = 0;
        for (int v = 0; v < vertexCount; ++v) {
            if (i >= raw.size()) return why("too few vertices");
            float n = raw[i++];
            // The count is checked against what is left before its groups are read, so the walk
            // cannot leave the array. For example 2, 0, x, y, w, 3, x, y, w is one point held by
            // bones 0 and 3: the count is 2 and the 8 numbers after it must be there.
            if (n < 1 || n != std::floor(n) || i + 4 * static_cast<std::size_t>(n) > raw.size())
                return why("bad weights");
            for (int k = 0; k < static_cast<int>(n); ++k, i += 4) {
                float bone = raw[i];
                if (bone < 0 || bone != std::floor(bone) || bone >= static_cast<float>(m_data->bones.size()))
                    return why("bad weighted bone");
                // Only x and y are lengths. The bone index before them and the weight after them
                // must stay as read.
                att.vertices[i + 1] *= m_scale;
                att.vertices[i + 2] *= m_scale;
            }
        }
        // All the numbers have to be used up; a remainder means that the vertex count and the data
        // disagree.
        return i == raw.size() ? true : why("too many vertices");
    }

    bool readMesh(const json& a, SpineAttachmentData& att) {
        std::vector<float> raw, triangles;
        if (!numberList(a, "uvs", att.uvs) || att.uvs.size() % 2 != 0) return why("bad uvs");
        if (!numberList(a, "vertices", raw)) return why("bad vertices");
        if (!numberList(a, "triangles", triangles) || triangles.size() % 3 != 0) return why("bad triangles");
        // The texture coordinates fix the number of vertices, at two per vertex. The vertex list
        // cannot do so, because its length depends on the weights.
        int count = static_cast<int>(att.uvs.size() / 2);
        if (raw.size() < att.uvs.size() || !readVertices(raw, count, att)) return why("bad vertices");
        for (float t : triangles) {
            // Triangles address the vertices directly when drawn, so each index has to be whole
            // and below the count. With 4 vertices, 3 is the highest index allowed.
            if (t < 0 || t != std::floor(t) || t >= static_cast<float>(count)) return why("bad triangles");
            att.triangles.push_back(static_cast<unsigned>(t));
        }
        if (!number(a, "width", -1, att.width) || !number(a, "height", -1, att.height))
            return why("bad size");
        return true;
    }

    bool readPolygon(const json& a, SpineAttachmentData& att) {
        std::vector<float> raw;
        float count = 0;
        if (!numberList(a, "vertices", raw)) return why("bad vertices");
        // Without a vertexCount the numbers are taken as plain x, y pairs, so 8 numbers make 4
        // points. A weighted polygon has to state its count.
        if (!number(a, "vertexCount", static_cast<float>(raw.size() / 2), count) || count < 0 ||
            count != std::floor(count))
            return why("bad vertexCount");
        return readVertices(raw, static_cast<int>(count), att);
    }

    // Stores the reason for readSkin, which puts the slot and attachment name in front of it. The
    // attachment readers themselves do not know the slot.
    bool why(const std::string& reason) {
        m_why = reason;
        return false;
    }

    // Gives each name one index, adding it on first use. Attachment keys store this index and not
    // an attachment, because the picture a name stands for depends on the skin each node has
    // chosen.
    int keyName(const std::string& name) {
        auto& names = m_data->keyNames;
        auto it = std::find(names.begin(), names.end(), name);
        if (it != names.end()) return static_cast<int>(it - names.begin());
        names.push_back(name);
        return static_cast<int>(names.size() - 1);
    }

    int attachmentIndex(int slot, const std::string& name) const {
        if (name.empty()) return -1;
        const auto& map = m_data->slots[static_cast<std::size_t>(slot)].attachments;
        auto it = map.find(name);
        return it == map.end() ? -1 : it->second;
    }

    bool readAnimations(const json& doc) {
        auto it = doc.find("animations");
        if (it == doc.end() || it->is_null()) return true;
        if (!it->is_object()) return failed("animations is not an object");
        for (const auto& [name, body] : it->items()) {
            SpineAnimationData anim;
            anim.name = name;
            m_where = "animation " + quoted(name);
            if (!body.is_object()) return failed(m_where + " is not an object");
            if (!readBoneTimelines(body, anim) || !readSlotTimelines(body, anim) ||
                !readDeforms(body, anim) || !readDrawOrder(body, anim) || !readEventKeys(body, anim) ||
                !readConstraintTimelines(body, anim))
                return false;
            if (body.contains("physics")) unsupported("physics timeline");
            // The duration is the time of the latest key of any sort. Every reader refuses keys
            // that go back in time, so the last key of a list is its latest: lists that end at 0.8
            // and 1.2 give 1.2.
            for (const auto& tl : anim.timelines)
                if (!tl.keys.empty()) anim.duration = std::max(anim.duration, tl.keys.back().time);
            for (const auto& tl : anim.deforms)
                if (!tl.keys.empty()) anim.duration = std::max(anim.duration, tl.keys.back().time);
            if (!anim.drawOrder.empty()) anim.duration = std::max(anim.duration, anim.drawOrder.back().time);
            if (!anim.events.empty()) anim.duration = std::max(anim.duration, anim.events.back().time);
            m_data->animations.push_back(std::move(anim));
        }
        return true;
    }

    // How many deform offsets an attachment's keys carry: two per vertex, or per weight.
    static std::size_t deformLength(const SpineAttachmentData& att) {
        // An unweighted attachment has one offset per number. A weighted one is walked group by
        // group, adding x and y for each weight: two vertices with 2 and 1 bones give 4 + 2 = 6
        // offsets. readVertices has already checked the counts that this walk steps by.
        if (!att.weighted) return att.vertices.size();
        std::size_t n = 0;
        for (std::size_t i = 0; i < att.vertices.size();
             i += 1 + 4 * static_cast<std::size_t>(att.vertices[i]))
            n += 2 * static_cast<std::size_t>(att.vertices[i]);
        return n;
    }

    // 2.x "ffd", 3.x "deform": skin / slot / attachment / keys; 4.x "attachments": skin / slot /
    // attachment / {"deform": keys, "sequence": keys}.
    bool readDeforms(const json& body, SpineAnimationData& anim) {
        for (const char* key : {"ffd", "deform", "attachments"}) {
            auto it = body.find(key);
            if (it == body.end() || it->is_null()) continue;
            bool v4 = std::string_view(key) == "attachments";
            if (!it->is_object()) return failed(m_where + ": " + key + " is not an object");
            for (const auto& [skinName, slots] : it->items()) {
                int skin = m_data->findSkin(skinName);
                if (skin < 0) return failed(m_where + ": deform of unknown skin " + quoted(skinName));
                if (!slots.is_object()) return failed(m_where + ": bad deform");
                for (const auto& [slotName, atts] : slots.items()) {
                    int slot = m_data->findSlot(slotName);
                    if (slot < 0) return failed(m_where + ": unknown slot " + quoted(slotName));
                    if (!atts.is_object()) return failed(m_where + ": bad deform");
                    for (const auto& [attName, keysOrKinds] : atts.items()) {
                        // Looked up in the named skin alone, without falling back to the default
                        // skin: the keys belong to that skin's attachment, and the offsets are
                        // sized for its vertices.
                        const auto& map = m_data->skins[static_cast<std::size_t>(skin)]
                                              .attachments[static_cast<std::size_t>(slot)];
                        auto found = map.find(attName);
                        if (found == map.end())
                            return failed(m_where + ": deform of unknown attachment " +
                                          quoted(slotName + "/" + attName));
                        const json* keys = &keysOrKinds;
                        if (v4) {
                            if (!keysOrKinds.is_object()) return failed(m_where + ": bad deform");
                            if (keysOrKinds.contains("sequence")) unsupported("sequence timeline");
                            auto d = keysOrKinds.find("deform");
                            // An entry may hold nothing but a sequence, which is noted as
                            // unsupported above; there is then no deform to read.
                            if (d == keysOrKinds.end()) continue;
                            keys = &*d;
                        }
                        SpineDeformTimeline tl;
                        tl.skin = skin;
                        tl.slot = slot;
                        tl.attachment = found->second;
                        if (!readDeformKeys(*keys, tl, slotName + "/" + attName)) return false;
                        anim.deforms.push_back(std::move(tl));
                    }
                }
            }
        }
        return true;
    }

    bool readDeformKeys(const json& keys, SpineDeformTimeline& tl, const std::string& what) {
        std::string where = m_where + ", deform " + what;
        const SpineAttachmentData& att = m_data->attachments[static_cast<std::size_t>(tl.attachment)];
        std::size_t length = deformLength(att);
        if (!keys.is_array()) return failed(where + ": keys are not a list");
        for (const json& k : keys) {
            if (!k.is_object()) return failed(where + ": a key is not an object");
            SpineDeformKey key;
            if (!number(k, "time", 0, key.time) || key.time < 0) return failed(where + ": bad time");
            if (!tl.keys.empty() && key.time < tl.keys.back().time)
                return failed(where + ": keys out of order");
            float offset = 0;
            if (!number(k, "offset", 0, offset) || offset < 0 || offset != std::floor(offset))
                return failed(where + ": bad offset");
            std::vector<float> values;
            if (k.contains("vertices")) {
                if (!numberList(k, "vertices", values)) return failed(where + ": bad vertices");
                if (static_cast<std::size_t>(offset) + values.size() > length)
                    return failed(where + ": more vertices than the attachment has");
                // A key lists only the span that moves, and the rest is filled with zeros. With a
                // length of 8, an offset of 2 and two values the result is 0, 0, v0, v1, 0, 0, 0,
                // 0. A key without "vertices" keeps an empty list, which applyDeform blends as
                // zeros.
                key.offsets.assign(length, 0);
                for (std::size_t i = 0; i < values.size(); ++i)
                    key.offsets[static_cast<std::size_t>(offset) + i] = values[i] * m_scale;
            }
            // The key's mix from 0 to 1 is read as a one-channel curve.
            SpineKey curve;
            if (!readCurve(k, 1, curve)) return failed(where + ": bad curve");
            key.curve = curve.curve;
            std::copy_n(curve.bezier.begin(), 4, key.bezier.begin());
            key.absoluteCurve = curve.absoluteCurve;
            tl.keys.push_back(std::move(key));
        }
        // Handles in seconds (4.x) become shares of each segment; the last key has none.
        for (std::size_t i = 0; i < tl.keys.size(); ++i) {
            SpineDeformKey& k = tl.keys[i];
            if (k.curve != SpineCurve::Bezier) continue;
            // A curve leads to the next key, and the last one has none. Making it linear leaves no
            // handles that would need a segment length.
            if (i + 1 == tl.keys.size()) {
                k.curve = SpineCurve::Linear;
                continue;
            }
            float span = tl.keys[i + 1].time - k.time;
            if (k.absoluteCurve) {
                // The handle's time becomes a share of the segment. For a key at 2, the next at 4
                // and a handle at 2.5 the share is 0.25. Two keys at the same time have no span to
                // divide by, so the handles go to the two ends.
                k.bezier[0] = span > 0 ? (k.bezier[0] - k.time) / span : 0;
                k.bezier[2] = span > 0 ? (k.bezier[2] - k.time) / span : 1;
            }
            // bezierValue relies on the curve's time never running backwards, which holds as long
            // as both handles lie within 0 and 1.
            k.bezier[0] = std::clamp(k.bezier[0], 0.0f, 1.0f);
            k.bezier[2] = std::clamp(k.bezier[2], 0.0f, 1.0f);
        }
        return true;
    }

    // Each key lists the slots that move and by how many places; the rest keep their order.
    bool readDrawOrder(const json& body, SpineAnimationData& anim) {
        for (const char* name : {"drawOrder", "draworder"}) {
            auto it = body.find(name);
            if (it == body.end() || it->is_null()) continue;
            std::string where = m_where + ", draw order";
            if (!it->is_array()) return failed(where + ": keys are not a list");
            const int count = static_cast<int>(m_data->slots.size());
            for (const json& k : *it) {
                if (!k.is_object()) return failed(where + ": a key is not an object");
                SpineDrawOrderKey key;
                if (!number(k, "time", 0, key.time) || key.time < 0) return failed(where + ": bad time");
                if (!anim.drawOrder.empty() && key.time < anim.drawOrder.back().time)
                    return failed(where + ": keys out of order");
                // A key without offsets is stored with an empty order. applyPose reads that as a
                // return to the set-up order.
                auto offsets = k.find("offsets");
                if (offsets != k.end() && offsets->is_array()) {
                    // Take slots 0 to 3 with slot 1 moved by 2. Slot 0 goes to `unchanged`, slot 1
                    // lands on place 3, and slots 2 and 3 follow into `unchanged`. The free places
                    // are then filled from the end, 3 on place 2, 2 on place 1 and 0 on place 0,
                    // which gives 0, 2, 3, 1.
                    std::vector<int> order(static_cast<std::size_t>(count), -1), unchanged;
                    int original = 0;
                    for (const json& o : *offsets) {
                        auto slotName = o.find("slot");
                        int slot = o.is_object() && slotName != o.end() && slotName->is_string()
                                       ? m_data->findSlot(slotName->get<std::string>())
                                       : -1;
                        float shift = 0;
                        // `original` only moves forward, so the entries must be in rising slot
                        // order. A slot below it was already passed or is listed twice, and the
                        // walk in the next loop would not meet it.
                        if (slot < 0 || slot < original || !number(o, "offset", 0, shift))
                            return failed(where + ": bad offset");
                        while (original != slot)
                            unchanged.push_back(original++);
                        int at = original + static_cast<int>(shift);
                        // The target place must exist and still be free, so two slots cannot be
                        // sent to the same place and `order` stays a permutation.
                        if (at < 0 || at >= count || order[static_cast<std::size_t>(at)] >= 0)
                            return failed(where + ": bad offset");
                        order[static_cast<std::size_t>(at)] = original++;
                    }
                    while (original < count)
                        unchanged.push_back(original++);
                    // Runs from the back because `unchanged` is used up from its end. Both go down
                    // together, so the slots that were not moved keep their order among
                    // themselves.
                    for (int i = count - 1; i >= 0; --i)
                        if (order[static_cast<std::size_t>(i)] < 0) {
                            if (unchanged.empty()) return failed(where + ": bad offset");
                            order[static_cast<std::size_t>(i)] = unchanged.back();
                            unchanged.pop_back();
                        }
                    key.order = std::move(order);
                }
                anim.drawOrder.push_back(std::move(key));
            }
        }
        return true;
    }

    bool readEvents(const json& doc) {
        auto it = doc.find("events");
        if (it == doc.end() || it->is_null()) return true;
        if (!it->is_object()) return failed("events is not an object");
        for (const auto& [name, e] : it->items()) {
            SpineEventData event;
            event.name = name;
            if (!e.is_object() || !readEventValues(e, event.intValue, event.floatValue, event.stringValue))
                return failed("event " + quoted(name) + ": bad values");
            if (e.contains("audio")) unsupported("event audio");
            m_data->events.push_back(std::move(event));
        }
        return true;
    }

    // The values passed in are also the fallbacks. It runs over a new event's defaults first and
    // later over a key's copy of that event's values, so an event with int 5 and a key without
    // "int" gives a key with 5.
    static bool readEventValues(const json& e, int& i, float& f, std::string& text) {
        float n = static_cast<float>(i);
        if (!number(e, "int", n, n) || !number(e, "float", f, f)) return false;
        i = static_cast<int>(n);
        auto s = e.find("string");
        if (s != e.end() && s->is_string()) text = s->get<std::string>();
        return true;
    }

    bool readEventKeys(const json& body, SpineAnimationData& anim) {
        auto it = body.find("events");
        if (it == body.end() || it->is_null()) return true;
        std::string where = m_where + ", events";
        if (!it->is_array()) return failed(where + ": keys are not a list");
        for (const json& k : *it) {
            if (!k.is_object()) return failed(where + ": a key is not an object");
            SpineEventKey key;
            if (!number(k, "time", 0, key.time) || key.time < 0) return failed(where + ": bad time");
            // Equal times are allowed, so several events can fire at the same moment, in the order
            // of the file.
            if (!anim.events.empty() && key.time < anim.events.back().time)
                return failed(where + ": keys out of order");
            auto name = k.find("name");
            for (std::size_t i = 0; name != k.end() && name->is_string() && i < m_data->events.size(); ++i)
                if (m_data->events[i].name == name->get<std::string>()) key.event = static_cast<int>(i);
            if (key.event < 0) return failed(where + ": unknown event");
            const SpineEventData& e = m_data->events[static_cast<std::size_t>(key.event)];
            key.intValue = e.intValue;
            key.floatValue = e.floatValue;
            key.stringValue = e.stringValue;
            if (!readEventValues(k, key.intValue, key.floatValue, key.stringValue))
                return failed(where + ": bad values");
            anim.events.push_back(std::move(key));
        }
        return true;
    }

    // "ik" and "transform" map a constraint to its keys, "path" to position, spacing and mix.
    bool readConstraintTimelines(const json& body, SpineAnimationData& anim) {
        for (auto [section, kind] :
             {std::pair{"ik", SpineUpdateKind::Ik}, std::pair{"transform", SpineUpdateKind::Transform},
              std::pair{"path", SpineUpdateKind::Path}}) {
            auto it = body.find(section);
            if (it == body.end() || it->is_null()) continue;
            if (!it->is_object()) return failed(m_where + ": " + section + " is not an object");
            for (const auto& [name, keys] : it->items()) {
                // Matched by kind as well as by name, so an ik and a path constraint that share a
                // name are kept apart.
                auto con = std::find_if(m_data->constraints.begin(), m_data->constraints.end(),
                                        [k = kind, &wanted = name](const SpineConstraintData& c) {
                                            return c.kind == k && c.name == wanted;
                                        });
                if (con == m_data->constraints.end())
                    return failed(m_where + ": unknown " + section + " constraint " + quoted(name));
                // Brings two layouts to one form. For ik and transform the value is the key list
                // itself, stored under an empty property; for a path there is one list per
                // property, and unknown ones are noted and left out. The loop below then reads
                // either in the same way.
                std::vector<std::pair<std::string, SpineConstraintTimelineKind>> lists;
                if (kind == SpineUpdateKind::Path) {
                    if (!keys.is_object())
                        return failed(m_where + ": path " + quoted(name) + " is not an object");
                    for (const auto& [property, list] : keys.items()) {
                        SpineConstraintTimelineKind k{};
                        if (!spinePathTimelineKind(property, k)) {
                            unsupported("path timeline " + property);
                            continue;
                        }
                        lists.emplace_back(property, k);
                    }
                } else {
                    lists.emplace_back("", kind == SpineUpdateKind::Ik ? spineIkTimelineKind()
                                                                       : spineTransformTimelineKind());
                }
                for (const auto& [property, k] : lists) {
                    SpineTimeline tl;
                    tl.property = k.property;
                    tl.channels = k.channels;
                    tl.target = con->index;
                    const json& list = property.empty() ? keys : keys[property];
                    if (!readKeys(list, tl,
                                  std::string(section) + " " + name +
                                      (property.empty() ? "" : "/" + property)))
                        return false;
                    anim.timelines.push_back(std::move(tl));
                }
            }
        }
        return true;
    }

    bool readBoneTimelines(const json& body, SpineAnimationData& anim) {
        auto it = body.find("bones");
        if (it == body.end() || it->is_null()) return true;
        if (!it->is_object()) return failed(m_where + ": bones is not an object");
        // The second number is how many values a key of this kind carries. readCurve expects
        // handles for that many channels and sample() interpolates that many. The loop below notes
        // a kind not in this table as unsupported and goes on.
        static const std::map<std::string, std::pair<SpineProperty, int>> kinds = {
            {"rotate", {SpineProperty::Rotate, 1}},         {"translate", {SpineProperty::Translate, 2}},
            {"translatex", {SpineProperty::TranslateX, 1}}, {"translatey", {SpineProperty::TranslateY, 1}},
            {"scale", {SpineProperty::Scale, 2}},           {"scalex", {SpineProperty::ScaleX, 1}},
            {"scaley", {SpineProperty::ScaleY, 1}},         {"shear", {SpineProperty::Shear, 2}},
            {"shearx", {SpineProperty::ShearX, 1}},         {"sheary", {SpineProperty::ShearY, 1}}};
        for (const auto& [boneName, timelines] : it->items()) {
            int bone = m_data->findBone(boneName);
            if (bone < 0) return failed(m_where + ": unknown bone " + quoted(boneName));
            if (!timelines.is_object())
                return failed(m_where + ": bone " + quoted(boneName) + " is not an object");
            for (const auto& [kind, keys] : timelines.items()) {
                auto k = kinds.find(kind);
                if (k == kinds.end()) {
                    unsupported("bone timeline " + kind);
                    continue;
                }
                SpineTimeline tl;
                tl.property = k->second.first;
                tl.channels = k->second.second;
                tl.target = bone;
                if (!readKeys(keys, tl, boneName + "/" + kind)) return false;
                anim.timelines.push_back(std::move(tl));
            }
        }
        return true;
    }

    bool readSlotTimelines(const json& body, SpineAnimationData& anim) {
        auto it = body.find("slots");
        if (it == body.end() || it->is_null()) return true;
        if (!it->is_object()) return failed(m_where + ": slots is not an object");
        // Attachments have no channels because a picture cannot be interpolated. The two-colour
        // kinds carry the light colour and then the dark one without alpha, 4 + 3 or 3 + 3 values.
        // Old and new names of a kind share one property.
        static const std::map<std::string, std::pair<SpineProperty, int>> kinds = {
            {"attachment", {SpineProperty::Attachment, 0}},
            {"color", {SpineProperty::Rgba, 4}},
            {"rgba", {SpineProperty::Rgba, 4}},
            {"rgb", {SpineProperty::Rgb, 3}},
            {"alpha", {SpineProperty::Alpha, 1}},
            {"twoColor", {SpineProperty::Rgba2, 7}},
            {"rgba2", {SpineProperty::Rgba2, 7}},
            {"rgb2", {SpineProperty::Rgb2, 6}}};
        for (const auto& [slotName, timelines] : it->items()) {
            int slot = m_data->findSlot(slotName);
            if (slot < 0) return failed(m_where + ": unknown slot " + quoted(slotName));
            if (!timelines.is_object())
                return failed(m_where + ": slot " + quoted(slotName) + " is not an object");
            for (const auto& [kind, keys] : timelines.items()) {
                auto k = kinds.find(kind);
                if (k == kinds.end()) {
                    unsupported("slot timeline " + kind);
                    continue;
                }
                SpineTimeline tl;
                tl.property = k->second.first;
                tl.channels = k->second.second;
                tl.target = slot;
                if (!readKeys(keys, tl, slotName + "/" + kind)) return false;
                anim.timelines.push_back(std::move(tl));
            }
        }
        return true;
    }

    bool readKeys(const json& keys, SpineTimeline& tl, const std::string& what) {
        std::string where = m_where + ", " + what;
        if (!keys.is_array()) return failed(where + ": keys are not a list");
        for (const json& k : keys) {
            if (!k.is_object()) return failed(where + ": a key is not an object");
            SpineKey key;
            if (!number(k, "time", 0, key.time) || key.time < 0) return failed(where + ": bad time");
            // Keys at the same time are allowed and make a jump: sample() uses the last key that
            // is not later than the time, so the second of the two wins from that moment on.
            if (!tl.keys.empty() && key.time < tl.keys.back().time)
                return failed(where + ": keys out of order");
            if (!readValue(k, tl, key)) return failed(where + ": bad value");
            if (tl.property != SpineProperty::Attachment && !readCurve(k, tl.channels, key))
                return failed(where + ": bad curve");
            tl.keys.push_back(key);
        }
        // Runs after all the keys are in, because a handle can only be converted once the next
        // key's time and value are known.
        finishCurves(tl);
        return true;
    }

    bool readValue(const json& k, const SpineTimeline& tl, SpineKey& key) {
        auto& v = key.value;
        switch (tl.property) {
        case SpineProperty::Rotate:
            // 4.x writes "value", older exports "angle".
            return k.contains("value") ? number(k, "value", 0, v[0]) : number(k, "angle", 0, v[0]);
        case SpineProperty::Translate:
            if (!number(k, "x", 0, v[0]) || !number(k, "y", 0, v[1])) return false;
            v[0] *= m_scale;
            v[1] *= m_scale;
            return true;
        case SpineProperty::TranslateX:
        case SpineProperty::TranslateY:
            if (!number(k, "value", 0, v[0])) return false;
            v[0] *= m_scale;
            return true;
        case SpineProperty::Scale:
            // Scale keys multiply the set-up pose, so an axis left out counts as 1. Kinds that are
            // added to the set-up pose use 0 for the same purpose.
            return number(k, "x", 1, v[0]) && number(k, "y", 1, v[1]);
        case SpineProperty::ScaleX:
        case SpineProperty::ScaleY:
            return number(k, "value", 1, v[0]);
        case SpineProperty::Alpha:
            return number(k, "value", 1, v[0]);
        case SpineProperty::Shear:
            return number(k, "x", 0, v[0]) && number(k, "y", 0, v[1]);
        case SpineProperty::ShearX:
        case SpineProperty::ShearY:
            return number(k, "value", 0, v[0]);
        case SpineProperty::Rgba2:
        case SpineProperty::Rgb2: {
            // Whether there is an alpha decides both the length of the light colour's text and the
            // layout below: the dark colour starts at v[4] with alpha and at v[3] without.
            // applySlotKey unpacks the same two layouts.
            bool alpha = tl.property == SpineProperty::Rgba2;
            auto light = k.find("light");
            auto dark = k.find("dark");
            SpineColor l, d;
            if (light == k.end() || dark == k.end() || !hexColor(*light, l, alpha) ||
                !hexColor(*dark, d, false))
                return false;
            if (alpha)
                v = {l.r, l.g, l.b, l.a, d.r, d.g, d.b};
            else
                v = {l.r, l.g, l.b, d.r, d.g, d.b, 0};
            return true;
        }
        case SpineProperty::Rgba:
        case SpineProperty::Rgb: {
            auto c = k.find("color");
            SpineColor color;
            if (c == k.end() || !hexColor(*c, color, tl.property == SpineProperty::Rgba)) return false;
            v = {color.r, color.g, color.b, color.a, 0, 0, 0};
            return true;
        }
        case SpineProperty::Attachment: {
            auto n = k.find("name");
            if (n == k.end() || n->is_null()) return true;
            if (!n->is_string()) return false;
            // Looked up in the node's skin when applied; a name no skin has shows nothing.
            key.attachment = keyName(n->get<std::string>());
            return true;
        }
        case SpineProperty::IkMix:
        case SpineProperty::TransformMix:
        case SpineProperty::PathPosition:
        case SpineProperty::PathSpacing:
        case SpineProperty::PathMix:
            return readSpineConstraintKey(k, tl, *m_data, m_scale, v);
        }
        return false;
    }

    bool readCurve(const json& k, int channels, SpineKey& key) {
        auto it = k.find("curve");
        if (it == k.end() || it->is_null()) return true;
        if (it->is_string()) {
            const std::string& s = it->get_ref<const std::string&>();
            if (s == "stepped")
                key.curve = SpineCurve::Stepped;
            else if (s != "linear")
                return false;
            return true;
        }
        std::array<float, 4 * kSpineMaxChannels> raw{};
        std::size_t count = 0;
        // Tells finishCurves what the handles mean: in 4.x times and values as they stand, in
        // older files shares from 0 to 1 of the way to the next key.
        bool absolute = m_v4;
        if (it->is_number()) {
            // 3.8: "curve" is cx1, then c2, c3, c4.
            raw[0] = it->get<float>();
            if (!number(k, "c2", 0, raw[1]) || !number(k, "c3", 1, raw[2]) || !number(k, "c4", 1, raw[3]))
                return false;
            count = 4;
            absolute = false;
        } else if (it->is_array()) {
            count = it->size();
            // Four numbers make one channel's two handles, as x1, y1, x2, y2. A two-channel move
            // in 4.x thus needs 8 numbers, while an older file may give 4 that serve both
            // channels.
            std::size_t perChannel = 4 * static_cast<std::size_t>(channels);
            // Older exports give one normalised curve for every channel; 4.x one per channel.
            if (count != perChannel && (absolute || count != 4)) return false;
            for (std::size_t i = 0; i < count; ++i) {
                const json& n = (*it)[i];
                if (!n.is_number() || !std::isfinite(n.get<double>())) return false;
                raw[i] = n.get<float>();
            }
        } else {
            return false;
        }
        // A single set of four is copied to each channel, so later code finds the handles of
        // channel c at 4 * c whichever form the file used.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 4; ++i)
                key.bezier[static_cast<std::size_t>(4 * c + i)] =
                    raw[count == 4 ? static_cast<std::size_t>(i) : static_cast<std::size_t>(4 * c + i)];
        key.curve = SpineCurve::Bezier;
        key.absoluteCurve = absolute;
        return true;
    }

    void finishCurves(SpineTimeline& tl) {
        // Before 4.0 a rotation key turned the short way to the next one.
        if (!m_v4 && tl.property == SpineProperty::Rotate)
            for (std::size_t i = 1; i < tl.keys.size(); ++i) {
                // From 350 to 10 the difference is -340. Taking off -1 full turns leaves 20, so
                // the second key becomes 370 and the bone turns 20 degrees forwards. This has to
                // precede the loop below, which builds handles from the key values. Each key is
                // corrected against its already corrected neighbour, so turns can add up along the
                // timeline.
                float d = tl.keys[i].value[0] - tl.keys[i - 1].value[0];
                d -= 360.0f * std::round(d / 360.0f);
                tl.keys[i].value[0] = tl.keys[i - 1].value[0] + d;
            }
        bool scaled = tl.property == SpineProperty::Translate || tl.property == SpineProperty::TranslateX ||
                      tl.property == SpineProperty::TranslateY;
        // Brings both handle forms to the one that sample() needs: x as a share of the segment's
        // time and y as a value in the channel's own units.
        for (std::size_t i = 0; i < tl.keys.size(); ++i) {
            SpineKey& k = tl.keys[i];
            if (k.curve != SpineCurve::Bezier) continue;
            if (i + 1 == tl.keys.size()) {
                k.curve = SpineCurve::Linear;
                continue;
            }
            const SpineKey& next = tl.keys[i + 1];
            float span = next.time - k.time;
            for (std::size_t c = 0; c < static_cast<std::size_t>(tl.channels); ++c) {
                float* b = &k.bezier[4 * c];
                float v0 = k.value[c], v1 = next.value[c];
                if (k.absoluteCurve) {
                    // For a key at 1, the next at 3 and a handle at 1.5 the share is 0.25. Without
                    // a span the handles take the two ends, which avoids a division by 0.
                    b[0] = span > 0 ? (b[0] - k.time) / span : 0;
                    b[2] = span > 0 ? (b[2] - k.time) / span : 1;
                    // readValue has already scaled the key values, but absolute handles are still
                    // as written in the file. They need the same factor, or the curve would bulge
                    // at a different size than its ends.
                    float factor = scaled
                                       ? m_scale
                                       : spineConstraintCurveScale(tl, static_cast<int>(c), *m_data, m_scale);
                    b[1] *= factor;
                    b[3] *= factor;
                } else {
                    // A share of the way becomes a value: between 10 and 30 a handle of 0.25 gives
                    // 15. The share may lie outside 0 to 1, which makes the curve overshoot.
                    b[1] = v0 + b[1] * (v1 - v0);
                    b[3] = v0 + b[3] * (v1 - v0);
                }
                // Handles inside the segment keep time running forwards.
                b[0] = std::clamp(b[0], 0.0f, 1.0f);
                b[2] = std::clamp(b[2], 0.0f, 1.0f);
            }
        }
    }

    float m_scale;
    std::string& m_error;
    // Borrowed from the shared object that read() owns and returns, so it is good only while
    // read() runs.
    SpineSkeletonData* m_data = nullptr;
    // Selects the 4.x rules: curve handles hold absolute times and values, and rotation keys are
    // taken as they stand.
    bool m_v4 = false;
    // Set-up attachment names by slot index, waiting until readSkins can resolve them.
    std::vector<std::string> m_setupAttachments;
    std::vector<int> m_linked; // linked meshes, resolved once every skin is read
    // The current animation as a prefix for error messages; readAnimations sets it before the
    // timeline readers run.
    std::string m_where;
    std::string m_why;
};

// A cubic Bézier in one dimension: p0 at s = 0 and p3 at s = 1. Halfway, the four points weigh
// 1/8, 3/8, 3/8 and 1/8.
float cubic(float p0, float p1, float p2, float p3, float s) {
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

// The value of one channel at share f of a Bézier segment.
float bezierValue(const float* b, float v0, float v1, float f) {
    // Solve x(s) = f: Newton steps kept inside a shrinking bracket, halving when a step leaves
    // it. x(s) never falls, since the handles' x lie within the segment.
    float lo = 0, hi = 1, s = f;
    // The limit bounds the work even when no Newton step is usable: thirty halvings alone narrow
    // the bracket to about a billionth. The bracket always holds the solution, as each round moves
    // the end on the side where x is off.
    for (int i = 0; i < 30; ++i) {
        float x = cubic(0, b[0], b[2], 1, s) - f;
        if (std::abs(x) < 1e-7f) break;
        if (x < 0)
            lo = s;
        else
            hi = s;
        float u = 1 - s;
        float slope = 3 * u * u * b[0] + 6 * u * s * (b[2] - b[0]) + 3 * s * s * (1 - b[2]);
        // On a nearly flat stretch the division would throw the step far away, so -1 is used
        // instead. It lies outside the bracket, and the next line then halves.
        float next = slope > 1e-6f ? s - x / slope : -1;
        s = next > lo && next < hi ? next : (lo + hi) / 2;
    }
    return cubic(v0, b[1], b[3], v1, s);
}

// The timeline's values at time t; false before its first key (the set-up pose holds).
bool sample(const SpineTimeline& tl, float t, std::array<float, kSpineMaxChannels>& out, int& attachment) {
    // The test against the first key also guarantees that the search below has a key before its
    // result, so next - 1 is valid. When false is returned, the outputs keep what they held.
    if (tl.keys.empty() || t < tl.keys.front().time) return false;
    auto next = std::upper_bound(tl.keys.begin(), tl.keys.end(), t,
                                 [](float time, const SpineKey& k) { return time < k.time; });
    const SpineKey& a = *(next - 1);
    attachment = a.attachment;
    // Starts from the earlier key's values. They are the final answer after the last key and for a
    // stepped curve, and they stay untouched for attachment timelines, whose channel count is 0.
    out = a.value;
    if (next == tl.keys.end() || a.curve == SpineCurve::Stepped) return true;
    const SpineKey& b = *next;
    float span = b.time - a.time;
    float f = span > 0 ? (t - a.time) / span : 1;
    for (std::size_t c = 0; c < static_cast<std::size_t>(tl.channels); ++c) {
        out[c] = a.curve == SpineCurve::Bezier ? bezierValue(&a.bezier[4 * c], a.value[c], b.value[c], f)
                                               : a.value[c] + (b.value[c] - a.value[c]) * f;
    }
    return true;
}

} // namespace

// The reset comes first, so a constraint that the animation does not key returns to its set-up
// values and keeps nothing from the previous call. The comparison relies on the enum listing the
// constraint properties after Attachment; applyPose uses the same boundary to leave them out.
void poseSpineConstraints(const SpineSkeletonData& data, const SpineAnimationData* anim, float time,
                          SpineConstraintPoses& pose) {
    pose.setToSetupPose(data.constraintSetup);
    if (!anim) return;
    std::array<float, kSpineMaxChannels> v{};
    int attachment = -1;
    for (const SpineTimeline& tl : anim->timelines)
        if (tl.property > SpineProperty::Attachment && sample(tl, time, v, attachment))
            applySpineConstraintKey(tl, v, pose);
}

namespace {

// The first two numbers are where the x axis goes, the next two the y axis, the last two the
// shift. With 90 degrees and scales 2 and 1, the x axis becomes (0, 2) and the y axis (-1, 0).
Affine rotateScale(float degrees, float sx, float sy, float x, float y) {
    float r = degrees * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {c * sx, s * sx, -s * sy, c * sy, x, y};
}

// The bone's world transform in the engine's affine form.
Affine boneWorld(const SpineBone& b) {
    return {b.a, b.c, b.b, b.d, b.worldX, b.worldY};
}

// Depends on the enum's order: bone properties come first and ShearY is the last of them. A new
// one has to be placed before it, or applyPose would treat it as a slot property and index the
// slots with a bone number.
bool isBoneProperty(SpineProperty p) {
    return p <= SpineProperty::ShearY;
}

// Translation and shear add to the set-up pose, scale multiplies it, rotation adds.
void applyBoneKey(SpineProperty property, const std::array<float, kSpineMaxChannels>& v, SpineBone& bone) {
    // Computed from the set-up value and not from the current one, so applying a key twice changes
    // nothing more. A set-up rotation of 30 with a key of 15 gives 45, and a set-up scale of 2
    // with a key of 1.5 gives 3.
    const SpineBoneData& setup = *bone.data;
    switch (property) {
    case SpineProperty::Rotate:
        bone.rotation = setup.rotation + v[0];
        break;
    case SpineProperty::Translate:
        bone.x = setup.x + v[0];
        bone.y = setup.y + v[1];
        break;
    case SpineProperty::TranslateX:
        bone.x = setup.x + v[0];
        break;
    case SpineProperty::TranslateY:
        bone.y = setup.y + v[0];
        break;
    case SpineProperty::Scale:
        bone.scaleX = setup.scaleX * v[0];
        bone.scaleY = setup.scaleY * v[1];
        break;
    case SpineProperty::ScaleX:
        bone.scaleX = setup.scaleX * v[0];
        break;
    case SpineProperty::ScaleY:
        bone.scaleY = setup.scaleY * v[0];
        break;
    case SpineProperty::Shear:
        bone.shearX = setup.shearX + v[0];
        bone.shearY = setup.shearY + v[1];
        break;
    case SpineProperty::ShearX:
        bone.shearX = setup.shearX + v[0];
        break;
    case SpineProperty::ShearY:
        bone.shearY = setup.shearY + v[0];
        break;
    default:
        break;
    }
}

// What a slot shows at the moment. The attachment is an index into the skeleton's attachment list,
// already resolved through the skin, unlike the name index that a key stores; -1 shows nothing.
struct SlotPose {
    int attachment = -1;
    SpineColor color;
    SpineColor dark{0, 0, 0, 1};
};

void applySlotKey(SpineProperty property, const std::array<float, kSpineMaxChannels>& v, int attachment,
                  SlotPose& slot) {
    switch (property) {
    case SpineProperty::Rgba:
        slot.color = {v[0], v[1], v[2], v[3]};
        break;
    case SpineProperty::Rgb:
        // Keeps the current alpha, so a separate Alpha timeline on the same slot works together
        // with this one in either order. The two-colour kind without alpha does the same.
        slot.color = {v[0], v[1], v[2], slot.color.a};
        break;
    case SpineProperty::Alpha:
        slot.color.a = v[0];
        break;
    case SpineProperty::Rgba2:
        slot.color = {v[0], v[1], v[2], v[3]};
        slot.dark = {v[4], v[5], v[6], 1};
        break;
    case SpineProperty::Rgb2:
        slot.color = {v[0], v[1], v[2], slot.color.a};
        slot.dark = {v[3], v[4], v[5], 1};
        break;
    case SpineProperty::Attachment:
        slot.attachment = attachment;
        break;
    default:
        break;
    }
}

// The product is limited before it is multiplied, so a colour above 1 cannot wrap round in the
// byte. A tint of 200 with factors 0.5 and 0.5 gives 50.
std::uint8_t channel(std::uint8_t tint, float a, float b) {
    return static_cast<std::uint8_t>(std::lround(tint * std::clamp(a * b, 0.0f, 1.0f)));
}

} // namespace

std::shared_ptr<SpineSkeletonData> parseSpineSkeleton(std::string_view text, float scale,
                                                      std::string& error) {
    // Has to be cleared before reading, because the reader's fail() keeps a message that is
    // already there.
    error.clear();
    SkeletonReader reader(scale, error);
    auto data = reader.read(text);
    if (!data && error.empty()) error = "malformed";
    return data;
}

std::vector<std::string> spineAnimationNames(const SpineSkeletonData& data) {
    std::vector<std::string> names;
    for (const auto& a : data.animations)
        names.push_back(a.name);
    return names;
}

std::vector<std::string> spineSkinNames(const SpineSkeletonData& data) {
    std::vector<std::string> names;
    for (const auto& s : data.skins)
        names.push_back(s.name);
    return names;
}

// --- the node

struct SpineBinding {
    int region = -1; // index into the atlas regions
    // Index into the atlas pages, and into Pose::pages, which is filled in the same order. Both
    // indices stay -1 for an attachment that is not drawn or whose region the atlas lacks, and
    // drawAttachment leaves those out.
    int page = -1;
    std::vector<float> texCoords; // meshes: page pixels per vertex
};

namespace {

// Parsed files for one (json, atlas, scale). Nothing in it belongs to an engine except the
// anchor, which only watches: it is the first page's texture in the engine that parsed the
// files, so an entry of an engine that has gone (or cleared its textures) is not reused.
struct SpineCacheEntry {
    std::string json;
    std::string atlasFile;
    float scale = 1;
    std::shared_ptr<const SpineSkeletonData> data;
    std::shared_ptr<const SpineAtlas> atlas;
    std::shared_ptr<const std::vector<SpineBinding>> bindings;
    std::weak_ptr<const Texture> anchor;
};

std::vector<SpineCacheEntry>& spineCache() {
    static std::vector<SpineCacheEntry> cache;
    return cache;
}

// Page names are relative to the atlas file: "hero/a.atlas" with the page "a.png" gives
// "hero/a.png". An atlas without a directory leaves the page name as it is.
std::string pagePath(const std::string& atlasFile, const std::string& page) {
    std::string dir = std::filesystem::path(atlasFile).parent_path().string();
    return dir.empty() ? page : dir + "/" + page;
}

// One line per file and engine: the engine's log remembers what was said.
void logBadFile(const std::string& file, const std::string& why) {
    std::string head = "bad spine file \"" + file + "\"";
    if (eng::log().contains(head)) return;
    logLine("spine", "%s: %s", head.c_str(), why.c_str());
}

// Returns a copy of the cache entry, whose large parts are shared pointers. A missing or malformed
// file is reported and gives no value. Missing regions and unsupported features are only logged,
// and the rest of the skeleton loads.
std::optional<SpineCacheEntry> loadSpine(const std::string& jsonFile, const std::string& atlasFile,
                                         float scale) {
    auto& cache = spineCache();
    // Drops the entries whose first texture is gone before the search starts, which also frees
    // their parsed data.
    std::erase_if(cache, [](const SpineCacheEntry& e) { return e.anchor.expired(); });
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->json != jsonFile || it->atlasFile != atlasFile || it->scale != scale) continue;
        // The entry is good only if the running engine has the very same texture under this path.
        // With a different one the entry is erased and the files are read again; the loop must end
        // there, since erasing invalidates the iterator. A parsed atlas has at least one page, so
        // front() is valid.
        if (it->anchor.lock() == textures().get(pagePath(atlasFile, it->atlas->pages.front()))) return *it;
        cache.erase(it);
        break;
    }

    FileSystem& fs = files();
    auto jsonText = fs.readText(jsonFile);
    if (!jsonText) {
        fs.reportMissing("spine", jsonFile);
        return std::nullopt;
    }
    auto atlasText = fs.readText(atlasFile);
    if (!atlasText) {
        fs.reportMissing("spine", atlasFile);
        return std::nullopt;
    }
    auto atlas = std::make_shared<SpineAtlas>();
    std::string error;
    if (!parseSpineAtlas(*atlasText, *atlas, error)) {
        logBadFile(atlasFile, error);
        return std::nullopt;
    }
    auto data = parseSpineSkeleton(*jsonText, scale, error);
    if (!data) {
        logBadFile(jsonFile, error);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < atlas->pages.size(); ++i)
        TextureCache::checkStatedSize(atlasFile, *textures().get(pagePath(atlasFile, atlas->pages[i])),
                                      atlas->pageSizes[i]);
    if (!data->unsupported.empty()) {
        std::string list;
        for (const std::string& feature : data->unsupported) {
            list += (list.empty() ? "" : ", ") + feature;
            fs.reportUnsupported(feature, jsonFile);
        }
        logLine("spine", "\"%s\": unsupported: %s", jsonFile.c_str(), list.c_str());
    }
    // One binding per attachment, under the same index, so drawing needs no lookup by name. An
    // attachment without a region keeps its -1 defaults and is simply not drawn.
    auto bindings = std::make_shared<std::vector<SpineBinding>>(data->attachments.size());
    for (std::size_t i = 0; i < data->attachments.size(); ++i) {
        const SpineAttachmentData& att = data->attachments[i];
        if (!att.drawable) continue;
        const SpineAtlasRegion* region = atlas->find(att.region);
        if (!region) {
            logLine("spine", "\"%s\": no region \"%s\" in \"%s\"", jsonFile.c_str(), att.region.c_str(),
                    atlasFile.c_str());
            continue;
        }
        SpineBinding& b = (*bindings)[i];
        // find() returns a pointer into the regions vector, so the difference from its start is
        // the index.
        b.region = static_cast<int>(region - atlas->regions.data());
        auto page = std::find(atlas->pages.begin(), atlas->pages.end(), region->page);
        b.page = static_cast<int>(page - atlas->pages.begin());
        // A mesh's texture coordinates depend only on the file and the atlas, so they are turned
        // into page pixels once here and shared by all nodes. Regions have no such list; their
        // area comes from the bounds when they are drawn.
        if (att.type == SpineAttachmentType::Mesh) spineUvToPage(*region, att.uvs, b.texCoords);
    }
    SpineCacheEntry entry;
    entry.json = jsonFile;
    entry.atlasFile = atlasFile;
    entry.scale = scale;
    entry.data = std::move(data);
    entry.atlas = std::move(atlas);
    entry.bindings = std::move(bindings);
    entry.anchor = textures().get(pagePath(atlasFile, entry.atlas->pages.front()));
    cache.push_back(entry);
    return entry;
}

} // namespace

// The part of a skeleton that changes from node to node, while the parsed data stays shared. The
// per-slot lists have one element per slot and share the slot's index. `drawOrder` holds the same
// number of entries, but its position is the drawing position and its value the slot.
struct SkeletonAnimation::Pose {
    SpineSkeletonPose skeleton;
    std::vector<SlotPose> slots;
    std::vector<int> drawOrder;             // slot indices, back to front
    std::vector<std::vector<float>> deform; // per slot, offsets of the attachment deformOf names
    std::vector<int> deformOf;              // per slot, -1: none
    // Scratch for drawing, kept so that a frame does not allocate.
    std::vector<float> positions, uvs, texCoords;
    SpineClipper clipper;
    // Points into the skins of the node's m_data and is valid as long as that data is held, as is
    // `animation` below.
    const SpineSkinData* skin = nullptr; // null: the default skin only
    std::vector<int> setupAttachments;   // per slot, through the skin

    // The attachment a slot shows under a key name: the skin's, else the default skin's.
    int resolve(const SpineSkeletonData& data, std::size_t slot, const std::string& name) const {
        // With no skin chosen the first pointer is null and only the default skin is searched.
        // With one chosen, the default skin fills the gaps: a skin that replaces just the head
        // still shows the default body.
        for (const SpineSkinData* s : {skin, &data.skins.front()}) {
            if (!s) continue;
            auto it = s->attachments[slot].find(name);
            if (it != s->attachments[slot].end()) return it->second;
        }
        return -1;
    }
    // Repeats everything that depends on the skin. The set-up attachments are looked up again,
    // since the same name may mean another picture now, and the update cache is rebuilt because a
    // skin can bring its own bones and constraints.
    void chooseSkin(const SpineSkeletonData& data, const SpineSkinData* chosen) {
        skin = chosen;
        skeleton.buildUpdateCache(chosen);
        setupAttachments.assign(data.slots.size(), -1);
        for (std::size_t i = 0; i < data.slots.size(); ++i)
            if (!data.slots[i].attachmentName.empty())
                setupAttachments[i] = resolve(data, i, data.slots[i].attachmentName);
    }
    std::shared_ptr<const std::vector<SpineBinding>> bindings;
    std::vector<TexturePtr> pages; // fetched per node from the running engine
    // Null when no animation is set; applyPose then leaves the set-up pose.
    const SpineAnimationData* animation = nullptr;
};

std::shared_ptr<SkeletonAnimation>
SkeletonAnimation::createWithJsonFile(const std::string& jsonFile, const std::string& atlas, float scale) {
    auto node = std::make_shared<SkeletonAnimation>();
    node->m_jsonFile = jsonFile;
    auto entry = loadSpine(jsonFile, atlas, scale);
    // After a failed load the node still exists but has no data and no pose. Its methods test for
    // that, so it draws nothing and reports a duration of 0.
    if (!entry) return node;
    node->m_data = entry->data;
    node->m_atlas = entry->atlas;
    auto pose = std::make_shared<Pose>();
    pose->bindings = entry->bindings;
    for (const auto& page : entry->atlas->pages)
        pose->pages.push_back(textures().get(pagePath(atlas, page)));
    pose->skeleton.reset(*entry->data);
    pose->slots.resize(entry->data->slots.size());
    pose->chooseSkin(*entry->data, nullptr);
    pose->deform.resize(entry->data->slots.size());
    pose->deformOf.assign(entry->data->slots.size(), -1);
    pose->drawOrder.resize(entry->data->slots.size());
    std::iota(pose->drawOrder.begin(), pose->drawOrder.end(), 0);
    node->m_pose = std::move(pose);
    node->m_poseStale = true;
    return node;
}

void SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    if (track != 0) {
        logLine("spine", "\"%s\": track %d is not supported, only track 0", m_jsonFile.c_str(), track);
        return;
    }
    const SpineAnimationData* anim = m_data ? m_data->findAnimation(name) : nullptr;
    // A name that the loaded skeleton lacks is logged and leaves the running animation as it was.
    if (m_data && !anim) {
        logLine("spine", "\"%s\": no animation \"%s\"", m_jsonFile.c_str(), name.c_str());
        return;
    }
    // An empty node keeps the request with no duration, so a one-shot is complete at once.
    m_animation = name;
    m_loop = loop;
    // The first flag lets the next update include event keys at time 0. The second tells a
    // fireEvents loop in progress to stop; comparing animation pointers would not notice that the
    // same animation was started again.
    m_eventsFresh = true;
    m_eventsRestarted = true;
    m_elapsed = 0;
    m_time = 0;
    if (m_pose) m_pose->animation = anim;
    m_poseStale = true;
}

bool SkeletonAnimation::setSkin(const std::string& name) {
    int skin = m_data ? m_data->findSkin(name) : -1;
    if (skin < 0) {
        logLine("spine", "\"%s\": no skin \"%s\"", m_jsonFile.c_str(), name.c_str());
        return false;
    }
    m_skin = name;
    // m_data and m_pose are set together in createWithJsonFile, so a skin that was found implies a
    // pose. Index 0 is passed as null, because resolve() falls back to the default skin anyway and
    // would otherwise search it twice. The time is kept.
    m_pose->chooseSkin(*m_data, skin == 0 ? nullptr : &m_data->skins[static_cast<std::size_t>(skin)]);
    m_poseStale = true;
    return true;
}

std::vector<std::string> SkeletonAnimation::skinNames() const {
    return m_data ? spineSkinNames(*m_data) : std::vector<std::string>{};
}

std::vector<std::string> SkeletonAnimation::animationNames() const {
    return m_data ? spineAnimationNames(*m_data) : std::vector<std::string>{};
}

float SkeletonAnimation::animationDuration() const {
    return m_pose && m_pose->animation ? m_pose->animation->duration : 0.0f;
}

// A looping animation is never complete, nor is a node on which no animation was set. A one-shot
// with duration 0 is complete straight away.
bool SkeletonAnimation::isComplete() const {
    return !m_animation.empty() && !m_loop && m_elapsed >= animationDuration() - kTimeEpsilon;
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    // Idempotent; a node removed and added again was unscheduled by its cleanup.
    scheduleUpdate();
}

// Event keys in (from, to] of the current animation, in time order. A callback may change
// the animation; the rest of the keys are then dropped.
void SkeletonAnimation::fireEvents(double from, double to) {
    const SpineAnimationData* anim = m_pose ? m_pose->animation : nullptr;
    if (!anim || !m_onEvent) return;
    for (std::size_t i = 0; i < anim->events.size(); ++i) {
        const SpineEventKey& k = anim->events[i];
        // Open at the start and closed at the end, so calls that share a bound do not fire a key
        // twice: after (0.1, 0.2] and (0.2, 0.3] a key at 0.2 has fired once. A start of -1 lets
        // in a key at time 0.
        if (k.time <= from || k.time > to) continue;
        const std::string& name = m_data->events[static_cast<std::size_t>(k.event)].name;
        EventCallback keep = m_onEvent; // the callback may replace itself
        keep(name, k.intValue, k.floatValue, k.stringValue);
        // The callback may have chosen another animation or restarted this one. The remaining keys
        // belong to the old run and must not fire.
        if (m_pose->animation != anim || m_eventsRestarted) return;
    }
}

void SkeletonAnimation::update(float dt) {
    if (m_animation.empty()) return;
    double duration = animationDuration();
    // On the first update after setAnimation the range starts at -1 and not at 0, since the range
    // leaves out its start and a key at 0 would be missed.
    const double from = m_eventsFresh ? -1.0 : m_elapsed;
    const double step = static_cast<double>(dt) * m_timeScale;
    m_eventsFresh = false;
    m_elapsed += step;
    // Without a duration there is nothing to move through, and the division in the looping branch
    // would be by 0.
    if (duration <= 0) {
        m_elapsed = 0;
    } else if (m_loop) {
        // Takes off whole rounds: with a duration of 1, an elapsed time of 2.25 becomes 0.25. The
        // margin also counts 0.9999999 as a finished round, which leaves a tiny negative number
        // that the next line raises to 0.
        m_elapsed -= std::floor((m_elapsed + kTimeEpsilon) / duration) * duration;
        m_elapsed = std::max(m_elapsed, 0.0);
    } else {
        // Snaps to the end when the sum falls just short of it, so the last keys are reached
        // exactly.
        if (m_elapsed >= duration - kTimeEpsilon) m_elapsed = duration;
        m_elapsed = std::clamp(m_elapsed, 0.0, duration);
    }
    m_time = static_cast<float>(m_elapsed);
    m_poseStale = true;
    if (!m_onEvent || !m_pose || !m_pose->animation || m_pose->animation->events.empty()) return;
    // Keys passed since the last step, across the loop's end if it wrapped.
    m_eventsRestarted = false;
    // Remembered so that a change made by a callback in the first of the two calls below can be
    // noticed before the second.
    const SpineAnimationData* anim = m_pose->animation;
    // On a fresh start `from` is only the marker -1, so the end of the range is the step itself.
    double to = from < 0 ? step : from + step;
    // When the loop wraps, the range splits in two. With a duration of 1, a start at 0.9 and a
    // step of 0.2, the keys in (0.9, 1] fire first and then those from 0 up to 0.1, the wrapped
    // time.
    if (m_loop && duration > 0 && to >= duration - kTimeEpsilon) {
        fireEvents(from, duration);
        if (m_pose->animation != anim || m_eventsRestarted) return;
        fireEvents(-1.0, m_elapsed);
    } else {
        fireEvents(from, std::min(to, duration));
    }
}

// The deform of the slot's attachment at the node's time; the set-up shape before the first key.
void SkeletonAnimation::applyDeform(const SpineDeformTimeline& tl, const SpineSkeletonData& data,
                                    Pose& pose) const {
    const auto slot = static_cast<std::size_t>(tl.slot);
    const int shown = pose.slots[slot].attachment;
    // The source is compared and not the index, so a linked mesh that inherits its deform takes
    // the parent's keys. Keys of an attachment the slot does not show right now are skipped, as
    // their offsets belong to other vertices.
    if (shown < 0 || data.attachments[static_cast<std::size_t>(shown)].deformSource != tl.attachment) return;
    if (tl.keys.empty() || m_time < tl.keys.front().time) return;
    auto next = std::upper_bound(tl.keys.begin(), tl.keys.end(), m_time,
                                 [](float time, const SpineDeformKey& k) { return time < k.time; });
    const SpineDeformKey& a = *(next - 1);
    std::vector<float>& out = pose.deform[slot];
    // Notes whose offsets the buffer holds. drawAttachment compares it with the attachment it
    // draws, so an old buffer, which is not cleared, has no effect.
    pose.deformOf[slot] = tl.attachment;
    if (next == tl.keys.end() || a.curve == SpineCurve::Stepped) {
        out = a.offsets;
        return;
    }
    const SpineDeformKey& b = *next;
    float span = b.time - a.time;
    float f = span > 0 ? (m_time - a.time) / span : 1;
    // The curve runs from 0 to 1 here: it turns the share of time into the share of the blend,
    // which then applies to each offset alike.
    if (a.curve == SpineCurve::Bezier) f = bezierValue(a.bezier.data(), 0, 1, f);
    std::size_t n = std::max(a.offsets.size(), b.offsets.size());
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // An empty list stands for the set-up shape. Blending from such a key to an offset of 8
        // gives 4 halfway. If both lists are filled they have the same length, the attachment's.
        float from = a.offsets.empty() ? 0 : a.offsets[i], to = b.offsets.empty() ? 0 : b.offsets[i];
        out[i] = from + (to - from) * f;
    }
}

void SkeletonAnimation::applyPose() {
    m_poseStale = false;
    if (!m_data || !m_pose) return;
    Pose& pose = *m_pose;
    const SpineSkeletonData& data = *m_data;
    // Timelines write only what they key, so bones and slots go back to the set-up pose first.
    // Otherwise values of an earlier time or of the previous animation would remain where the
    // current one has no key.
    pose.skeleton.setBonesToSetupPose();
    for (std::size_t i = 0; i < data.slots.size(); ++i)
        pose.slots[i] = {pose.setupAttachments[i], data.slots[i].color, data.slots[i].dark};

    if (pose.animation) {
        std::array<float, kSpineMaxChannels> v{};
        int attachment = -1;
        for (const SpineTimeline& tl : pose.animation->timelines) {
            if (tl.property > SpineProperty::Attachment) continue; // constraints: below
            if (!sample(tl, m_time, v, attachment)) continue;
            auto target = static_cast<std::size_t>(tl.target);
            if (isBoneProperty(tl.property)) {
                applyBoneKey(tl.property, v, pose.skeleton.bones[target]);
            } else {
                // The sampled number is an index into keyNames. It is turned into an attachment
                // through this node's skin, which gives -1 if no skin has the name. A key that is
                // already negative passes unchanged and hides the slot.
                if (tl.property == SpineProperty::Attachment && attachment >= 0)
                    attachment =
                        pose.resolve(data, target, data.keyNames[static_cast<std::size_t>(attachment)]);
                applySlotKey(tl.property, v, attachment, pose.slots[target]);
            }
        }
    }
    // The set-up order is simply the slot order. It stays in force before the first draw order key
    // and after a key with an empty order.
    std::iota(pose.drawOrder.begin(), pose.drawOrder.end(), 0);
    std::fill(pose.deformOf.begin(), pose.deformOf.end(), -1);
    if (pose.animation) {
        const auto& order = pose.animation->drawOrder;
        auto key = std::upper_bound(order.begin(), order.end(), m_time,
                                    [](float time, const SpineDrawOrderKey& k) { return time < k.time; });
        if (key != order.begin() && !(key - 1)->order.empty()) pose.drawOrder = (key - 1)->order;
        // Comes after the slot timelines, because applyDeform checks which attachment each slot
        // shows at this time.
        for (const SpineDeformTimeline& tl : pose.animation->deforms)
            applyDeform(tl, data, pose);
    }

    poseSpineConstraints(data, pose.animation, m_time, pose.skeleton.constraintPose);
    // Path constraints follow the path their slot shows now.
    auto& shown = pose.skeleton.constraintPose.slotAttachments;
    shown.resize(pose.slots.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = pose.slots[i].attachment;
    // Last, so that it works from the bone values, the constraint values and the shown attachments
    // set above.
    pose.skeleton.updateWorldTransform();
}

void SkeletonAnimation::draw(Renderer& renderer, const Affine& toWorld, float opacity) {
    if (!m_data || !m_pose || !m_atlas) return;
    // Posing waits until it is needed: several updates between two draws cost one pose, and a node
    // that is not drawn costs none.
    if (m_poseStale) applyPose();
    Pose& pose = *m_pose;
    const SpineSkeletonData& data = *m_data;
    // Mirrors the skeleton about its origin.
    Affine base = flipX() ? toWorld * Affine{-1, 0, 0, 1, 0, 0} : toWorld;
    Color tint = color();
    SpineClipper& clipper = pose.clipper;
    int clipEnd = -1;
    for (int s : pose.drawOrder) {
        const auto si = static_cast<std::size_t>(s);
        const SlotPose& slot = pose.slots[si];
        const SpineSlotData& slotData = data.slots[si];
        // A slot on a bone the skin leaves out does not show.
        if (slot.attachment >= 0 && pose.skeleton.bones[static_cast<std::size_t>(slotData.bone)].active) {
            const auto index = static_cast<std::size_t>(slot.attachment);
            const SpineAttachmentData& att = data.attachments[index];
            // A clipping attachment met while another clip is active does not start a second one.
            // Its outline is placed by the bone like any other vertices and is not drawn.
            if (att.type == SpineAttachmentType::Clipping && !clipper.active()) {
                spineWorldVertices(att, pose.skeleton, slotData.bone, nullptr, base, pose.positions);
                clipper.begin(pose.positions);
                clipEnd = att.endSlot;
            } else if (att.drawable) {
                drawAttachment(renderer, base, opacity, tint, s, att, (*pose.bindings)[index]);
            }
        }
        // Tested after the slot was drawn, so the end slot is itself still clipped, and outside
        // the visibility test, so the clip ends there even when that slot shows nothing.
        if (clipper.active() && s == clipEnd) clipper.end();
    }
    // Ends a clip whose end slot was not met after it began, or that has none. The clipper is kept
    // in the pose, so it would otherwise still be active at the next draw.
    clipper.end();
}

void SkeletonAnimation::drawAttachment(Renderer& renderer, const Affine& base, float opacity, Color tint,
                                       int s, const SpineAttachmentData& att, const SpineBinding& bind) {
    if (bind.region < 0 || bind.page < 0) return;
    Pose& pose = *m_pose;
    const SpineSkeletonData& data = *m_data;
    const auto si = static_cast<std::size_t>(s);
    const SlotPose& slot = pose.slots[si];
    const SpineAtlasRegion& region = m_atlas->regions[static_cast<std::size_t>(bind.region)];
    const TexturePtr& texture = pose.pages[static_cast<std::size_t>(bind.page)];
    // Node, slot and attachment opacity multiply: 0.5, 0.5 and 1 give 0.25. At 0 or below the
    // attachment is left out before any vertex is computed; the same goes for a placeholder
    // texture and an empty region.
    float alpha = opacity * slot.color.a * att.color.a;
    Size packed = region.bounds.size;
    if (!texture || texture->isPlaceholder() || alpha <= 0 || packed.width <= 0 || packed.height <= 0) return;
    Color color{channel(tint.r, slot.color.r, att.color.r), channel(tint.g, slot.color.g, att.color.g),
                channel(tint.b, slot.color.b, att.color.b)};
    const SpineBone& bone = pose.skeleton.bones[static_cast<std::size_t>(data.slots[si].bone)];

    TrianglesDraw t;
    t.texture = texture.get();
    t.opacity = std::min(alpha, 1.0f);
    t.color = color;
    t.twoColor = data.slots[si].hasDark;
    auto dark = [](float v) {
        return static_cast<std::uint8_t>(std::lround(255 * std::clamp(v, 0.0f, 1.0f)));
    };
    t.darkColor = {dark(slot.dark.r), dark(slot.dark.g), dark(slot.dark.b)};

    if (att.type == SpineAttachmentType::Mesh) {
        // Only offsets computed in this pose for this attachment's own source are used. applyPose
        // sets deformOf back to -1, so without a key in force the mesh has its set-up shape.
        const bool deformed = pose.deformOf[si] == att.deformSource;
        spineWorldVertices(att, pose.skeleton, data.slots[si].bone, deformed ? &pose.deform[si] : nullptr,
                           base, pose.positions);
        // The clipper returns new triangles with matching texture coordinates. If the mesh lies
        // wholly outside the clip, no indices are left and nothing is drawn.
        if (pose.clipper.active()) {
            pose.clipper.clip(pose.positions, bind.texCoords, att.triangles);
            t.positions = pose.clipper.positions;
            t.texCoords = pose.clipper.texCoords;
            t.indices = pose.clipper.indices;
        } else {
            t.positions = pose.positions;
            t.texCoords = bind.texCoords;
            t.indices = att.triangles;
        }
        if (!t.indices.empty()) renderer.drawTriangles(t);
        return;
    }

    // An original size of 0 would make the divisions below fail, so the packed size takes its
    // place; that one was tested above.
    Size orig = region.original.width > 0 && region.original.height > 0 ? region.original : packed;
    // The attachment's own size was scaled when it was read, but the atlas size is still in page
    // pixels and takes the scale here: 100 pixels at a scale of 0.5 are 50 wide.
    float w = att.width >= 0 ? att.width : orig.width * data.scale;
    float h = att.height >= 0 ? att.height : orig.height * data.scale;
    // Region pixels (y up, trimmed box) -> the attachment's box, centred on its origin.
    float kx = w / orig.width, ky = h / orig.height;
    // The offset puts the trimmed box where it lay in the full picture. With an original width of
    // 100, an attachment width of 50 and an offset of 10, kx is 0.5 and the box starts at 10 * 0.5
    // - 25 = -20.
    Affine pixels{kx, 0, 0, ky, region.offset.x * kx - w / 2, region.offset.y * ky - h / 2};
    Affine placed = rotateScale(att.rotation, att.scaleX, att.scaleY, att.x, att.y);
    // Read from right to left: region pixels to the attachment's box, the attachment's own
    // placement, the bone, then the node. Any other order would, for instance, turn the picture
    // about the wrong point.
    Affine m = base * boneWorld(bone) * placed * pixels;

    if (pose.clipper.active()) {
        // Clipped, a region is two triangles over its trimmed box.
        const Vec2 corners[4] = {
            {0, 0}, {packed.width, 0}, {packed.width, packed.height}, {0, packed.height}};
        pose.positions.clear();
        pose.uvs.clear();
        // The corners are given over the original picture, trimmed border included, because that
        // is the form in which mesh coordinates reach spineUvToPage. A quarter-turned region is
        // thereby handled in the same place for both.
        for (Vec2 c : corners) {
            Vec2 p = m.apply(c);
            pose.positions.insert(pose.positions.end(), {p.x, p.y});
            // The corner as 0..1 over the original picture, y down.
            pose.uvs.insert(pose.uvs.end(), {(region.offset.x + c.x) / orig.width,
                                             1 - (region.offset.y + c.y) / orig.height});
        }
        spineUvToPage(region, pose.uvs, pose.texCoords);
        // The two triangles share the diagonal from corner 0 to corner 2. The list is the same for
        // every region, so it is built once.
        static const std::vector<unsigned> kQuad{0, 1, 2, 0, 2, 3};
        pose.clipper.clip(pose.positions, pose.texCoords, kQuad);
        t.positions = pose.clipper.positions;
        t.texCoords = pose.clipper.texCoords;
        t.indices = pose.clipper.indices;
        if (!t.indices.empty()) renderer.drawTriangles(t);
        return;
    }

    // The half turn maps the corner (0, 0) to (packed.width, packed.height) and back, so the box
    // stays where it is and only the picture in it turns. The clipped path above returns before
    // this, as its texture coordinates already account for the rotation.
    if (region.rotated) {
        // Spine packs rotated regions a quarter turn counter-clockwise, the renderer reads
        // them a quarter turn clockwise: the half turn between them goes into the box.
        m = m * Affine{-1, 0, 0, -1, packed.width, packed.height};
    }
    QuadDraw q;
    q.texture = texture.get();
    q.source = region.bounds;
    q.sourceRotated = region.rotated;
    q.toWorld = m;
    q.size = packed;
    q.opacity = t.opacity;
    q.color = color;
    renderer.drawQuad(q);
}

void SkeletonAnimation::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["animation"] = m_animation;
    out["loop"] = m_loop;
    out["time"] = m_time;
}

} // namespace eng
