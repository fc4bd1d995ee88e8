/*
 * Keeps a process-wide map from frame class name to factory, guarded by one mutex so registration
 * and lookup can run from any thread. The registry is a function-local static, built on its first
 * use. Lookup hands back the name together with a copy of its factory.
 */
#include "shell/frame_registry.h"

#include <map>
#include <mutex>

namespace quenbal::shell {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, TFrameFactory> factories;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterFrameClass(const std::string& className, TFrameFactory factory) {
    // Empty names and empty factories are ignored. Registering a name again replaces its factory.
    if (className.empty() || !factory) {
        return;
    }
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.factories[className] = std::move(factory);
}

void UnregisterFrameClass(const std::string& className) {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.factories.erase(className);
}

TFrameClass FindFrameClass(const std::string& className) {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    const auto it = r.factories.find(className);
    if (it == r.factories.end()) {
        // An unknown name gives a default-constructed TFrameClass.
        return {};
    }
    return {className, it->second};
}

std::vector<std::string> RegisteredFrameClasses() {
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    names.reserve(r.factories.size());
    // The names come out in the map's sorted order, not in registration order.
    for (const auto& [name, factory] : r.factories) {
        names.push_back(name);
    }
    return names;
}

}  // namespace quenbal::shell
