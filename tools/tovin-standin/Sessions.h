#pragma once
// The sessions the authentication service has opened. The module never closes one, so none
// ends before the stand-in does.
#include <mutex>
#include <set>
#include <string>

class Sessions {
  public:
    // A new session identifier, known from then on.
    std::string Open();
    bool IsOpen(const std::string& sessionId) const;

  private:
    mutable std::mutex FMutex;
    std::set<std::string> FOpen;
};
