/*
 * Clamps the music and effect levels, and keeps a log of sound requests in place of playing them.
 * A play call first has the engine resolve its file, then updates the playing, paused or looping
 * state. Each request ends as an entry in m_calls.
 */
#include "engine/audio.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/file_system.h"

namespace eng {

void Audio::setLevels(AudioLevels levels) {
    m_levels.music = std::clamp(levels.music, 0.0f, 1.0f);
    m_levels.effects = std::clamp(levels.effects, 0.0f, 1.0f);
    levelsChanged();
}

void RecordingAudio::checkFile(const std::string& file) {
    // Engine::current() aborts when there is no engine, so without one the file goes unresolved
    // and the request is still recorded.
    if (!Engine::exists()) return;
    Engine::current().files().resolveSound(file);
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    checkFile(file);
    m_music = file;
    m_musicPlaying = true;
    m_musicPaused = false;
    m_calls.push_back({"playMusic", file, loop});
}

void RecordingAudio::stopBackgroundMusic(bool release) {
    m_musicPlaying = false;
    m_musicPaused = false;
    if (release) m_music.clear();
    m_calls.push_back({"stopMusic", m_music});
}

void RecordingAudio::pauseBackgroundMusic() {
    if (m_musicPlaying) m_musicPaused = true;
    m_calls.push_back({"pauseMusic", m_music});
}

void RecordingAudio::resumeBackgroundMusic() {
    m_musicPaused = false;
    m_calls.push_back({"resumeMusic", m_music});
}

void RecordingAudio::setBackgroundMusicVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    AudioCall c{"musicVolume", m_music};
    // m_volume keeps the clamped request without the levels applied, so levelsChanged can work out
    // a new value from it.
    c.volume = leveledMusicVolume(m_volume);
    m_calls.push_back(c);
}

void RecordingAudio::levelsChanged() {
    AudioCall c{"musicVolume", m_music};
    c.volume = leveledMusicVolume(m_volume);
    m_calls.push_back(c);
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    checkFile(file);
    // The id is stored in the record as well, so a later stopEffect entry can be matched to it.
    // Only looping effects are tracked in m_looping.
    unsigned id = m_nextId++;
    m_calls.push_back({"playEffect", file, loop, pitch, pan, leveledGain(gain), 0, id});
    if (loop) m_looping.push_back(id);
    return id;
}

void RecordingAudio::stopEffect(unsigned id) {
    std::erase(m_looping, id);
    AudioCall c;
    c.op = "stopEffect";
    c.id = id;
    m_calls.push_back(c);
}

void RecordingAudio::stopAllEffects() {
    m_looping.clear();
    AudioCall c;
    c.op = "stopAllEffects";
    m_calls.push_back(c);
}

} // namespace eng
