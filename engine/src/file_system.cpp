/*
 * Turns resource names into paths of existing files, reads text from them, and finds sounds under
 * alternative extensions. The lookups rest on fullPath, which answers a miss with an empty string
 * that its callers here test for. m_mutex guards two stores: a cache of sound lookups, emptied
 * when the root or the search paths change, and a list of complaints that keeps the same one from
 * being reported twice.
 */
#include "engine/file_system.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"

namespace eng {

namespace fs = std::filesystem;

void FileSystem::setRoot(std::string root) {
    m_root = std::move(root);
    std::lock_guard lock(m_mutex);
    m_sounds.clear();
}

void FileSystem::addSearchPath(const std::string& path) {
    fs::path p(path);
    // A relative path is joined to the root as it stands now, so a later setRoot does not move
    // search paths already added.
    std::string full = p.is_absolute() ? p.string() : (fs::path(m_root) / p).string();
    for (const auto& existing : m_searchPaths)
        if (existing == full) return;
    m_searchPaths.push_back(full);
    std::lock_guard lock(m_mutex);
    m_sounds.clear();
}

std::string FileSystem::fullPath(const std::string& name) const {
    if (name.empty()) return {};
    std::error_code ec;
    fs::path p(name);
    if (p.is_absolute()) return fs::is_regular_file(p, ec) ? name : std::string();
    // Search paths are tried in the order they were added, then the root; the first regular file
    // wins. The error_code overload turns a failed check into a miss instead of an exception.
    for (const auto& dir : m_searchPaths) {
        fs::path candidate = fs::path(dir) / p;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    fs::path candidate = fs::path(m_root) / p;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    return {};
}

std::optional<std::string> FileSystem::readText(const std::string& name) const {
    std::string path = fullPath(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Read in one piece where the size is known: pages read their files again and again. A
    // size past any resource's (a directory may claim one) takes the streamed read.
    constexpr std::streamoff kMostInOnePiece = std::streamoff{1} << 28;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed tellg gives -1 and an empty file 0; both take the streamed read, so an empty file
    // yields an empty string, not nullopt.
    if (size > 0 && size < kMostInOnePiece && in) {
        std::string text(static_cast<std::size_t>(size), '\0');
        in.read(text.data(), size);
        // Fewer bytes arrive if the file shrank after its size was taken; the unread zero padding
        // is cut off.
        text.resize(static_cast<std::size_t>(in.gcount()));
        return text;
    }
    in.clear();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string FileSystem::soundPath(const std::string& name) const {
    std::string p = fullPath(name);
    if (!p.empty()) return p;
    fs::path base(name);
    for (const char* ext : {".ogg", ".wav"}) {
        // For "hit.mp3" this looks for hit.ogg, then hit.wav.
        p = fullPath(fs::path(base).replace_extension(ext).string());
        if (!p.empty()) return p;
    }
    return {};
}

std::string FileSystem::resolveSound(const std::string& name) {
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_sounds.find(name); it != m_sounds.end()) return it->second;
    }
    // The lock is released here because reportMissing takes m_mutex itself through listOnce, and
    // the disk search need not hold up other threads.
    std::string path = soundPath(name);
    if (path.empty()) reportMissing("sound", name);
    std::lock_guard lock(m_mutex);
    // A miss is cached as an empty path too, so the disk is not searched again until the cache is
    // cleared.
    m_sounds.emplace(name, path);
    return path;
}

bool FileSystem::listOnce(const std::string& kind, const std::string& name) {
    return listOnce(kind + ":" + name);
}

bool FileSystem::listOnce(std::string entry) {
    std::lock_guard lock(m_mutex);
    if (std::find(m_missing.begin(), m_missing.end(), entry) != m_missing.end()) return false;
    m_missing.push_back(std::move(entry));
    return true;
}

bool FileSystem::reportMissing(const std::string& kind, const std::string& name) {
    if (!listOnce(kind, name)) return false;
    logLine("resources", "missing %s \"%s\"", kind.c_str(), name.c_str());
    return true;
}

bool FileSystem::reportProblem(const std::string& kind, const std::string& name, const std::string& detail) {
    // The entry is kind and name without the detail, shared with reportMissing: a second problem
    // with the same pair stays silent.
    if (!listOnce(kind, name)) return false;
    logLine("resources", "%s \"%s\": %s", kind.c_str(), name.c_str(), detail.c_str());
    return true;
}

bool FileSystem::reportUnsupported(const std::string& feature, const std::string& file) {
    return listOnce("unsupported: " + feature + " in " + file);
}

std::vector<std::string> FileSystem::missing() const {
    std::lock_guard lock(m_mutex);
    return m_missing;
}

} // namespace eng
