#pragma once
// The module's two string types: UTF-16 text, and 8-bit text in the module code page
// (Windows-1252, see CodePage.h).
#include <QByteArray>
#include <QString>

using UnicodeString = QString;
using AnsiString = QByteArray;
