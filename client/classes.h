// Environments of the platform and the error event shared by the library's services.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace talvenor::api {

enum class TTalvenorAmbiente { amProducao = 0, amSandbox = 1 };

// The environment's API base address (no trailing slash) followed by `path`.
std::string UrlAmbiente(TTalvenorAmbiente ambiente, const std::string& path);

class TTalvenorComponent;

// Sender is the service (or login) that failed; Error the message for the caller.
using TOnInternalError = std::function<void(const TTalvenorComponent* Sender, const std::string& Error)>;

// Base of every object that reports internal errors: the login and the services. Background tasks
// share these objects, so the event is guarded.
class TTalvenorComponent {
  public:
    virtual ~TTalvenorComponent() = default;
    virtual void SetOnInternalError(TOnInternalError value);

  protected:
    // Hands the message to the event when one is assigned.
    void ReportError(const std::string& message) const;

  private:
    mutable std::mutex FEventMutex;
    TOnInternalError FOnInternalError;
};

}  // namespace talvenor::api
