#pragma once
// An xsd:dateTime value: a moment with the offset it was given in.
#include <QDateTime>

#include "platform/runtime/Strings.h"

class TXSDateTime {
  public:
    TXSDateTime() = default;
    explicit TXSDateTime(const QDateTime& value) : FValue(value) {}
    const QDateTime& AsDateTime() const { return FValue; }
    // The lexical form, e.g. "2026-12-21T10:30:00.250+01:00".
    UnicodeString NativeToXS() const;

  private:
    QDateTime FValue;
};
