// The pack's sounds: 16-bit mono PCM WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes the samples (creating the folder); false when the file cannot be written.
bool writeMonoWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate);
