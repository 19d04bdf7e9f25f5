#pragma once
// The text of a reply's result element read straight from the reply's UTF-8 bytes, in one
// pass: the XML reader goes slowly over a large text thick with escapes, as a quote document
// is. Only the plain case is taken here; anything else is left to the XML reader.
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include "platform/runtime/Strings.h"

// The text of an element's content as an XML reader gives it (line ends folded to LF), when
// the content is made only of character data, character references, the five predefined
// entities and CDATA sections, in valid UTF-8 and characters XML 1.0 allows. `content` starts
// just after the start tag; `end` receives the offset of the "</" that closes the content.
// nullopt for anything else (a child element, a comment, an unknown entity, a byte XML
// refuses, no end): the XML reader must judge such a content.
std::optional<UnicodeString> DecodeElementText(QByteArrayView content, qsizetype* end);

// A reply cut around the content of its first element named `localName` (with any prefix).
struct TResultCut {
    QByteArray Head;  // the reply up to the element's start tag, the tag included
    QByteArray Tail;  // the reply from the element's end tag on
    UnicodeString Text;
};

// nullopt when the reply is not UTF-8, holds no such element, or its content is not plain
// (see DecodeElementText). The cut says nothing of the rest of the reply, nor whether this
// element is the one that a reader of the reply would take as its result.
std::optional<TResultCut> CutElementText(const QByteArray& body, QLatin1StringView localName);
