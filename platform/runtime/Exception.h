#pragma once
// The platform's base exception: a message the user can act on, shown as it stands.
#include <stdexcept>

#include "platform/runtime/Strings.h"

class Exception : public std::runtime_error {
  public:
    explicit Exception(const UnicodeString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const UnicodeString& Message() const { return FMessage; }

  private:
    UnicodeString FMessage;
};
