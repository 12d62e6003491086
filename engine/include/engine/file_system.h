// Resource lookup. Names are relative to the search paths, tried in order; a path
// added later is tried later. Missing resources are reported once each: a log line
// with the name and an entry in missing(), which tests and the driver read.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class FileSystem {
public:
    // Relative search paths are taken from this root (default: the working directory).
    void setRoot(std::string root);
    const std::string& root() const { return m_root; }
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }

    // The full path of an existing file, or empty.
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const { return !fullPath(name).empty(); }
    std::optional<std::string> readText(const std::string& name) const;
    // A sound named "x.mp3" may be carried as "x.ogg" or "x.wav".
    std::string soundPath(const std::string& name) const;
    // soundPath looked up once per name (games play the same few effects thousands of times)
    // and kept until the root or the search paths change; a name with no file is reported
    // missing as a "sound" the first time. Empty when there is none.
    std::string resolveSound(const std::string& name);

    // kind: "picture", "sheet", "frame", "sound", "font", ... True the first time, when it
    // was logged and listed.
    bool reportMissing(const std::string& kind, const std::string& name);
    // A resource that is there but wrong: listed in missing() as "kind:name" and logged as
    // `kind "name": detail`, once per kind and name. True the first time.
    bool reportProblem(const std::string& kind, const std::string& name, const std::string& detail);
    // A file that reads but uses a feature the engine does not draw: listed in missing() as
    // "unsupported: FEATURE in FILE", once; the caller logs its own line for the file.
    bool reportUnsupported(const std::string& feature, const std::string& file);
    std::vector<std::string> missing() const;

private:
    bool listOnce(const std::string& kind, const std::string& name);
    bool listOnce(std::string entry); // false when the missing list already holds it
    std::string m_root = ".";
    std::vector<std::string> m_searchPaths;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_missing;                    // "kind:name", first report order
    std::unordered_map<std::string, std::string> m_sounds; // name -> path, empty when missing
};

} // namespace eng
