// Asset families beyond the table of plain pictures and sounds register a generator
// here from their own source file; assetgen runs them all, in name order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Writes its files under out; false (after printing why) on failure.
using Generator = bool (*)(const std::filesystem::path& out);

struct GeneratorRegistration {
    GeneratorRegistration(const char* name, Generator generator);
};

struct NamedGenerator {
    std::string name;
    Generator generator = nullptr;
};

std::vector<NamedGenerator>& registeredGenerators();
