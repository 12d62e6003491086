// Text that a signal handler may read: one block allocated up front and never moved, bytes
// appended behind a published length. A reader (a crash handler on any thread) sees only
// whole appends, never a buffer being reallocated. One writer at a time; the owner keeps
// the object alive while a handler may read it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

namespace eng {

class SignalSafeText {
public:
    explicit SignalSafeText(std::size_t capacity);
    SignalSafeText(const SignalSafeText&) = delete;
    SignalSafeText& operator=(const SignalSafeText&) = delete;

    // Appends all of text, or nothing once it no longer fits: from then on the text is cut
    // and stays so, so it never holds a later line without an earlier one.
    bool append(std::string_view text);
    // The published bytes. Async-signal-safe.
    std::string_view view() const;
    bool cut() const { return m_cut.load(std::memory_order_acquire); }
    std::size_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity = 0;
    std::atomic<std::size_t> m_size{0};
    std::atomic<bool> m_cut{false};
};

} // namespace eng
