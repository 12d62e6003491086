#include "sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"

namespace eng {

namespace {

constexpr int kChannels = 32;

// A stopped effect ramps to silence instead of halting mid-wave, which would click. The ramp
// counts sample frames, so it is smooth whatever the device's buffer size; the channel is
// halted by the clock once the ramp has surely played, with room for the buffers the mixer
// runs ahead.
constexpr int kStopFadeMs = 40;
constexpr int kStopHaltMs = kStopFadeMs + 160;

struct StopRamp {
    int frames = 1;
    int done = 0;
    int channels = 2;
};

void SDLCALL rampToSilence(int, void* stream, int len, void* data) {
    auto& ramp = *static_cast<StopRamp*>(data);
    auto* samples = static_cast<Sint16*>(stream);
    const int count = len / static_cast<int>(sizeof(Sint16));
    for (int i = 0; i + ramp.channels <= count; i += ramp.channels) {
        const double u = std::min(1.0, static_cast<double>(ramp.done) / ramp.frames);
        const double gain = 0.5 + 0.5 * std::cos(3.14159265358979 * u);
        for (int c = 0; c < ramp.channels; ++c)
            samples[i + c] = static_cast<Sint16>(std::lround(samples[i + c] * gain));
        if (ramp.done < ramp.frames) ++ramp.done;
    }
}

int mixVolume(float unit) {
    return static_cast<int>(std::lround(std::clamp(unit, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The file a sound name stands for, or empty (reported as missing) when there is none.
std::string resolveSound(const std::string& name) {
    if (!Engine::exists()) return {};
    return Engine::current().files().resolveSound(name);
}

} // namespace

struct SdlAudio::Impl {
    bool open = false;
    Mix_Music* music = nullptr;
    std::string musicPath;
    // The music state as the game set it; the answer when the device is closed.
    bool musicPlaying = false;
    bool musicPaused = false;
    bool musicHeldByPauseAll = false;
    float volume = 1;
    std::unordered_map<std::string, Mix_Chunk*> chunks; // by path; null when it failed to load
    std::vector<unsigned> channelEffect;                // the effect id last started per channel
    // Written here before the ramp is registered and read only by the mixer after that; a
    // channel is not started again before its halt has dropped the ramp.
    std::vector<StopRamp> ramps;
    std::vector<bool> ramping;
    int deviceRate = 44100;
    int deviceChannels = 2;
    bool canRamp = false;
    unsigned nextId = 1;
    bool pitchLogged = false;
    std::set<std::string> failed;

    void logFailureOnce(const std::string& path) {
        if (failed.insert(path).second)
            logLine("audio", "cannot play \"%s\": %s", path.c_str(), Mix_GetError());
    }

    Mix_Chunk* chunk(const std::string& path) {
        if (auto it = chunks.find(path); it != chunks.end()) return it->second;
        Mix_Chunk* c = Mix_LoadWAV(path.c_str());
        if (!c) logFailureOnce(path);
        chunks.emplace(path, c);
        return c;
    }

    // Ramps a playing channel to silence; the channel ends shortly after.
    void fadeOut(int channel) {
        const auto ch = static_cast<std::size_t>(channel);
        if (ramping[ch] || !Mix_Playing(channel)) return;
        ramps[ch] = StopRamp{std::max(1, deviceRate * kStopFadeMs / 1000), 0, deviceChannels};
        if (!canRamp || Mix_RegisterEffect(channel, rampToSilence, nullptr, &ramps[ch]) == 0) {
            Mix_HaltChannel(channel);
            return;
        }
        ramping[ch] = true;
        Mix_ExpireChannel(channel, kStopHaltMs);
    }

    unsigned takeId() {
        unsigned id = nextId++;
        if (nextId == 0) nextId = 1; // ids are never 0, even after wrapping
        return id;
    }
};

SdlAudio::SdlAudio() : m_impl(std::make_unique<Impl>()) {
    Impl& m = *m_impl;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3); // wav needs no decoder; the others are best effort
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logLine("audio", "no sound device (%s); audio is silent", Mix_GetError());
        return;
    }
    m.open = true;
    Mix_AllocateChannels(kChannels);
    m.channelEffect.assign(kChannels, 0);
    m.ramps.assign(kChannels, StopRamp{});
    m.ramping.assign(kChannels, false);
    Uint16 format = 0;
    if (Mix_QuerySpec(&m.deviceRate, &format, &m.deviceChannels) != 0)
        m.canRamp = format == AUDIO_S16SYS && m.deviceChannels > 0;
    Mix_VolumeMusic(mixVolume(leveledMusicVolume(m.volume)));
}

SdlAudio::~SdlAudio() {
    Impl& m = *m_impl;
    if (m.open) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
    }
    if (m.music) Mix_FreeMusic(m.music);
    for (auto& [path, c] : m.chunks)
        if (c) Mix_FreeChunk(c);
    if (m.open) Mix_CloseAudio();
    Mix_Quit();
}

bool SdlAudio::isOpen() const {
    return m_impl->open;
}

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
    Impl& m = *m_impl;
    std::string path = resolveSound(file);
    if (m.open) Mix_HaltMusic();
    m.musicPlaying = false;
    m.musicPaused = false;
    m.musicHeldByPauseAll = false;
    if (path.empty()) return;
    if (path != m.musicPath) {
        if (m.music) Mix_FreeMusic(m.music);
        m.music = nullptr;
        m.musicPath = path;
        if (m.open) {
            m.music = Mix_LoadMUS(path.c_str());
            if (!m.music) m.logFailureOnce(path);
        }
    }
    if (m.open && (!m.music || Mix_PlayMusic(m.music, loop ? -1 : 1) != 0)) return;
    if (m.open) Mix_VolumeMusic(mixVolume(leveledMusicVolume(m.volume)));
    m.musicPlaying = true;
}

void SdlAudio::stopBackgroundMusic(bool release) {
    Impl& m = *m_impl;
    if (m.open) Mix_HaltMusic();
    m.musicPlaying = false;
    m.musicPaused = false;
    m.musicHeldByPauseAll = false;
    if (release) {
        if (m.music) Mix_FreeMusic(m.music);
        m.music = nullptr;
        m.musicPath.clear();
    }
}

void SdlAudio::pauseBackgroundMusic() {
    Impl& m = *m_impl;
    if (m.open) Mix_PauseMusic();
    if (m.musicPlaying) m.musicPaused = true;
}

void SdlAudio::resumeBackgroundMusic() {
    Impl& m = *m_impl;
    if (m.open) Mix_ResumeMusic();
    m.musicPaused = false;
    m.musicHeldByPauseAll = false;
}

void SdlAudio::setBackgroundMusicVolume(float volume) {
    Impl& m = *m_impl;
    m.volume = std::clamp(volume, 0.0f, 1.0f);
    if (m.open) Mix_VolumeMusic(mixVolume(leveledMusicVolume(m.volume)));
}

void SdlAudio::levelsChanged() {
    const Impl& m = *m_impl;
    if (m.open) Mix_VolumeMusic(mixVolume(leveledMusicVolume(m.volume)));
}

float SdlAudio::backgroundMusicVolume() const {
    return m_impl->volume;
}

bool SdlAudio::isBackgroundMusicPlaying() const {
    const Impl& m = *m_impl;
    // A track played once ends by itself; only the mixer knows when.
    if (m.open) return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
    return m.musicPlaying && !m.musicPaused;
}

unsigned SdlAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    Impl& m = *m_impl;
    const unsigned id = m.takeId();
    if (pitch != 1.0f && !m.pitchLogged) {
        m.pitchLogged = true;
        logLine("audio", "effect pitch is not supported; played at normal pitch");
    }
    std::string path = resolveSound(file);
    if (path.empty() || !m.open) return id;
    Mix_Chunk* c = m.chunk(path);
    if (!c) return id;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(m.channelEffect.size())) return id; // every channel busy
    m.channelEffect[static_cast<std::size_t>(channel)] = id;
    m.ramping[static_cast<std::size_t>(channel)] = false; // a free channel has dropped its old effects
    Mix_Volume(channel, mixVolume(leveledGain(gain)));
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
    return id;
}

void SdlAudio::stopEffect(unsigned id) {
    Impl& m = *m_impl;
    if (!m.open || id == 0) return;
    for (std::size_t ch = 0; ch < m.channelEffect.size(); ++ch) {
        if (m.channelEffect[ch] != id) continue;
        m.fadeOut(static_cast<int>(ch));
        m.channelEffect[ch] = 0;
    }
}

void SdlAudio::stopAllEffects() {
    Impl& m = *m_impl;
    if (!m.open) return;
    for (int ch = 0; ch < static_cast<int>(m.channelEffect.size()); ++ch)
        m.fadeOut(ch);
    std::fill(m.channelEffect.begin(), m.channelEffect.end(), 0u);
}

void SdlAudio::pauseAll() {
    Impl& m = *m_impl;
    if (!m.open) return;
    Mix_Pause(-1);
    if (Mix_PlayingMusic() && !Mix_PausedMusic()) {
        Mix_PauseMusic();
        m.musicHeldByPauseAll = true;
    }
}

void SdlAudio::resumeAll() {
    Impl& m = *m_impl;
    if (!m.open) return;
    Mix_Resume(-1);
    // Music the game paused itself stays paused.
    if (m.musicHeldByPauseAll) Mix_ResumeMusic();
    m.musicHeldByPauseAll = false;
}

} // namespace eng
