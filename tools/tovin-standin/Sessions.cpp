/*
 * Hands out a random UUID for each session and remembers it, under a lock as server threads call
 * both methods.
 */
#include "tools/tovin-standin/Sessions.h"

#include <QUuid>

std::string Sessions::Open() {
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen.insert(id);
    return id;
}

bool Sessions::IsOpen(const std::string& sessionId) const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FOpen.count(sessionId) != 0;
}
