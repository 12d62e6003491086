/*
 * Loads pictures and sprite frames by name and remembers the results, failures included, so a
 * repeated request is answered from a map. TextureCache resolves a name to a path and reads just
 * the picture's size. SpriteFrameCache parses a sheet, asks the texture cache for its picture and
 * stores one frame per entry, all sharing that texture. Failures are reported through the engine's
 * file system: a missing picture still gives a Texture, with an empty path, while a missing frame
 * gives null.
 */
#include "engine/texture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/image_info.h"
#include "engine/log.h"
#include "engine/plist.h"

namespace eng {

// The key is the name as asked for, not the resolved path, so two names for one file make two
// textures. The result is never null.
TexturePtr TextureCache::get(const std::string& name) {
    auto it = m_textures.find(name);
    if (it != m_textures.end()) return it->second;
    FileSystem& fs = Engine::current().files();
    std::string path = fs.fullPath(name);
    int w = 0, h = 0;
    TexturePtr tex;
    if (path.empty()) {
        fs.reportMissing("picture", name);
        tex = std::make_shared<Texture>(name, "", Size{0, 0});
    } else if (!readImageSize(path, w, h)) {
        // A format the engine reads names itself too: then the file is damaged, not foreign.
        std::string format = imageFormatName(path);
        if (format == "PNG" || format == "JPEG" || format == "WebP") format = "a damaged " + format;
        logLine("resources", "unreadable picture \"%s\": %s", path.c_str(), format.c_str());
        fs.reportMissing("picture", name);
        tex = std::make_shared<Texture>(name, "", Size{0, 0});
    } else {
        tex = std::make_shared<Texture>(name, path, Size{static_cast<float>(w), static_cast<float>(h)});
    }
    // Failed names are stored as well, so a missing or damaged picture is looked up and reported
    // once per name.
    m_textures.emplace(name, tex);
    return tex;
}

void TextureCache::checkStatedSize(const std::string& sheetFile, const Texture& texture, Size stated) {
    // A sheet that states no size has nothing to compare. A mismatch is only reported; the caller
    // still adds its frames.
    if (texture.isPlaceholder() || stated.width <= 0 || stated.height <= 0) return;
    const Size own = texture.size();
    if (own.width == stated.width && own.height == stated.height) return;
    char detail[512];
    std::snprintf(detail, sizeof detail, "states %g x %g for \"%s\", which is %g x %g", stated.width,
                  stated.height, texture.name().c_str(), own.width, own.height);
    Engine::current().files().reportProblem("sheet size", sheetFile, detail);
}

std::vector<std::string> TextureCache::paths() const {
    std::vector<std::string> out;
    for (const auto& [name, tex] : m_textures)
        if (!tex->path().empty()) out.push_back(tex->path());
    // unique drops only equal neighbours, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::shared_ptr<SpriteFrame> SpriteFrame::create(const std::string& file, Rect rect) {
    auto f = std::make_shared<SpriteFrame>();
    f->name = file;
    f->texture = Engine::current().textures().get(file);
    f->rect = rect;
    // The whole rect counts as the picture, with nothing trimmed. The frame goes to the caller
    // alone and is not entered in SpriteFrameCache.
    f->originalSize = rect.size;
    return f;
}

std::uint64_t SpriteFrameCache::nextRevision() {
    // One counter serves all caches, so two of them never hand out the same revision. The first
    // value is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // Pages ask for their sheets every time they build a fighter: a sheet that failed once is
    // neither read nor logged again.
    if (auto known = m_sheets.find(plist); known != m_sheets.end()) return known->second;
    FileSystem& fs = Engine::current().files();
    auto text = fs.readText(plist);
    if (!text) {
        fs.reportMissing("sheet", plist);
        m_sheets[plist] = false;
        return false;
    }
    PlistSheet sheet;
    std::string error;
    if (!parseFramePlist(*text, sheet, error)) {
        logLine("resources", "bad sheet \"%s\": %s", plist.c_str(), error.c_str());
        fs.reportMissing("sheet", plist);
        m_sheets[plist] = false;
        return false;
    }
    namespace stdfs = std::filesystem;
    std::string textureName;
    if (!sheet.textureFile.empty()) {
        // The texture is named relative to the sheet's folder: "ui/a.plist" naming "b.png" gives
        // "ui/b.png". A sheet that names none falls to the branch below and gets "ui/a.png".
        textureName = (stdfs::path(plist).parent_path() / sheet.textureFile).string();
    } else {
        textureName = stdfs::path(plist).replace_extension(".png").string();
    }
    TexturePtr texture = Engine::current().textures().get(textureName);
    TextureCache::checkStatedSize(plist, *texture, sheet.textureSize);
    for (const PlistFrame& pf : sheet.frames) {
        auto f = std::make_shared<SpriteFrame>();
        f->name = pf.name;
        f->texture = texture;
        f->rect = pf.rect;
        f->rotated = pf.rotated;
        f->offset = pf.offset;
        // Only the width decides: a source width of zero or less means no stated source size, and
        // the frame's own rect size stands in.
        f->originalSize = pf.sourceSize.width > 0 ? pf.sourceSize : pf.rect.size;
        // A name already present is replaced; sprites holding the old frame keep it through their
        // own pointer.
        m_frames[pf.name] = std::move(f);
    }
    // Raised once, after all frames are in, so a new revision stands for the complete sheet.
    m_revision = nextRevision();
    m_sheets[plist] = true;
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFramePtr frame, const std::string& name) {
    m_frames[name] = std::move(frame);
    m_revision = nextRevision();
}

// Same lookup as findFrame, but a miss is reported. Use findFrame where absence is an expected
// answer.
SpriteFramePtr SpriteFrameCache::frameByName(const std::string& name) {
    auto f = findFrame(name);
    if (!f) Engine::current().files().reportMissing("frame", name);
    return f;
}

SpriteFramePtr SpriteFrameCache::findFrame(const std::string& name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second;
}

} // namespace eng
