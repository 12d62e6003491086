// The engine's Audio on SDL_mixer: one music stream and mixed effect channels. Opens the
// device on construction (44.1 kHz stereo) and closes it on destruction, so it must be
// destroyed before SDL_Quit. When the device cannot be opened it logs one line and
// stays silent, still answering ids and the music state. Names are resolved once each
// by FileSystem::resolveSound; a missing sound is reported once and plays nothing. Pitch is
// not supported (logged once). A stopped effect (stopEffect, stopAllEffects) ramps to silence
// over 40 ms and then ends, so cutting a loop never clicks. Game thread only.
#pragma once

#include <memory>

#include "engine/audio.h"

namespace eng {

class SdlAudio final : public Audio {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic(bool release = false) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override;
    bool isBackgroundMusicPlaying() const override;

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAll() override;
    void resumeAll() override;

    // False when the device could not be opened and everything is silent.
    bool isOpen() const;

private:
    void levelsChanged() override;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace eng
