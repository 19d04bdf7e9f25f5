#pragma once
// The wall clock of the module, which tests can set.
#include <QDateTime>
#include <functional>

// The current local date and time.
QDateTime Now();

// Makes Now() answer with clock; an empty function gives back the system clock.
void SetClockForTesting(std::function<QDateTime()> clock);
