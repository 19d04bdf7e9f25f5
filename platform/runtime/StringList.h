#pragma once
// A list of text lines and its save to a file.
#include <QStringList>

#include "platform/runtime/Strings.h"

class TStringList {
  public:
    // Appends text as one item; line breaks inside it stay as they are. Returns its index.
    int Add(const UnicodeString& text);

    int Count() const { return int(FItems.size()); }

    // Writes every item followed by CR LF, in the module code page without a byte-order mark
    // (characters it lacks become "?"), replacing the file whole. The file is replaced at once
    // or not at all: a failed save leaves the previous file as it was. Only where its folder
    // takes no new file beside it is the file rewritten in place, and a failed write leaves it
    // as the write left it. A failure raises Exception naming the file, the reason in French
    // and what the user can do.
    void SaveToFile(const UnicodeString& fileName) const;

  private:
    QStringList FItems;
};
