// Textures and sprite frames. A texture is a picture file known by its size; the
// backend that draws uploads the pixels itself (pixels() is the handle slot it uses).
// Textures belong to the cache; sprites and frames share them.
// A missing picture yields a 0 x 0 placeholder texture, reported once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Texture {
public:
    Texture(std::string name, std::string path, Size size)
        : m_name(std::move(name)), m_path(std::move(path)), m_size(size) {}
    const std::string& name() const { return m_name; } // as asked for
    const std::string& path() const { return m_path; } // resolved file, empty for a placeholder
    Size size() const { return m_size; }
    bool isPlaceholder() const { return m_path.empty(); }

    // Backend-owned data attached to the texture (for example a GPU texture).
    struct BackendData {
        virtual ~BackendData() = default;
    };
    mutable std::unique_ptr<BackendData> backendData;

private:
    std::string m_name;
    std::string m_path;
    Size m_size;
};

using TexturePtr = std::shared_ptr<const Texture>;

class TextureCache {
public:
    // The texture of a picture file, loaded on first use; never null.
    TexturePtr get(const std::string& name);
    bool contains(const std::string& name) const { return m_textures.count(name) != 0; }
    // A sheet that states a size for its picture other than the picture's own cuts its frames
    // from the wrong places: reported once per sheet file (a "sheet size" entry in the missing
    // list). A zero stated size, or a placeholder texture, says nothing to compare.
    static void checkStatedSize(const std::string& sheetFile, const Texture& texture, Size stated);
    // The files of every texture made so far that has one, sorted.
    std::vector<std::string> paths() const;
    void clear() { m_textures.clear(); }

private:
    std::unordered_map<std::string, TexturePtr> m_textures; // looked up, never walked
};

// A rectangle of a texture, as packed in a sheet.
struct SpriteFrame {
    std::string name;
    TexturePtr texture;
    Rect rect; // in the texture, pixels, origin top-left as packers write it
    bool rotated = false;
    Vec2 offset;
    Size originalSize; // the untrimmed picture's size: the sprite's content size

    // A frame from a picture file and a rectangle of it.
    static std::shared_ptr<SpriteFrame> create(const std::string& file, Rect rect);
};

using SpriteFramePtr = std::shared_ptr<const SpriteFrame>;

// Frames by name, loaded from property-list frame files.
class SpriteFrameCache {
public:
    // Loads every frame of the sheet; the texture is the file named in the sheet (next
    // to it) or the sheet's name with .png. False, with one log line, when the sheet
    // is missing or malformed; frames loaded before stay. Either answer is remembered: the
    // file is read once, however often it is asked for.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSheetLoaded(const std::string& plist) const {
        auto it = m_sheets.find(plist);
        return it != m_sheets.end() && it->second;
    }
    void addSpriteFrame(SpriteFramePtr frame, const std::string& name);
    // Null when absent; reported as missing once.
    SpriteFramePtr frameByName(const std::string& name);
    // Null when absent, without reporting (for fallbacks).
    SpriteFramePtr findFrame(const std::string& name) const;
    std::size_t size() const { return m_frames.size(); }
    void clear() {
        m_frames.clear();
        m_sheets.clear();
        m_revision = nextRevision();
    }
    // Changes whenever a frame may have come or gone, and differs between caches, so a
    // caller may keep what it looked up for as long as this stays the same.
    std::uint64_t revision() const { return m_revision; }

private:
    // Looked up by name for every frame an animation shows; never walked.
    std::unordered_map<std::string, SpriteFramePtr> m_frames;
    std::unordered_map<std::string, bool> m_sheets; // false: missing or malformed
    static std::uint64_t nextRevision();
    std::uint64_t m_revision = nextRevision();
};

} // namespace eng
