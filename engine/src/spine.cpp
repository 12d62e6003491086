#include "engine/spine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/number_text.h"
#include "engine/renderer.h"
#include "engine/texture.h"

namespace eng {

using nlohmann::json;

// --- parsed skeleton

struct SpineColor {
    float r = 1, g = 1, b = 1, a = 1;
};

struct SpineBoneData {
    std::string name;
    int parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SpineAttachmentData {
    std::string name;
    std::string region;    // the atlas region: path, else name, else the skin key
    bool drawable = false; // only region attachments draw
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = -1, height = -1; // negative: the region's original size times the load scale
    SpineColor color;
};

struct SpineSlotData {
    std::string name;
    int bone = -1;
    SpineColor color;
    int attachment = -1;                    // set-up attachment, index into the attachments
    std::map<std::string, int> attachments; // the default skin's, by skin key
};

enum class SpineProperty {
    Rotate,
    Translate,
    TranslateX,
    TranslateY,
    Scale,
    ScaleX,
    ScaleY,
    Rgba,
    Rgb,
    Alpha,
    Attachment
};

enum class SpineCurve { Linear, Stepped, Bezier };

struct SpineKey {
    float time = 0;
    std::array<float, 4> value{};
    int attachment = -1;
    SpineCurve curve = SpineCurve::Linear;
    bool absoluteCurve = false; // 4.x exports give control points in seconds and values
    // Per channel (x1, y1, x2, y2): once loaded, x as a share of the segment, y as a value.
    std::array<float, 16> bezier{};
};

struct SpineTimeline {
    SpineProperty property = SpineProperty::Rotate;
    int target = -1; // bone or slot
    int channels = 1;
    std::vector<SpineKey> keys;
};

struct SpineAnimationData {
    std::string name;
    float duration = 0;
    std::vector<SpineTimeline> timelines;
};

struct SpineSkeletonData {
    float scale = 1;
    std::vector<SpineBoneData> bones;
    std::vector<SpineSlotData> slots;
    std::vector<SpineAttachmentData> attachments;
    std::vector<SpineAnimationData> animations;

    int findBone(const std::string& name) const {
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name) return static_cast<int>(i);
        return -1;
    }
    int findSlot(const std::string& name) const {
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].name == name) return static_cast<int>(i);
        return -1;
    }
    const SpineAnimationData* findAnimation(const std::string& name) const {
        for (const auto& a : animations)
            if (a.name == name) return &a;
        return nullptr;
    }
};

namespace {

constexpr double kTimeEpsilon = 1e-6;
constexpr float kPi = 3.14159265358979f;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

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

bool parseFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    if (s.front() == '+') s.remove_prefix(1);
    const char* end = s.data() + s.size();
    auto [p, ec] = floatFromChars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Exactly count comma-separated numbers.
bool parseNumbers(std::string_view s, float* out, std::size_t count) {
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

bool parseSpineAtlas(std::string_view text, SpineAtlas& out, std::string& error) {
    out = {};
    error.clear();
    auto fail = [&](int line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        out = {};
        return false;
    };
    bool inPage = false;
    Size pageSize;
    std::optional<PendingRegion> pending;
    auto finish = [&]() -> bool {
        if (!pending) return true;
        PendingRegion p = std::move(*pending);
        pending.reset();
        SpineAtlasRegion& r = p.region;
        if (!p.hasPosition || !p.hasSize) return fail(p.line, "region \"" + r.name + "\" has no bounds");
        if (!p.hasOriginal) r.original = r.bounds.size;
        // A rotated region covers height x width of the page.
        float w = r.rotated ? r.bounds.size.height : r.bounds.size.width;
        float h = r.rotated ? r.bounds.size.width : r.bounds.size.height;
        if (r.bounds.origin.x < 0 || r.bounds.origin.y < 0 ||
            (pageSize.width > 0 && r.bounds.origin.x + w > pageSize.width) ||
            (pageSize.height > 0 && r.bounds.origin.y + h > pageSize.height))
            return fail(p.line, "region \"" + r.name + "\" lies outside its page");
        out.regions.push_back(std::move(r));
        return true;
    };

    int lineNo = 0;
    std::size_t pos = 0;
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
        if (colon == std::string_view::npos) {
            if (!finish()) return false;
            if (!inPage) {
                out.pages.emplace_back(line);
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
        if (!pending) {
            if (key == "size") {
                if (!parseNumbers(value, n, 2) || n[0] < 0 || n[1] < 0) return bad();
                pageSize = {n[0], n[1]};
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
        if (!readBones(doc) || !readSlots(doc) || !readSkins(doc) || !readAnimations(doc)) return nullptr;
        return data;
    }

private:
    std::nullptr_t fail(const std::string& why) {
        if (m_error.empty()) m_error = why;
        return nullptr;
    }
    bool failed(const std::string& why) {
        fail(why);
        return false;
    }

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
                std::from_chars(s.data(), s.data() + s.size(), major);
                m_v4 = major >= 4;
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
                float fallback = *field;
                if (!number(b, key, fallback, *field)) return failed(where + ": bad " + key);
            }
            bone.length *= m_scale;
            bone.x *= m_scale;
            bone.y *= m_scale;
            m_data->bones.push_back(std::move(bone));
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
            auto att = s.find("attachment");
            if (att != s.end() && !att->is_null()) {
                if (!att->is_string()) return failed(where + ": bad attachment");
                m_setupAttachments.push_back(att->get<std::string>());
            } else {
                m_setupAttachments.emplace_back();
            }
            m_data->slots.push_back(std::move(slot));
        }
        return true;
    }

    const json* defaultSkin(const json& doc) {
        auto it = doc.find("skins");
        if (it == doc.end()) return nullptr;
        if (it->is_object()) {
            auto d = it->find("default");
            return d == it->end() ? nullptr : &*d;
        }
        if (it->is_array())
            for (const json& skin : *it) {
                if (!skin.is_object()) continue;
                auto name = skin.find("name");
                if (name == skin.end() || !name->is_string() || *name != "default") continue;
                auto a = skin.find("attachments");
                return a == skin.end() ? nullptr : &*a;
            }
        return nullptr;
    }

    bool readSkins(const json& doc) {
        auto it = doc.find("skins");
        if (it != doc.end() && !it->is_null() && !it->is_object() && !it->is_array())
            return failed("skins is neither an object nor a list");
        const json* skin = defaultSkin(doc);
        if (skin && !skin->is_null()) {
            if (!skin->is_object()) return failed("the default skin is not an object");
            for (const auto& [slotName, entries] : skin->items()) {
                int slot = m_data->findSlot(slotName);
                if (slot < 0) return failed("skin: unknown slot " + quoted(slotName));
                if (!entries.is_object())
                    return failed("skin: slot " + quoted(slotName) + " is not an object");
                for (const auto& [key, a] : entries.items()) {
                    SpineAttachmentData att;
                    if (!readAttachment(key, a, att))
                        return failed("attachment " + quoted(slotName + "/" + key) + ": " + m_why);
                    m_data->slots[static_cast<std::size_t>(slot)].attachments[key] =
                        static_cast<int>(m_data->attachments.size());
                    m_data->attachments.push_back(std::move(att));
                }
            }
        }
        for (std::size_t i = 0; i < m_data->slots.size(); ++i)
            m_data->slots[i].attachment = attachmentIndex(static_cast<int>(i), m_setupAttachments[i]);
        return true;
    }

    bool readAttachment(const std::string& key, const json& a, SpineAttachmentData& att) {
        if (!a.is_object()) return why("not an object");
        auto field = [&](const char* k) -> std::optional<std::string> {
            auto it = a.find(k);
            if (it == a.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        att.name = field("name").value_or(key);
        att.region = field("path").value_or(att.name);
        std::string type = field("type").value_or("region");
        att.drawable = type == "region";
        if (!att.drawable) return true; // meshes, bounding boxes, ...: kept so that slots can name them
        const std::pair<const char*, float*> fields[] = {
            {"x", &att.x},           {"y", &att.y},           {"rotation", &att.rotation},
            {"scaleX", &att.scaleX}, {"scaleY", &att.scaleY}, {"width", &att.width},
            {"height", &att.height}};
        for (const auto& [k, f] : fields) {
            float fallback = *f;
            if (!number(a, k, fallback, *f)) return why(std::string("bad ") + k);
        }
        if (!optionalColor(a, att.color)) return why("bad color");
        att.x *= m_scale;
        att.y *= m_scale;
        if (att.width >= 0) att.width *= m_scale;
        if (att.height >= 0) att.height *= m_scale;
        return true;
    }

    bool why(const std::string& reason) {
        m_why = reason;
        return false;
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
            if (!readBoneTimelines(body, anim) || !readSlotTimelines(body, anim)) return false;
            for (const auto& tl : anim.timelines)
                if (!tl.keys.empty()) anim.duration = std::max(anim.duration, tl.keys.back().time);
            m_data->animations.push_back(std::move(anim));
        }
        return true;
    }

    bool readBoneTimelines(const json& body, SpineAnimationData& anim) {
        auto it = body.find("bones");
        if (it == body.end() || it->is_null()) return true;
        if (!it->is_object()) return failed(m_where + ": bones is not an object");
        static const std::map<std::string, std::pair<SpineProperty, int>> kinds = {
            {"rotate", {SpineProperty::Rotate, 1}},         {"translate", {SpineProperty::Translate, 2}},
            {"translatex", {SpineProperty::TranslateX, 1}}, {"translatey", {SpineProperty::TranslateY, 1}},
            {"scale", {SpineProperty::Scale, 2}},           {"scalex", {SpineProperty::ScaleX, 1}},
            {"scaley", {SpineProperty::ScaleY, 1}}};
        for (const auto& [boneName, timelines] : it->items()) {
            int bone = m_data->findBone(boneName);
            if (bone < 0) return failed(m_where + ": unknown bone " + quoted(boneName));
            if (!timelines.is_object())
                return failed(m_where + ": bone " + quoted(boneName) + " is not an object");
            for (const auto& [kind, keys] : timelines.items()) {
                auto k = kinds.find(kind);
                if (k == kinds.end()) continue; // shear and the like: not animated here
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
        static const std::map<std::string, std::pair<SpineProperty, int>> kinds = {
            {"attachment", {SpineProperty::Attachment, 0}},
            {"color", {SpineProperty::Rgba, 4}},
            {"rgba", {SpineProperty::Rgba, 4}},
            {"rgb", {SpineProperty::Rgb, 3}},
            {"alpha", {SpineProperty::Alpha, 1}}};
        for (const auto& [slotName, timelines] : it->items()) {
            int slot = m_data->findSlot(slotName);
            if (slot < 0) return failed(m_where + ": unknown slot " + quoted(slotName));
            if (!timelines.is_object())
                return failed(m_where + ": slot " + quoted(slotName) + " is not an object");
            for (const auto& [kind, keys] : timelines.items()) {
                auto k = kinds.find(kind);
                if (k == kinds.end()) continue;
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
            if (!tl.keys.empty() && key.time < tl.keys.back().time)
                return failed(where + ": keys out of order");
            if (!readValue(k, tl, key)) return failed(where + ": bad value");
            if (tl.property != SpineProperty::Attachment && !readCurve(k, tl.channels, key))
                return failed(where + ": bad curve");
            tl.keys.push_back(key);
        }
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
            return number(k, "x", 1, v[0]) && number(k, "y", 1, v[1]);
        case SpineProperty::ScaleX:
        case SpineProperty::ScaleY:
            return number(k, "value", 1, v[0]);
        case SpineProperty::Alpha:
            return number(k, "value", 1, v[0]);
        case SpineProperty::Rgba:
        case SpineProperty::Rgb: {
            auto c = k.find("color");
            SpineColor color;
            if (c == k.end() || !hexColor(*c, color, tl.property == SpineProperty::Rgba)) return false;
            v = {color.r, color.g, color.b, color.a};
            return true;
        }
        case SpineProperty::Attachment: {
            auto n = k.find("name");
            if (n == k.end() || n->is_null()) return true;
            if (!n->is_string()) return false;
            // A name the default skin lacks shows nothing, as it would with no attachment.
            key.attachment = attachmentIndex(tl.target, n->get<std::string>());
            return true;
        }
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
        std::array<float, 16> raw{};
        std::size_t count = 0;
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
                float d = tl.keys[i].value[0] - tl.keys[i - 1].value[0];
                d -= 360.0f * std::round(d / 360.0f);
                tl.keys[i].value[0] = tl.keys[i - 1].value[0] + d;
            }
        bool scaled = tl.property == SpineProperty::Translate || tl.property == SpineProperty::TranslateX ||
                      tl.property == SpineProperty::TranslateY;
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
                    b[0] = span > 0 ? (b[0] - k.time) / span : 0;
                    b[2] = span > 0 ? (b[2] - k.time) / span : 1;
                    if (scaled) {
                        b[1] *= m_scale;
                        b[3] *= m_scale;
                    }
                } else {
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
    SpineSkeletonData* m_data = nullptr;
    bool m_v4 = false;
    std::vector<std::string> m_setupAttachments;
    std::string m_where;
    std::string m_why;
};

float cubic(float p0, float p1, float p2, float p3, float s) {
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

// The value of one channel at share f of a Bézier segment.
float bezierValue(const float* b, float v0, float v1, float f) {
    float lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        float mid = (lo + hi) / 2;
        if (cubic(0, b[0], b[2], 1, mid) < f)
            lo = mid;
        else
            hi = mid;
    }
    return cubic(v0, b[1], b[3], v1, (lo + hi) / 2);
}

// The timeline's values at time t; false before its first key (the set-up pose holds).
bool sample(const SpineTimeline& tl, float t, std::array<float, 4>& out, int& attachment) {
    if (tl.keys.empty() || t < tl.keys.front().time) return false;
    auto next = std::upper_bound(tl.keys.begin(), tl.keys.end(), t,
                                 [](float time, const SpineKey& k) { return time < k.time; });
    const SpineKey& a = *(next - 1);
    attachment = a.attachment;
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

Affine rotateScale(float degrees, float sx, float sy, float x, float y) {
    float r = degrees * kPi / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {c * sx, s * sx, -s * sy, c * sy, x, y};
}

std::uint8_t channel(std::uint8_t tint, float a, float b) {
    return static_cast<std::uint8_t>(std::lround(tint * std::clamp(a * b, 0.0f, 1.0f)));
}

} // namespace

std::shared_ptr<SpineSkeletonData> parseSpineSkeleton(std::string_view text, float scale,
                                                      std::string& error) {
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

// --- the node

namespace {

struct SpineBinding {
    int region = -1; // index into the atlas regions
    int page = -1;
};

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

std::optional<SpineCacheEntry> loadSpine(const std::string& jsonFile, const std::string& atlasFile,
                                         float scale) {
    auto& cache = spineCache();
    std::erase_if(cache, [](const SpineCacheEntry& e) { return e.anchor.expired(); });
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->json != jsonFile || it->atlasFile != atlasFile || it->scale != scale) continue;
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
        b.region = static_cast<int>(region - atlas->regions.data());
        auto page = std::find(atlas->pages.begin(), atlas->pages.end(), region->page);
        b.page = static_cast<int>(page - atlas->pages.begin());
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

struct SkeletonAnimation::Pose {
    struct Bone {
        float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
        Affine world; // in the skeleton's space, which is the node's
    };
    struct Slot {
        int attachment = -1;
        SpineColor color;
    };
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::shared_ptr<const std::vector<SpineBinding>> bindings;
    std::vector<TexturePtr> pages; // fetched per node from the running engine
    const SpineAnimationData* animation = nullptr;
};

std::shared_ptr<SkeletonAnimation>
SkeletonAnimation::createWithJsonFile(const std::string& jsonFile, const std::string& atlas, float scale) {
    auto node = std::make_shared<SkeletonAnimation>();
    node->m_jsonFile = jsonFile;
    auto entry = loadSpine(jsonFile, atlas, scale);
    if (!entry) return node;
    node->m_data = entry->data;
    node->m_atlas = entry->atlas;
    auto pose = std::make_shared<Pose>();
    pose->bindings = entry->bindings;
    for (const auto& page : entry->atlas->pages)
        pose->pages.push_back(textures().get(pagePath(atlas, page)));
    pose->bones.resize(entry->data->bones.size());
    pose->slots.resize(entry->data->slots.size());
    node->m_pose = std::move(pose);
    node->applyPose();
    return node;
}

void SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    if (track != 0) {
        logLine("spine", "\"%s\": track %d is not supported, only track 0", m_jsonFile.c_str(), track);
        return;
    }
    const SpineAnimationData* anim = m_data ? m_data->findAnimation(name) : nullptr;
    if (m_data && !anim) {
        logLine("spine", "\"%s\": no animation \"%s\"", m_jsonFile.c_str(), name.c_str());
        return;
    }
    // An empty node keeps the request with no duration, so a one-shot is complete at once.
    m_animation = name;
    m_loop = loop;
    m_elapsed = 0;
    m_time = 0;
    if (m_pose) m_pose->animation = anim;
    applyPose();
}

float SkeletonAnimation::animationDuration() const {
    return m_pose && m_pose->animation ? m_pose->animation->duration : 0.0f;
}

bool SkeletonAnimation::isComplete() const {
    return !m_animation.empty() && !m_loop && m_elapsed >= animationDuration() - kTimeEpsilon;
}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    // Idempotent; a node removed and added again was unscheduled by its cleanup.
    scheduleUpdate();
}

void SkeletonAnimation::update(float dt) {
    if (m_animation.empty()) return;
    double duration = animationDuration();
    m_elapsed += static_cast<double>(dt) * m_timeScale;
    if (duration <= 0) {
        m_elapsed = 0;
    } else if (m_loop) {
        m_elapsed -= std::floor((m_elapsed + kTimeEpsilon) / duration) * duration;
        m_elapsed = std::max(m_elapsed, 0.0);
    } else {
        if (m_elapsed >= duration - kTimeEpsilon) m_elapsed = duration;
        m_elapsed = std::clamp(m_elapsed, 0.0, duration);
    }
    m_time = static_cast<float>(m_elapsed);
    applyPose();
}

void SkeletonAnimation::applyPose() {
    if (!m_data || !m_pose) return;
    Pose& pose = *m_pose;
    const SpineSkeletonData& data = *m_data;
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        const SpineBoneData& b = data.bones[i];
        pose.bones[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY, {}};
    }
    for (std::size_t i = 0; i < data.slots.size(); ++i)
        pose.slots[i] = {data.slots[i].attachment, data.slots[i].color};

    if (pose.animation) {
        std::array<float, 4> v{};
        int attachment = -1;
        for (const SpineTimeline& tl : pose.animation->timelines) {
            if (!sample(tl, m_time, v, attachment)) continue;
            auto target = static_cast<std::size_t>(tl.target);
            switch (tl.property) {
            case SpineProperty::Rotate:
                pose.bones[target].rotation = data.bones[target].rotation + v[0];
                break;
            case SpineProperty::Translate:
                pose.bones[target].x = data.bones[target].x + v[0];
                pose.bones[target].y = data.bones[target].y + v[1];
                break;
            case SpineProperty::TranslateX:
                pose.bones[target].x = data.bones[target].x + v[0];
                break;
            case SpineProperty::TranslateY:
                pose.bones[target].y = data.bones[target].y + v[0];
                break;
            case SpineProperty::Scale:
                pose.bones[target].scaleX = data.bones[target].scaleX * v[0];
                pose.bones[target].scaleY = data.bones[target].scaleY * v[1];
                break;
            case SpineProperty::ScaleX:
                pose.bones[target].scaleX = data.bones[target].scaleX * v[0];
                break;
            case SpineProperty::ScaleY:
                pose.bones[target].scaleY = data.bones[target].scaleY * v[0];
                break;
            case SpineProperty::Rgba:
                pose.slots[target].color = {v[0], v[1], v[2], v[3]};
                break;
            case SpineProperty::Rgb:
                pose.slots[target].color = {v[0], v[1], v[2], pose.slots[target].color.a};
                break;
            case SpineProperty::Alpha:
                pose.slots[target].color.a = v[0];
                break;
            case SpineProperty::Attachment:
                pose.slots[target].attachment = attachment;
                break;
            }
        }
    }

    // Parents come before their children, so one pass computes every world transform.
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        const SpineBoneData& b = data.bones[i];
        Pose::Bone& p = pose.bones[i];
        // Spine angles turn counter-clockwise in its y-up space; shear tilts each axis apart.
        Affine x = rotateScale(p.rotation + b.shearX, p.scaleX, p.scaleY, p.x, p.y);
        Affine y = rotateScale(p.rotation + b.shearY, p.scaleX, p.scaleY, p.x, p.y);
        Affine local{x.a, x.b, y.c, y.d, p.x, p.y};
        p.world = b.parent >= 0 ? pose.bones[static_cast<std::size_t>(b.parent)].world * local : local;
    }
}

void SkeletonAnimation::draw(Renderer& renderer, const Affine& toWorld, float opacity) {
    if (!m_data || !m_pose || !m_atlas) return;
    const Pose& pose = *m_pose;
    const SpineSkeletonData& data = *m_data;
    // Mirrors the skeleton about its origin.
    Affine base = flipX() ? toWorld * Affine{-1, 0, 0, 1, 0, 0} : toWorld;
    Color tint = color();
    for (std::size_t s = 0; s < data.slots.size(); ++s) {
        const Pose::Slot& slot = pose.slots[s];
        if (slot.attachment < 0) continue;
        auto index = static_cast<std::size_t>(slot.attachment);
        const SpineAttachmentData& att = data.attachments[index];
        const SpineBinding& bind = (*pose.bindings)[index];
        if (!att.drawable || bind.region < 0 || bind.page < 0) continue;
        const SpineAtlasRegion& region = m_atlas->regions[static_cast<std::size_t>(bind.region)];
        const TexturePtr& texture = pose.pages[static_cast<std::size_t>(bind.page)];
        float alpha = opacity * slot.color.a * att.color.a;
        Size packed = region.bounds.size;
        if (!texture || texture->isPlaceholder() || alpha <= 0 || packed.width <= 0 || packed.height <= 0)
            continue;
        Size orig = region.original.width > 0 && region.original.height > 0 ? region.original : packed;
        float w = att.width >= 0 ? att.width : orig.width * data.scale;
        float h = att.height >= 0 ? att.height : orig.height * data.scale;

        // Region pixels (y up, trimmed box) -> the attachment's box, centred on its origin.
        float kx = w / orig.width, ky = h / orig.height;
        Affine pixels{kx, 0, 0, ky, region.offset.x * kx - w / 2, region.offset.y * ky - h / 2};
        Affine placed = rotateScale(att.rotation, att.scaleX, att.scaleY, att.x, att.y);
        Affine m = base * pose.bones[static_cast<std::size_t>(data.slots[s].bone)].world * placed * pixels;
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
        q.opacity = std::min(alpha, 1.0f);
        q.color = {channel(tint.r, slot.color.r, att.color.r), channel(tint.g, slot.color.g, att.color.g),
                   channel(tint.b, slot.color.b, att.color.b)};
        renderer.drawQuad(q);
    }
}

void SkeletonAnimation::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["animation"] = m_animation;
    out["loop"] = m_loop;
    out["time"] = m_time;
}

} // namespace eng
