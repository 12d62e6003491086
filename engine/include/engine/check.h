// Checks for misuse the engine survives: a call that breaks a documented rule (a null
// child, a node that already has a parent, a second engine) is logged and refused, in
// every build, and the caller returns a safe value so the game keeps running.
//
//   ENG_CHECK(cond, "message");              // in a function returning void
//   ENG_CHECK_RETURN(cond, value, "message"); // returns value
//
// When cond is false the message goes to the debug log as "misuse: message (file:line)",
// the first time only for each call site and engine, and the function returns.
// `assert` stays for the engine's own invariants: state that is only wrong when the
// engine itself is broken, where there is no caller to blame and no safe value.
#pragma once

namespace eng {

// Logs one misuse unless this site has already reported to the current engine (or,
// with no engine, to stderr). `site` is any address unique to the call site.
void reportMisuse(const void* site, const char* file, int line, const char* message);

} // namespace eng

#define ENG_CHECK_RETURN(cond, value, message)                                                               \
    do {                                                                                                     \
        if (!(cond)) [[unlikely]] {                                                                          \
            static const char engCheckSite = 0;                                                              \
            ::eng::reportMisuse(&engCheckSite, __FILE__, __LINE__, message);                                 \
            return value;                                                                                    \
        }                                                                                                    \
    } while (false)

#define ENG_CHECK(cond, message) ENG_CHECK_RETURN(cond, , message)
