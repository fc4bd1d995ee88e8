// Frame classes by name. A screen registers a factory under its class name ("TFrmLogin",
// "TFrmMessage", ...); the base window registers a route only when its frame class is known here.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace quenbal::shell {

// Creates a frame; `owner` is the route's owner, or null when the route has none.
using TFrameFactory = std::function<QWidget*(QWidget* owner)>;

// A frame class: its name and how to make one.
struct TFrameClass {
    std::string name;
    TFrameFactory create;
    explicit operator bool() const { return static_cast<bool>(create); }
};

// Registers (or replaces) the factory of `className`; an empty name or factory is ignored.
void RegisterFrameClass(const std::string& className, TFrameFactory factory);
void UnregisterFrameClass(const std::string& className);
// The class registered under `className`, or an empty class.
TFrameClass FindFrameClass(const std::string& className);
std::vector<std::string> RegisteredFrameClasses();

}  // namespace quenbal::shell
