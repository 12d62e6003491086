// The pack's music files: mono Ogg Vorbis, which SDL_mixer plays and loops on every desktop,
// at a tenth of the size of the same loop as PCM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Encodes at a Vorbis quality (-0.1 .. 1) under a fixed stream serial, so the same samples
// always give the same bytes; false when the encoder refuses or the file cannot be written.
bool writeMonoOgg(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                  float quality, std::uint32_t serial);
