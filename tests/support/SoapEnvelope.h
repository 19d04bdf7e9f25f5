#pragma once
// SOAP 1.2 messages written out by hand, as the tests feed them to the reader or expect them from
// the writer: the envelope, and the wrapped elements named after an operation.
#include <QByteArray>

inline const QByteArray kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The declaration, then an envelope whose body holds body; the xsi prefix is declared on it, as
// the services and the writer declare it.
QByteArray SoapEnvelope(const QByteArray& body, const QByteArray& declaration = kUtf8Declaration);

// <operationResponse xmlns="ns">content</operationResponse>
QByteArray SoapResponse(const QByteArray& operation, const QByteArray& ns,
                        const QByteArray& content);

// <operationResult>text</operationResult>
QByteArray SoapResult(const QByteArray& operation, const QByteArray& text);
