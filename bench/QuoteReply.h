#pragma once
// The store-management reply that carries a quote document, as the service sends it: the
// document is markup escaped as the result's text, with French text and prices.
#include <QByteArray>

#include "platform/runtime/Strings.h"
#include "platform/soap/TypeInfo.h"

extern const TMethodInfo kPrintByExternalCode;
extern const UnicodeString kStoreEndpoint;

// A whole reply envelope of about bytes bytes (never less), built with one allocation.
QByteArray QuoteReply(qsizetype bytes);

// The module's road from the reply's bytes to the exchange file, as the dialog takes it: the
// proxy reads the result, then the dialog adds it to a string list as one item and saves the
// list to path.
UnicodeString ReadQuoteReply(const QByteArray& body);
void SaveQuote(const UnicodeString& reply, const UnicodeString& path);
