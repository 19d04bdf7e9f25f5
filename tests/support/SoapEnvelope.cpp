#include "tests/support/SoapEnvelope.h"

QByteArray SoapEnvelope(const QByteArray& body, const QByteArray& declaration) {
    return declaration +
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" +
           body + "</soap:Body></soap:Envelope>";
}

QByteArray SoapResponse(const QByteArray& operation, const QByteArray& ns,
                        const QByteArray& content) {
    return "<" + operation + "Response xmlns=\"" + ns + "\">" + content + "</" + operation +
           "Response>";
}

QByteArray SoapResult(const QByteArray& operation, const QByteArray& text) {
    return "<" + operation + "Result>" + text + "</" + operation + "Result>";
}
