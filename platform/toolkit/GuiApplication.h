#pragma once
// The Qt application behind the toolkit's windows.
#include <memory>

#include <QApplication>

// The Qt application that exists, or a new one that the caller owns (empty pointer when one
// existed). It is given the program's name only: the module's arguments are paths, never
// options of the toolkit.
std::unique_ptr<QApplication> StartGuiApplication();
