#pragma once

#include <cstdint>

namespace kit {

// Hardware key codes (KeyEvent::keyCode) of the keys that editing shortcuts use, by their place on a
// standard PC keyboard: the X server's code, which is the kernel's input code plus 8. Shortcuts are
// matched by place rather than by the text a key types, so Control-C copies under a Russian layout
// too, where that key types "с".
namespace KeyCode {
inline constexpr uint32_t a = 38;
inline constexpr uint32_t c = 54;
inline constexpr uint32_t v = 55;
inline constexpr uint32_t x = 53;
} // namespace KeyCode

} // namespace kit
