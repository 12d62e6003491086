// The audio player: one background music track and any number of sound effects.
// Effects are identified by the id playEffect returns (never 0). The headless
// backend records every call; a sound file that does not exist is reported once.
// The levels (the player's music and effects volumes) scale every gain and volume the
// caller asks for, in every backend; the engine hands them on to a new backend.
#pragma once

#include <string>
#include <vector>

namespace eng {

// Shares of the asked loudness, each 0 to 1.
struct AudioLevels {
    float music = 1;
    float effects = 1;
};

class Audio {
public:
    virtual ~Audio() = default;
    // Clamped to 0..1; the music playing now follows at once, effects from their next play.
    void setLevels(AudioLevels levels);
    AudioLevels levels() const { return m_levels; }
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    // Stops the music; release also forgets its data.
    virtual void stopBackgroundMusic(bool release = false) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float backgroundMusicVolume() const = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;

    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAll() {}
    virtual void resumeAll() {}

protected:
    // What a backend plays: the caller's gain or volume times its level.
    float leveledGain(float gain) const { return gain * m_levels.effects; }
    float leveledMusicVolume(float volume) const { return volume * m_levels.music; }
    virtual void levelsChanged() {}

private:
    AudioLevels m_levels;
};

struct AudioCall {
    std::string op; // "playMusic", "stopMusic", "pauseMusic", "resumeMusic", "musicVolume",
                    // "playEffect", "stopEffect", "stopAllEffects"
    std::string file;
    bool loop = false;
    // gain and volume as played: the asked ones times the levels.
    float pitch = 1, pan = 0, gain = 1, volume = 0;
    unsigned id = 0;
};

// Plays nothing, remembers everything (tests, bots, benchmarks).
class RecordingAudio final : public Audio {
public:
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic(bool release) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override { return m_volume; }
    bool isBackgroundMusicPlaying() const override { return m_musicPlaying && !m_musicPaused; }
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;

    const std::vector<AudioCall>& calls() const { return m_calls; }
    const std::string& music() const { return m_music; }
    // Ids of looping effects not yet stopped.
    const std::vector<unsigned>& loopingEffects() const { return m_looping; }
    void clearCalls() { m_calls.clear(); }

private:
    void levelsChanged() override;
    void checkFile(const std::string& file);
    std::vector<AudioCall> m_calls;
    std::vector<unsigned> m_looping;
    std::string m_music;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    float m_volume = 1;
    unsigned m_nextId = 1;
};

} // namespace eng
