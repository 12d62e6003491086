#include "engine/signal_safe_text.h"

#include <cstring>

namespace eng {

SignalSafeText::SignalSafeText(std::size_t capacity)
    // Left uninitialised on purpose (what make_unique_for_overwrite does; the page toolchain
    // lacks it): the buffer is large and only its written part is read.
    : m_data(new char[capacity]), m_capacity(capacity) {}

bool SignalSafeText::append(std::string_view text) {
    if (m_cut.load(std::memory_order_relaxed)) return false;
    const std::size_t size = m_size.load(std::memory_order_relaxed);
    if (text.size() > m_capacity - size) {
        m_cut.store(true, std::memory_order_release);
        return false;
    }
    std::memcpy(m_data.get() + size, text.data(), text.size());
    // The bytes before the length: a reader never sees a length past what was copied.
    m_size.store(size + text.size(), std::memory_order_release);
    return true;
}

std::string_view SignalSafeText::view() const {
    return {m_data.get(), m_size.load(std::memory_order_acquire)};
}

} // namespace eng
