#pragma once
// A read-only ini file reader bound to one file name. The file is read afresh at every
// ReadString and is never written.
//
// Lexical rules:
// - Encoding: UTF-8 when the file starts with the UTF-8 byte-order mark, UTF-16 little- or
//   big-endian when it starts with that byte-order mark; without a mark, the reader's encoding
//   rule (TIniEncoding) decides:
//   - Ansi: Windows-1252, as the Windows reader reads it (so UTF-8 without a mark reads as
//     Windows-1252). Bytes that are not valid in the marked encoding, including a UTF-16 file
//     cut inside a character, read as U+FFFD; the rest of the file reads normally.
//   - Utf8: UTF-8. A file that is not valid in its encoding, marked or not, cannot serve.
// - Lines end at CR LF, LF or a lone CR. A line may be of any length.
// - Blanks (space, tab and the other ASCII white space) around section names, key names and
//   values are dropped; an indented line is a line like any other, never the continuation of
//   the previous value.
// - A line whose first non-blank character is ";" or "#" is a comment. There are no comments
//   after a value: "a ; b" is the value "a ; b".
// - "[name]" opens a section; what follows the "]" is ignored, and a line starting with "["
//   without "]" is ignored. A section name longer than 49 bytes of UTF-8 cannot be read.
// - "key=value" splits at the first "="; ":" is an ordinary character. A line without "=" and
//   a line with an empty key are ignored. Keys before the first section belong to no section.
// - Section and key names are compared without regard to letter case. A section may appear
//   more than once; the first occurrence of a key in the file wins.
// - A value enclosed in a pair of double or single quotes loses them ("a b" reads a b),
//   as the Windows reader does.
//
// Files that cannot serve:
// - no file at the name: every read gives its default (there is nothing to read);
// - a directory, a special file (pipe, device), a file that cannot be opened (permissions),
//   a file larger than 16 MiB, a file holding NUL characters (not ini text), or under the Utf8
//   rule a file that is not valid in its encoding: Exception with a French message naming the
//   file, since a default would hide a file the user did provide.
#include "platform/runtime/Strings.h"

// What a file without a byte-order mark is, and whether bytes invalid in the file's encoding
// are borne.
enum class TIniEncoding {
    Ansi,  // files that other programs write, as on Windows
    Utf8,  // files written on a Linux desktop
};

class TIniFile {
  public:
    explicit TIniFile(const UnicodeString& fileName, TIniEncoding encoding = TIniEncoding::Ansi);

    // The value of ident in section, or def when either is absent.
    UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                             const UnicodeString& def) const;

  private:
    UnicodeString FFileName;
    TIniEncoding FEncoding;
};
