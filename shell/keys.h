// Key codes handed to the screens' key handlers: the virtual-key numbers the screens were
// designed with (Return 13, Escape 27, F2 113, the hardware Back key 137, ...), translated from
// the toolkit's own key numbers.
#pragma once

#include <QChar>
#include <QObject>
#include <functional>

namespace quenbal::shell {

namespace vk {
inline constexpr int Back = 8;  // backspace
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Prior = 33;
inline constexpr int Next = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;  // F2 = 113 ... F12 = 123
inline constexpr int HardwareBack = 137;
}  // namespace vk

// The screens' number for a toolkit key; letters and digits keep their character codes, keys
// without a counterpart keep the toolkit's number.
int KeyCodeFromQt(int qtKey);

// Key-up handler: the key may be consumed by setting it to 0.
using TKeyEvent = std::function<void(QObject* sender, int& key, QChar& keyChar, Qt::KeyboardModifiers shift)>;

}  // namespace quenbal::shell
